/*
 * Runs a child program on a thread of its own and passes on its standard output in pieces. A
 * StreamWorker living on that thread owns the process, and ChildStream reaches it through calls
 * and signals posted between the threads. start() builds the thread and the worker and stop()
 * takes both down, after which start() may be called again.
 */
#include "platform/ChildStream.h"

#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {
// Owns the QProcess on the reader thread.
class StreamWorker : public QObject {
  Q_OBJECT
 public:
  StreamWorker(QString program, QStringList args, int startTimeoutMs)
      : program_(std::move(program)), args_(std::move(args)), startTimeoutMs_(startTimeoutMs) {}

  void launch() {
    // Created here and not in the constructor, which still runs on the thread that called start();
    // the process must belong to the reader thread.
    proc_ = new QProcess(this);
    proc_->setStandardErrorFile(QProcess::nullDevice());
    proc_->setStandardInputFile(QProcess::nullDevice());
    connect(proc_, &QProcess::readyReadStandardOutput, this, [this] {
      const QByteArray bytes = proc_->readAllStandardOutput();
      if (!bytes.isEmpty()) Q_EMIT output(bytes);
    });
    connect(proc_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
      // Other errors are left to finished(), which a crash also raises.
      if (e == QProcess::FailedToStart && !reported_) {
        reported_ = true;
        Q_EMIT failed(proc_->errorString());
      }
    });
    connect(proc_, &QProcess::finished, this, [this] {
      if (!stopping_) Q_EMIT finished();
    });
    proc_->start(program_, args_, QIODevice::ReadOnly);
    QTimer::singleShot(startTimeoutMs_, this, [this] {
      if (proc_ && proc_->state() == QProcess::Starting && !reported_) {
        // Set before kill(), so that an error raised by the kill is not reported as a second
        // failure.
        reported_ = true;
        proc_->kill();
        Q_EMIT failed(QStringLiteral("did not start within %1 ms").arg(startTimeoutMs_));
      }
    });
  }

  void halt() {
    // Set before the kill, so that the end it causes is not passed on as the program finishing by
    // itself.
    stopping_ = true;
    if (proc_ && proc_->state() != QProcess::NotRunning) {
      proc_->kill();
      proc_->waitForFinished(2000);
    }
    delete proc_;
    proc_ = nullptr;
  }

 Q_SIGNALS:
  void output(const QByteArray& bytes);
  void failed(const QString& reason);
  void finished();

 private:
  QString program_;
  QStringList args_;
  int startTimeoutMs_;
  QProcess* proc_ = nullptr;
  bool reported_ = false;
  bool stopping_ = false;
};
}  // namespace

ChildStream::ChildStream(QString program, QStringList arguments, int startTimeoutMs, QObject* parent)
    : QObject(parent),
      program_(std::move(program)),
      arguments_(std::move(arguments)),
      startTimeoutMs_(startTimeoutMs) {}

ChildStream::~ChildStream() {
  stop();
}

void ChildStream::start() {
  if (thread_) return;
  thread_ = new QThread;
  auto* w = new StreamWorker(program_, arguments_, startTimeoutMs_);
  worker_ = w;
  w->moveToThread(thread_);
  // Queued onto this object: pieces arrive on the main thread in the order read. Pieces still
  // queued when stop() ran belong to an older generation and are dropped.
  const quint64 gen = ++generation_;
  connect(
      w, &StreamWorker::output, this,
      [this, gen](const QByteArray& b) {
        if (gen == generation_) Q_EMIT output(b);
      },
      Qt::QueuedConnection);
  connect(
      w, &StreamWorker::failed, this,
      [this, gen](const QString& r) {
        if (gen == generation_) Q_EMIT failed(r);
      },
      Qt::QueuedConnection);
  connect(
      w, &StreamWorker::finished, this,
      [this, gen] {
        if (gen == generation_) Q_EMIT finished();
      },
      Qt::QueuedConnection);
  thread_->start();
  QMetaObject::invokeMethod(
      w, [w] { w->launch(); }, Qt::QueuedConnection);
}

void ChildStream::stop() {
  if (!thread_) return;
  auto* w = static_cast<StreamWorker*>(worker_);
  // Blocks until halt() has run on the reader thread, so the process is dealt with while that
  // thread still handles events. Called from the reader thread itself, this would deadlock.
  QMetaObject::invokeMethod(
      w, [w] { w->halt(); }, Qt::BlockingQueuedConnection);
  ++generation_;
  disconnect(w, nullptr, this, nullptr);
  thread_->quit();
  thread_->wait();
  // Deleted only after wait(), when the thread can no longer be running any of the worker's code.
  delete w;
  delete thread_;
  thread_ = nullptr;
  worker_ = nullptr;
}

QStringList journalFollowArguments() {
  // No old entries are replayed, only new ones. Two matches on the same field are alternatives, so
  // an entry with either facility is shown.
  return {"--follow", "--output=json", "--lines=0", "--quiet", "SYSLOG_FACILITY=4", "SYSLOG_FACILITY=10"};
}

#include "ChildStream.moc"
