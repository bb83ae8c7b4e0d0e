#pragma once
#include <QByteArray>
#include <QString>

// Waits for one file of a folder to be written (created, closed after writing, or renamed or linked
// into place): with
// inotify, so that a caller that polls learns of it at once, and without it (no watch could be
// set) as a plain sleep, so that the caller's poll still finds it. One thread.
class FileWait {
 public:
  FileWait(const QString& folder, const QString& name);
  ~FileWait();
  FileWait(const FileWait&) = delete;
  FileWait& operator=(const FileWait&) = delete;

  // Returns after `ms`, or earlier, true, once the file was written since the last call, or the folder
  // was moved or removed (the caller looks at what is left).
  bool wait(int ms);
  bool watching() const { return fd_ >= 0; }

 private:
  void stopWatching();

  int fd_ = -1;
  QByteArray name_;
};
