#include "platform/FileWait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>

FileWait::FileWait(const QString& folder, const QString& name) : name_(QFile::encodeName(name)) {
  fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0) return;
  // Created covers a file written unnamed and then linked into place (how QSaveFile writes here).
  // The folder moved or removed wakes the waiter too: what it waits for can no longer come there.
  constexpr uint32_t kEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF;
  if (::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kEvents) < 0) stopWatching();
}

FileWait::~FileWait() {
  stopWatching();
}

void FileWait::stopWatching() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FileWait::wait(int ms) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const qint64 left = qint64(ms) - clock.elapsed();
    if (left <= 0) return false;
    if (fd_ < 0) {
      ::usleep(useconds_t(left) * 1000);
      return false;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno != EINTR) {
      stopWatching();  // sleeps out the rest
      continue;
    }
    if (ready <= 0) continue;
    alignas(inotify_event) char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) continue;
    bool written = false;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      at += ssize_t(sizeof(inotify_event)) + ssize_t(e->len);
      // Events were lost: the file may be among them.
      if (e->mask & IN_Q_OVERFLOW) written = true;
      // The folder itself went away: nothing more will come.
      if (e->mask & (IN_MOVE_SELF | IN_DELETE_SELF)) written = true;
      if (e->mask & IN_IGNORED) {
        stopWatching();
        written = true;
      }
      if (e->len > 0 && (e->mask & (IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO)) && name_ == e->name)
        written = true;
    }
    if (written) return true;
  }
}
