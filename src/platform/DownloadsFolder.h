#pragma once
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <optional>

// The user's download folder: its names, when a file came to be, and a signal when the folder
// changes (so a finished download is seen at once, not only at the next poll). Main thread.
class DownloadsFolder : public QObject {
  Q_OBJECT
 public:
  explicit DownloadsFolder(QString path, QObject* parent = nullptr);
  const QString& path() const { return path_; }
  // Nothing when the folder cannot be listed.
  std::optional<QStringList> names() const;
  // When the file came to be: the earlier of its birth and modification times (a copy that keeps
  // an old modification time is old); nothing when neither can be read.
  std::optional<QDateTime> created(const QString& name) const;
  // The folder is watched: changed() comes for every name that comes, goes or is renamed.
  bool watched() const { return watcher_.directories().contains(path_); }

 Q_SIGNALS:
  void changed();

 private:
  QString path_;
  QFileSystemWatcher watcher_;
};
