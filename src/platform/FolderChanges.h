#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/ReadyFd.h"

// Whether the entries of one folder may have changed since the last question, told by inotify
// (names coming, going or renamed, the folder itself moved or removed, lost events) and by the
// folder's identity at its path. Where no watch can be set (no folder yet, no inotify) every
// question answers yes and the watch is tried again. Events are read once the main thread's event
// loop has seen them come, so asking every second costs one stat while nothing changes. One thread.
class FolderChanges {
 public:
  explicit FolderChanges(QString folder);
  ~FolderChanges();
  FolderChanges(const FolderChanges&) = delete;
  FolderChanges& operator=(const FolderChanges&) = delete;

  // True on the first call, and when entries may have come or gone since the previous call.
  bool changed();
  bool watching() const { return fd_ >= 0; }
  const QString& folder() const { return folder_; }

 private:
  void arm();
  void disarm();

  QString folder_;
  QByteArray path_;  // the folder in the file system's encoding, made once
  int fd_ = -1;
  std::unique_ptr<ReadyFd> ready_;  // read only once the loop saw something come
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};
