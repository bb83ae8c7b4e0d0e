#include "app/StartTrace.h"

#include <time.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace StartTrace {

bool on() {
  return std::getenv("QUILLMAREN_START_TRACE") != nullptr;
}

void mark(const char* step) {
  static const char* const value = std::getenv("QUILLMAREN_START_TRACE");
  if (!value) return;
  static const auto first = std::chrono::steady_clock::now();
  static bool entered = false;
  if (!entered) {
    entered = true;
    const long long launched = std::atoll(value);
    if (launched > 0) {
      const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
      std::fprintf(stderr, "start: %6.1f ms before the entry\n", double(now - launched) / 1e6);
    }
  }
  const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - first;
  // The main thread's own CPU time beside it: steadier than the wall clock on a busy machine.
  timespec cpu{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  // And the bytes malloc has handed out and not taken back, in all arenas.
  double heapMiB = 0;
#if defined(__GLIBC__)
  heapMiB = double(mallinfo2().uordblks) / (1024.0 * 1024.0);
#endif
  std::fprintf(stderr, "start: %6.1f ms (main thread CPU %6.1f ms, heap %5.1f MiB) %s\n", since.count(),
               double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6, heapMiB, step);
}

}  // namespace StartTrace
