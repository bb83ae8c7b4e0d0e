#include "platform/CameraUse.h"
#include "platform/Inotify.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

VideoNodeWatch::VideoNodeWatch(QString devRoot, int safetySeconds)
    : root_(std::move(devRoot)), safety_(safetySeconds) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(root_).constData(),
                                    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) ready_ = std::make_unique<ReadyFd>(fd_);
}

VideoNodeWatch::~VideoNodeWatch() {
  ready_.reset();
  if (fd_ >= 0) ::close(fd_);
}

void VideoNodeWatch::drain() {
  // Other nodes come and go too (terminals, disks); only video names matter.
  bool gone = false;
  if (ready_ && ready_->take()) {
    readInotify(fd_, [&](const inotify_event& e) {
      if (e.mask & (IN_Q_OVERFLOW | IN_IGNORED)) stale_ = true;
      if (e.len > 0 && std::strncmp(e.name, "video", 5) == 0) stale_ = true;
      if (e.mask & IN_IGNORED) gone = true;
    });
  }
  // The folder itself went away: listing each time from now on.
  if (gone) {
    ready_.reset();
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0 || !present_ || std::chrono::steady_clock::now() - listedAt_ >= safety_) stale_ = true;
}

bool VideoNodeWatch::present() {
  std::lock_guard lock(mutex_);
  drain();
  if (stale_) {
    present_ = CameraUse::hasVideoNode(root_);
    listedAt_ = std::chrono::steady_clock::now();
    stale_ = false;
    ++listings_;
  }
  return *present_;
}

std::optional<bool> VideoNodeWatch::known() {
  std::lock_guard lock(mutex_);
  drain();
  if (stale_) return std::nullopt;
  return present_;
}

int VideoNodeWatch::listings() {
  std::lock_guard lock(mutex_);
  return listings_;
}

namespace CameraUse {
bool hasVideoNode(const QString& devRoot) {
  // Asked often, so without a pattern (which would be compiled each time).
  for (QDirIterator dev(devRoot, QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
       dev.hasNext();) {
    dev.next();
    if (dev.fileName().startsWith(QLatin1String("video"))) return true;
  }
  return false;
}

namespace {
// Whether `root` lists at least one folder besides . and .. (a link to one counts), reading only
// the first few entries: the process table is asked every second and can hold thousands.
bool listsAFolder(const QString& root) {
  const QByteArray path = QFile::encodeName(root);
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char buf[2048];
  bool found = false;
  for (ssize_t n; !found && (n = ::getdents64(fd, buf, sizeof buf)) > 0;) {
    for (ssize_t at = 0; !found && at < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + at);
      at += d->d_reclen;
      if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
      struct stat st {};
      found = d->d_type == DT_DIR || ((d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) &&
                                      ::fstatat(fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode));
    }
  }
  ::close(fd);
  return found;
}

std::optional<QList<qint32>> holdersIf(const QString& procRoot, qint32 ownPid,
                                       const std::function<bool()>& camera) {
  QDir proc(procRoot);
  // A readable process table is never empty (one entry tells; the whole list is read only below).
  if (!listsAFolder(procRoot)) return std::nullopt;
  QList<qint32> out;
  // Every descriptor of every process is a lot of reading: only worth it when a camera exists.
  if (!camera()) return out;
  const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QString& name : entries) {
    bool ok = false;
    const qint32 pid = name.toInt(&ok);
    if (!ok || pid == ownPid) continue;
    // Processes of other users may refuse the listing: they count as holding nothing.
    QDir fds(procRoot + u'/' + name + QStringLiteral("/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      const QString target = QFile::symLinkTarget(fds.filePath(fd));
      if (target.startsWith(QStringLiteral("/dev/video"))) {
        out.append(pid);
        break;
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

std::optional<QList<qint32>> withoutVideoNode(const QString& procRoot) {
  return holdersIf(procRoot, 0, [] { return false; });
}

std::optional<QList<qint32>> holders(const QString& procRoot, qint32 ownPid, const QString& devRoot) {
  return holdersIf(procRoot, ownPid, [&devRoot] { return hasVideoNode(devRoot); });
}

std::optional<QList<qint32>> holders(const QString& procRoot, qint32 ownPid, VideoNodeWatch& nodes) {
  return holdersIf(procRoot, ownPid, [&nodes] { return nodes.present(); });
}
}  // namespace CameraUse
