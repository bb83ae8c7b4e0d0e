#pragma once
// With QUILLMAREN_START_TRACE set, one line on standard error per step of the start with the
// milliseconds since the first step (the entry). When its value is the wall-clock time the program
// was started at, in nanoseconds since the epoch, the entry's own line says how long the program
// took to reach it (loading and linking the libraries).
namespace StartTrace {
void mark(const char* step);
bool on();
}  // namespace StartTrace
