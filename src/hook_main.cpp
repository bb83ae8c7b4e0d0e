// The hook program `quillmaren --hook` hands the payload to when there is an application to ask:
// `quillmaren-hook --hook <agent> --started <ms>`, the payload on standard input, and the deadline
// counted from <ms> on the monotonic clock (when the command started reading).
#include "agents/HookProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  QString agent;
  if (argc > 2 && std::strcmp(argv[1], "--hook") == 0) agent = QString::fromLocal8Bit(argv[2]);
  long long started = -1;
  if (argc > 4 && std::strcmp(argv[3], "--started") == 0) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(argv[4], &end, 10);
    if (errno == 0 && end != argv[4] && *end == '\0') started = v;
  }
  return runHook(agent, started);
}
