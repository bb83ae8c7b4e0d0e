// The installed command. It links no Qt: `--hook` starts for every tool call of every agent, and
// with no application to ask its answer is known at once (see HookGate). Every other mode, and a
// hook with an application to ask, is handed to a program installed beside it.
#include "agents/HookGate.h"

#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string selfPath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

std::string desktopProgram(const std::string& self) {
  const std::string dir = self.substr(0, self.rfind('/'));
  for (const std::string& candidate :
       {dir + "/quillmaren-app", dir + "/../libexec/quillmaren/quillmaren-app"}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  // A mode word counts only when an argument equals it exactly, the executable path included.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hook") == 0) {
      const std::string self = selfPath();
      return HookGate::run(i + 1 < argc ? argv[i + 1] : "",
                           self.empty() ? self : HookGate::hookProgram(self));
    }
  }
  const std::string self = selfPath();
  const std::string app = self.empty() ? std::string() : desktopProgram(self);
  if (app.empty()) {
    std::fprintf(stderr, "quillmaren: the desktop program quillmaren-app was not found beside %s\n",
                 self.c_str());
    return 1;
  }
  // The desktop program installs hooks and the login item under this command, not its own path.
  ::setenv("QUILLMAREN_COMMAND", self.c_str(), 1);
  ::execv(app.c_str(), argv);
  std::perror("quillmaren: cannot start quillmaren-app");
  return 1;
}
