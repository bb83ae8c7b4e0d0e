// A test-only stand-in for `quillmaren --hook <agent>`: the same entry point, nothing else.
#include "agents/HookProcess.h"

#include <cstring>

int main(int argc, char** argv) {
  QString agent;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hook") == 0) {
      if (i + 1 < argc) agent = QString::fromLocal8Bit(argv[i + 1]);
      break;
    }
  }
  return runHook(agent);
}
