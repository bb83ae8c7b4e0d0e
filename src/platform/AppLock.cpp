#include "platform/AppLock.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>

namespace {
int g_lockFd = -1;

int openLock(int flags) {
  const QByteArray path = QFile::encodeName(Paths::lockFile());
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
  const int fd = openLock(O_RDWR | O_CREAT);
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

bool appIsRunning() {
  const int fd = openLock(O_RDONLY);
  if (fd < 0) return false;  // no lock file: the application never ran here
  bool running = false;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    running = errno == EWOULDBLOCK;
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return running;
}
