#pragma once
#include <sys/types.h>
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>

#include "platform/ReadyFd.h"

// What may have changed in a folder tree since the last question, told by inotify watches on the
// root and every folder below it (links not followed). Files whose contents or times changed are
// named; anything else (names coming, going or renamed, a folder replaced, lost events, another
// folder at the root's path) asks for a full look. Where no watch can be set every question asks
// for one and the watches are tried again. A root that is not there is awaited by a watch on the
// nearest folder above it. Answered from queued events, read once the main thread's event loop has
// seen them come, and one stat of the root, so cheap to ask every second. One thread.
class TreeChanges {
 public:
  explicit TreeChanges(QString root);
  ~TreeChanges();
  TreeChanges(const TreeChanges&) = delete;
  TreeChanges& operator=(const TreeChanges&) = delete;

  struct Changes {
    bool everything = false;  // look at the whole tree; `files` is empty then
    QSet<QString> files;      // paths of files written to or touched
  };
  // Everything on the first call and after any change the watches cannot name; the watches are then
  // set again before answering, so nothing done after this call goes unseen. While the root is
  // awaited: nothing, until a name comes above it.
  Changes changed();
  bool watching() const { return fd_ >= 0; }
  // The root was a folder when the watches were last set (by the last call that said everything).
  bool rootFound() const { return rootFound_; }
  const QString& root() const { return root_; }

 private:
  void arm();
  void disarm();
  void awaitRoot();
  void disarmWait();
  bool watch(const QString& folder);

  QString root_;
  int fd_ = -1;
  std::unique_ptr<ReadyFd> ready_;
  int waitFd_ = -1;  // watching above a root that is not there
  std::unique_ptr<ReadyFd> waitReady_;
  int waits_ = 0;
  bool rootFound_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  QHash<int, QString> folders_;  // watch descriptor to folder path
};
