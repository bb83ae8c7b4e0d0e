#include "platform/FolderChanges.h"
#include "platform/Inotify.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

namespace {
constexpr uint32_t kEntries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelf = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED | IN_Q_OVERFLOW;
}  // namespace

FolderChanges::FolderChanges(QString folder)
    : folder_(std::move(folder)), path_(QFile::encodeName(folder_)) {}

FolderChanges::~FolderChanges() {
  disarm();
}

void FolderChanges::disarm() {
  ready_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The watch is set before the caller lists, so nothing done after that listing goes unseen.
void FolderChanges::arm() {
  disarm();
  const QByteArray& path = path_;
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  if (::inotify_add_watch(fd_, path.constData(), kEntries | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0)
    return disarm();
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  ready_ = std::make_unique<ReadyFd>(fd_);
}

bool FolderChanges::changed() {
  if (fd_ < 0) {
    arm();
    return true;
  }
  bool changed = false, rearm = false;
  if (ready_->take()) {
    readInotify(fd_, [&](const inotify_event& e) {
      if (e.mask & kEntries) changed = true;
      if (e.mask & kSelf) rearm = true;
    });
  }
  // Another folder now at the path (this one, or one above it, renamed or replaced) is news too.
  struct stat st {};
  if (::stat(path_.constData(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) rearm = true;
  if (rearm) arm();
  return changed || rearm;
}
