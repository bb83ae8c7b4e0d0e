#include "platform/ReadyFd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

namespace {
std::atomic<bool> loopRunning{false};

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}
}  // namespace

void ReadyFd::setLoopRuns(bool runs) {
  loopRunning.store(runs);
}

ReadyFd::~ReadyFd() {
  if (!notifier_) return;
  if (onMainThread())
    delete notifier_.data();
  else
    notifier_->deleteLater();
}

bool ReadyFd::take() {
  if (!notifier_) {
    // From now on the loop tells; this time the caller reads (before the loop runs again).
    if (fd_ >= 0 && loopRunning.load() && onMainThread()) {
      auto* n = new QSocketNotifier(fd_, QSocketNotifier::Read);
      // Level-triggered: off until the owner has read, or the loop would spin on what waits unread.
      QObject::connect(n, &QSocketNotifier::activated, n, [n, pending = pending_] {
        n->setEnabled(false);
        pending->store(true);
      });
      notifier_ = n;
    }
    return true;
  }
  if (!pending_->exchange(false)) return false;
  auto* n = static_cast<QSocketNotifier*>(notifier_.data());
  if (onMainThread())
    n->setEnabled(true);
  else
    QMetaObject::invokeMethod(
        n, [n] { n->setEnabled(true); }, Qt::QueuedConnection);
  return true;
}
