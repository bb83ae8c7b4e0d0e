/*
 * Watches one folder and reports the names and ages of its entries. The watcher only says that
 * something happened; names() and created() read the disk at the time of the call.
 */
#include "platform/DownloadsFolder.h"

#include <QDir>
#include <QFileInfo>

DownloadsFolder::DownloadsFolder(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {
  if (QFileInfo(path_).isDir()) watcher_.addPath(path_);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    // A folder removed and made again is no longer watched.
    if (!watcher_.directories().contains(path_) && QFileInfo(path_).isDir()) watcher_.addPath(path_);
    Q_EMIT changed();
  });
}

std::optional<QStringList> DownloadsFolder::names() const {
  const QFileInfo info(path_);
  if (!info.isDir() || !info.isReadable()) return std::nullopt;
  // Watching starts here if the folder did not exist at construction and has appeared since. The
  // method is const, hence the cast.
  if (watcher_.directories().isEmpty()) const_cast<QFileSystemWatcher&>(watcher_).addPath(path_);
  return QDir(path_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name);
}

std::optional<QDateTime> DownloadsFolder::created(const QString& name) const {
  const QFileInfo info(path_ + QLatin1Char('/') + name);
  if (!info.exists()) return std::nullopt;
  const QDateTime birth = info.birthTime();
  const QDateTime modified = info.lastModified();
  // A copy can keep a modification time older than its own birth, and the earlier one counts: born
  // at 12:00 and modified at 11:00 gives 11:00.
  if (birth.isValid() && modified.isValid()) return std::min(birth, modified);
  if (birth.isValid()) return birth;
  if (modified.isValid()) return modified;
  return std::nullopt;
}
