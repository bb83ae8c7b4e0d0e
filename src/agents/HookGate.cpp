#include "agents/HookGate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
constexpr off_t kSettingsLimit = 4 * 1024 * 1024;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// QDir::isAbsolutePath: a leading ':' names a Qt resource, which counts as absolute there too.
bool isAbsolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == ':');
}

std::string home() {
  const std::string h = env("HOME");
  return h.empty() ? std::string("/") : HookGate::cleanPath(h);
}

std::string stateHome() {
  const std::string v = env("XDG_STATE_HOME");
  if (isAbsolute(v)) return HookGate::cleanPath(v);
  return HookGate::cleanPath(home() + "/.local/state");
}

// QDir::tempPath: TMPDIR or /tmp, cleaned, then resolved; "" when it does not exist.
std::string tempPath() {
  std::string t = env("TMPDIR");
  if (t.empty()) t = "/tmp";
  char real[PATH_MAX];
  if (!::realpath(HookGate::cleanPath(t).c_str(), real)) return {};
  return real;
}

bool isPrivateDir(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

int openNonBlocking(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool heldAt(const std::string& file) {
  const int fd = openNonBlocking(file, O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  // Only a lock of this user's counts: anyone may leave a file in a shared temp folder.
  bool running = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      running = errno == EWOULDBLOCK;
    } else {
      ::flock(fd, LOCK_UN);
    }
  }
  ::close(fd);
  return running;
}

// The bytes of a regular file no larger than `limit`, as the application's readRegularFile reads it.
std::optional<std::string> readRegular(const std::string& path, off_t limit) {
  const int fd = openNonBlocking(path, 0);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
    out.emplace();
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || off_t(out->size()) + n > limit) {
        out.reset();
        break;
      }
      if (n == 0) break;
      out->append(buf, size_t(n));
    }
  }
  ::close(fd);
  return out;
}

// Whether Antigravity's settings could hold a preset that approves by itself. Without parsing: a
// preset can only be read as one of those names when their letters are there or escaped.
bool antigravityMayApprove() {
  const auto bytes = readRegular(home() + "/.gemini/config/config.json", kSettingsLimit);
  if (!bytes) return false;
  if (bytes->find('\\') != std::string::npos) return true;
  const auto& modes = HookGate::kAutoApprovalModes;
  return std::any_of(modes.begin(), modes.end(),
                     [&](std::string_view m) { return bytes->find(m) != std::string::npos; });
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the agent went away: nothing to tell anyone
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// `fd` becomes standard input, kept across exec. It may already be 0 when the agent gave none.
bool moveToStdin(int fd) {
  if (fd == STDIN_FILENO) return ::fcntl(fd, F_SETFD, 0) == 0;
  const bool ok = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
  ::close(fd);
  return ok;
}

// Standard input replaced by a file holding `input` from its start.
bool inputAsStdin(const std::string& input) {
  const int fd = ::memfd_create("quillmaren-hook-input", MFD_CLOEXEC);
  if (fd >= 0) {
    if (writeAll(fd, input) && ::lseek(fd, 0, SEEK_SET) == 0) return moveToStdin(fd);
    ::close(fd);
    return false;
  }
  // No memfd (a sandbox may refuse it): a pipe holds a payload that fits its buffer.
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return false;
  if (input.size() > 65536) (void)::fcntl(p[1], F_SETPIPE_SZ, int(std::min<size_t>(input.size(), 1 << 20)));
  const int flags = ::fcntl(p[1], F_GETFL);
  const bool written = flags >= 0 && ::fcntl(p[1], F_SETFL, flags | O_NONBLOCK) == 0 && writeAll(p[1], input);
  ::close(p[1]);
  if (written) return moveToStdin(p[0]);
  ::close(p[0]);
  return false;
}
}  // namespace

namespace HookGate {
double deadlineSeconds() {
#ifdef QM_TEST_SEAMS
  const char* v = std::getenv(kDeadlineVariable);
  if (v && *v) {
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\n')) ++end;
    if (end && *end == '\0' && std::isfinite(d) && d >= 0) return d;
  }
#endif
  // An installed hook always waits the whole deadline, whatever it inherits.
  return kDeadlineSeconds;
}

long long monotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

std::string cleanPath(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? std::string(".") : out;
}

std::vector<std::string> lockFileCandidates() {
  static constexpr const char* kLock = "/quillmaren.lock";
  const std::string runtime = env("XDG_RUNTIME_DIR");
  if (isAbsolute(runtime)) return {cleanPath(runtime) + kLock};
  // The application took the temp folder's name when it was its private folder, else the state
  // folder; which one it was, only the lock can tell.
  std::vector<std::string> out;
  const std::string shared = tempPath() + "/quillmaren-" + std::to_string(::getuid());
  if (isPrivateDir(shared)) out.push_back(shared + kLock);
  out.push_back(stateHome() + "/Quillmaren/run" + kLock);
  return out;
}

bool appIsRunning() {
  const std::vector<std::string> candidates = lockFileCandidates();
  return std::any_of(candidates.begin(), candidates.end(), heldAt);
}

std::string_view passAnswer(std::string_view agent) {
  if (agent == "antigravity") return "{\"decision\":\"ask\"}\n";
  if (agent == "cursor") return "{\"permission\":\"ask\"}\n";
  if (agent == "opencode") return "{\"status\":\"ask\"}\n";
  return "";
}

std::optional<std::string> answerWithoutApplication(std::string_view agent) {
  // Claude and Gemini never approve by themselves here, and Codex's self-approval prints what its
  // pass prints (nothing); Cursor and OpenCode have no such mode.
  if (agent == "antigravity" && antigravityMayApprove()) return std::nullopt;
  return std::string(passAnswer(agent));
}

std::string hookProgram(const std::string& self) {
  const std::string dir = self.substr(0, self.rfind('/'));
  for (const std::string& candidate :
       {dir + "/" + kHookProgram, dir + "/../libexec/quillmaren/" + kHookProgram}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::optional<std::string> readPayload(long long startMs, long long deadlineMs) {
  std::string out;
  char buf[65536];
  for (;;) {
    const long long left = deadlineMs - (monotonicMs() - startMs);
    if (left <= 0) return std::nullopt;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<long long>(left, 60000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    // Keeps draining past the limit so that the agent never blocks on its write.
    if (out.size() < kInputLimit) out.append(buf, size_t(n));
  }
  return out;
}

void print(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

int run(std::string_view agent, const std::string& program) {
  ::signal(SIGPIPE, SIG_IGN);  // an agent that stopped reading must not turn the exit status
  // Reading the payload counts against the deadline: an agent that never closes stdin gets the
  // answer of any other failure.
  const long long started = monotonicMs();
  const std::optional<std::string> input = readPayload(started, (long long)(deadlineSeconds() * 1000.0));
  if (!input) {
    print(passAnswer(agent));
    return 0;
  }
  if (!appIsRunning()) {
    if (const auto out = answerWithoutApplication(agent)) {
      print(*out);
      return 0;
    }
  }
  // The hook program reads the same payload and counts its deadline from this process's start.
  if (!program.empty() && inputAsStdin(*input)) {
    const std::string agentArg(agent);
    const std::string startedArg = std::to_string(started);
    const char* argv[] = {program.c_str(), "--hook",           agentArg.c_str(),
                          "--started",     startedArg.c_str(), nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(argv));
  }
  // Nobody can be asked: the agent asks in its own window.
  print(passAnswer(agent));
  return 0;
}
}  // namespace HookGate
