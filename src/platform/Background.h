#pragma once
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>

// Runs blocking work on the thread pool and hands its plain result back to the main thread
// through a queued call. One reader, one read at a time: start() refuses while a read is in flight.
// The result is dropped when the receiver is gone. The busy flag is only touched on the main thread.
// The result is posted to the application object, never to the receiver: a receiver checked from
// the pool may be destroyed on the main thread before the post lands, and an event posted to it
// then reaches freed memory. The guard is checked again on the main thread, where it is exact.
template <class T>
class BackgroundReader {
 public:
  bool busy() const { return *busy_; }

  // Returns false (and does nothing) while busy.
  bool start(QObject* receiver, std::function<T()> work, std::function<void(T)> done) {
    if (*busy_) return false;
    *busy_ = true;
    auto busy = busy_;
    QPointer<QObject> guard(receiver);
    (void)QtConcurrent::run([busy, guard, work = std::move(work), done = std::move(done)]() mutable {
      T value = work();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [busy, guard, done = std::move(done), value = std::move(value)]() mutable {
            *busy = false;
            if (guard) done(std::move(value));
          },
          Qt::QueuedConnection);
    });
    return true;
  }

 private:
  std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};
