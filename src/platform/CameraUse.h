#pragma once
#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/ReadyFd.h"

// Whether a directory standing for /dev holds a video capture node ("video*"), listed again only
// when inotify reports such a name coming or going (or lost events), and at the latest after
// `safetySeconds`; without inotify every question lists it. Reports are read once the main thread's
// event loop has seen them come (made on another thread: each time). Any thread.
class VideoNodeWatch {
 public:
  explicit VideoNodeWatch(QString devRoot = QStringLiteral("/dev"), int safetySeconds = 60);
  ~VideoNodeWatch();
  VideoNodeWatch(const VideoNodeWatch&) = delete;
  VideoNodeWatch& operator=(const VideoNodeWatch&) = delete;
  bool present();
  // The answer present() would give when it needs no listing for it (nothing came or went, not
  // yet due again); nothing otherwise. Never lists, so it may be asked on the main thread.
  std::optional<bool> known();
  // How often the directory was listed.
  int listings();

 private:
  const QString root_;
  const std::chrono::seconds safety_;
  // Reads what inotify reported and marks the answer stale where it matters. Holds mutex_.
  void drain();

  int fd_ = -1;
  std::unique_ptr<ReadyFd> ready_;
  bool stale_ = true;
  std::mutex mutex_;
  std::optional<bool> present_;
  std::chrono::steady_clock::time_point listedAt_;
  int listings_ = 0;
};

// Who holds a video capture device open, found in the process table's open files.
namespace CameraUse {
// The ids of processes with a descriptor open on a /dev/video* node (in pid order), leaving out
// `ownPid`; nothing when the process table itself cannot be listed. A machine whose `devRoot` has
// no video node is not searched at all. Blocking: off the main thread.
std::optional<QList<qint32>> holders(const QString& procRoot = QStringLiteral("/proc"), qint32 ownPid = 0,
                                     const QString& devRoot = QStringLiteral("/dev"));
// The same, asking `nodes` whether a video node exists.
std::optional<QList<qint32>> holders(const QString& procRoot, qint32 ownPid, VideoNodeWatch& nodes);
// Whether `devRoot` holds a node named "video*" (one listing).
bool hasVideoNode(const QString& devRoot);
// What holders() answers on a machine without a video node: nothing in use when the process table
// can be listed (its first entries are read), nothing known otherwise.
std::optional<QList<qint32>> withoutVideoNode(const QString& procRoot = QStringLiteral("/proc"));
}  // namespace CameraUse
