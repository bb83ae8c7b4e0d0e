#include "platform/AppLock.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>

namespace {
int g_lockFd = -1;

int openLock(const QString& file, int flags) {
  const QByteArray path = QFile::encodeName(file);
  int fd;
  do {
    fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
}  // namespace

bool holdAppLock(int waitMs) {
  if (g_lockFd >= 0) return true;
  if (!Paths::ensureDir(QFileInfo(Paths::lockFile()).absolutePath(), 0700)) return false;
  const int fd = openLock(Paths::lockFile(), O_RDWR | O_CREAT);
  if (fd < 0) return false;
  // A hook asking "is the application running" holds a shared lock for a moment: wait that out.
  QDeadlineTimer deadline(waitMs);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
      ::close(fd);
      return false;
    }
    QThread::msleep(10);
  }
  g_lockFd = fd;
  return true;
}

void releaseAppLock() {
  if (g_lockFd < 0) return;
  ::flock(g_lockFd, LOCK_UN);
  ::close(g_lockFd);
  g_lockFd = -1;
}

namespace {
bool heldAt(const QString& file) {
  const int fd = openLock(file, O_RDONLY);
  if (fd < 0) return false;  // no lock file: the application never ran here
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
}  // namespace

bool appIsRunning() {
  // The application chose its folder when it started; this process may have chosen another since
  // (a squat in the temp folder that has gone away meanwhile): each place it could be is looked at.
  const QStringList candidates = Paths::lockFileCandidates();
  return std::any_of(candidates.begin(), candidates.end(), heldAt);
}
