/*
 * Decides whether the process at the other end of a Unix socket may use the helper. One refusal()
 * asks the kernel for the peer's credentials and hands them to the other, which checks the user's
 * group, then the process's start time and executable through one open process folder. The answer
 * is the reason as text, or nullopt to admit.
 */
#include "fan_helper/ClientCheck.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <QFile>
#include <vector>

namespace {
// Makes one read of at most 1024 bytes, so longer content is cut off; an empty file counts as a
// failure.
std::optional<QByteArray> readAt(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  return QByteArray(buf, int(n));
}
}  // namespace

std::optional<unsigned long long> ClientCheck::startTime(const QByteArray& statLine) {
  // The command name may hold spaces and parentheses: fields start after the last ')'.
  const int close = statLine.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> fields = statLine.mid(close + 2).split(' ');
  // After the name come state (field 3) onwards; start time is field 22.
  if (fields.size() < 20) return std::nullopt;
  bool ok = false;
  // The list begins at field 3, so field n sits at index n - 3: field 22 is index 19, hence the
  // minimum of 20 entries.
  const unsigned long long v = fields[19].toULongLong(&ok);
  return ok ? std::optional<unsigned long long>(v) : std::nullopt;
}

// CLOCK_BOOTTIME includes time spent suspended, as the start times in /proc do, so the two can be
// compared. Rounds down: at 100 ticks a second, 12.345 s gives 1200 + 34 = 1234.
unsigned long long ClientCheck::bootTicksNow() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const long hz = sysconf(_SC_CLK_TCK);
  return (unsigned long long)(ts.tv_sec) * hz + (unsigned long long)(ts.tv_nsec) * hz / 1000000000ULL;
}

// Tries the cheap answers first. A uid with no passwd entry can pass only through the primary
// group given.
bool ClientCheck::uidInGroup(uid_t uid, gid_t primary, gid_t group) {
  if (primary == group) return true;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) return false;
  if (pw.pw_gid == group) return true;
  int n = 64;
  std::vector<gid_t> groups(n);
  // When the array is too small the call fails and puts the needed count in n: for 80 groups the
  // first try sets n to 80 and the second fills the resized array.
  if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) {
    groups.resize(size_t(n));
    if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) return false;
  }
  for (int i = 0; i < n; ++i)
    if (groups[size_t(i)] == group) return true;
  return false;
}

std::optional<gid_t> ClientCheck::socketGroup(int fd) {
  sockaddr_un addr{};
  socklen_t len = sizeof addr;
  // A leading zero byte means an unnamed or abstract socket, which has no file to take a group
  // from.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sun_family != AF_UNIX ||
      addr.sun_path[0] == 0)
    return std::nullopt;
  struct stat st;
  if (::stat(addr.sun_path, &st) != 0) return std::nullopt;
  return st.st_gid;
}

std::optional<QString> ClientCheck::refusal(int fd, const ClientPolicy& policy,
                                            unsigned long long acceptTicks) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0)
    return QStringLiteral("no peer credentials");
  return refusal(cred.pid, cred.uid, cred.gid, policy, acceptTicks);
}

std::optional<QString> ClientCheck::refusal(pid_t pid, uid_t uid, gid_t gid, const ClientPolicy& policy,
                                            unsigned long long acceptTicks) {
  if (uid != 0 && !uidInGroup(uid, gid, policy.group))
    return QStringLiteral("user not in the socket's group");
  const QByteArray dirPath = QFile::encodeName(policy.procRoot) + '/' + QByteArray::number(pid);
  const int dir = ::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return QStringLiteral("process gone");
  std::optional<QString> why;
  const auto before = readAt(dir, "stat");
  const auto started = before ? startTime(*before) : std::nullopt;
  char exe[4096];
  // The link is read between two reads of stat, whose start times must agree for it to count.
  // readlinkat adds no terminator, so the length n is what bounds the path.
  const ssize_t n = ::readlinkat(dir, "exe", exe, sizeof exe - 1);
  const auto after = readAt(dir, "stat");
  ::close(dir);
  if (!started || !after || startTime(*after) != started) return QStringLiteral("process gone");
  if (*started > acceptTicks) return QStringLiteral("process started after it connected");
  if (n <= 0) return QStringLiteral("executable unknown");
  const QString path = QFile::decodeName(QByteArray(exe, int(n)));
  // An exact match: Linux appends " (deleted)" to the link once the running file has been
  // unlinked, and such a path is refused.
  if (!policy.allowedExes.contains(path)) return QStringLiteral("not the application");
  return std::nullopt;
}
