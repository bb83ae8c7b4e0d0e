#pragma once

// Hands the heap's free pages back to the system after something large was released (a window and
// its QML), so that the memory a closed view used does not stay resident.
namespace MemoryTrim {
void now();
}  // namespace MemoryTrim
