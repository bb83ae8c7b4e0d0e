#pragma once

class QQmlEngine;

// After a view was released (a window and its QML): the engine's garbage (objects the view's scripts
// owned) is collected, the compiled views nothing uses any more are dropped, and the heap's free
// pages go back to the system, so that what a closed view used does not stay resident.
namespace MemoryTrim {
void afterRelease(QQmlEngine* engine);
}  // namespace MemoryTrim
