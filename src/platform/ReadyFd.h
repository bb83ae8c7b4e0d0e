#pragma once
#include <QPointer>
#include <atomic>
#include <memory>

// Whether a descriptor may have something to read, told by the main thread's event loop, so that
// a drain asked every second makes no system call while nothing comes. Until the application says
// its loop runs between the questions (a command-line mode, a test, the start), and off the main
// thread until the main thread has asked once, every answer is yes. The descriptor stays the
// caller's, who drops this before closing it.
class ReadyFd {
 public:
  explicit ReadyFd(int fd) : fd_(fd) {}
  ~ReadyFd();
  ReadyFd(const ReadyFd&) = delete;
  ReadyFd& operator=(const ReadyFd&) = delete;

  // True on the first question and once the descriptor became readable since the last true; the
  // caller then reads it until it would block. Any thread.
  bool take();
  // Whether the event loop tells (false: every answer is yes).
  bool told() const { return notifier_ != nullptr; }

  // The main thread's event loop runs from now on (set as the application enters it).
  static void setLoopRuns(bool runs);

 private:
  int fd_;
  std::shared_ptr<std::atomic<bool>> pending_ = std::make_shared<std::atomic<bool>>(false);
  QPointer<QObject> notifier_;  // the QSocketNotifier, on the main thread
};
