#include "platform/TreeChanges.h"
#include "platform/Inotify.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDirIterator>
#include <QFile>
#include <cerrno>

namespace {
constexpr uint32_t kNames = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kContents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr uint32_t kSelf = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED | IN_Q_OVERFLOW;
// Asks while the root is awaited between two looks along its path, should a name have come unseen.
constexpr int kWaitChecks = 60;
}  // namespace

TreeChanges::TreeChanges(QString root) : root_(std::move(root)) {}

TreeChanges::~TreeChanges() {
  disarm();
  disarmWait();
}

void TreeChanges::disarm() {
  ready_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  folders_.clear();
}

bool TreeChanges::watch(const QString& folder) {
  const int wd =
      ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                          kNames | kContents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
  if (wd < 0) return false;
  folders_.insert(wd, folder);
  return true;
}

void TreeChanges::disarmWait() {
  waitReady_.reset();
  if (waitFd_ >= 0) ::close(waitFd_);
  waitFd_ = -1;
  waits_ = 0;
}

// No root yet: the nearest folder above it that is there is watched for names coming into it (or
// for going itself), so that asking costs no look along the whole path each time.
void TreeChanges::awaitRoot() {
  QString above = root_;
  struct stat st {};
  do {
    const qsizetype slash = above.lastIndexOf(u'/');
    if (slash <= 0) return;
    above.truncate(slash);
  } while (::stat(QFile::encodeName(above).constData(), &st) != 0 || !S_ISDIR(st.st_mode));
  waitFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (waitFd_ < 0) return;
  if (::inotify_add_watch(waitFd_, QFile::encodeName(above).constData(),
                          IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0)
    return disarmWait();
  // Made in between: looked at again at once.
  if (::stat(QFile::encodeName(root_).constData(), &st) == 0) return disarmWait();
  waitReady_ = std::make_unique<ReadyFd>(waitFd_);
}

void TreeChanges::arm() {
  disarm();
  disarmWait();
  struct stat st {};
  rootFound_ = ::stat(QFile::encodeName(root_).constData(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!rootFound_) return awaitRoot();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  if (!watch(root_)) return disarm();
  QDirIterator it(root_, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // Out of watches: a tree only partly watched would miss changes, so none is kept.
    if (!watch(it.next())) return disarm();
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  ready_ = std::make_unique<ReadyFd>(fd_);
}

TreeChanges::Changes TreeChanges::changed() {
  Changes out;
  if (waitFd_ >= 0) {
    // Still no root unless a name came above it; looked for along the path now and then regardless.
    bool news = ++waits_ >= kWaitChecks;
    if (waitReady_->take()) readInotify(waitFd_, [&](const inotify_event&) { news = true; });
    if (!news) return out;
  }
  if (fd_ < 0) {
    arm();
    out.everything = true;
    return out;
  }
  if (ready_->take()) {
    readInotify(fd_, [&](const inotify_event& e) {
      if (e.mask & (kNames | kSelf)) {
        out.everything = true;
      } else if ((e.mask & kContents) && e.len > 0 && !(e.mask & IN_ISDIR)) {
        const auto folder = folders_.constFind(e.wd);
        if (folder == folders_.cend())
          out.everything = true;
        else
          out.files.insert(*folder + u'/' + QFile::decodeName(e.name));
      }
    });
  }
  // Another folder now at the root's path (it, or one above it, renamed or replaced) is news too.
  struct stat st {};
  if (::stat(QFile::encodeName(root_).constData(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_)
    out.everything = true;
  if (out.everything) {
    out.files.clear();
    arm();
  }
  return out;
}
