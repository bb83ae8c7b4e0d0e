#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QThread;

// A long-running child process whose standard output is read on a thread of its own and handed to
// the main thread piece by piece (signal `output`, in the order read). Standard error is dropped.
// Launching is asynchronous: a child that has not started within the start time-out is killed and
// reported through `failed`, like one that cannot be launched at all. stop() kills the child and
// waits for the reader thread, so no piece arrives after it returns.
class ChildStream : public QObject {
  Q_OBJECT
 public:
  ChildStream(QString program, QStringList arguments, int startTimeoutMs = 3000, QObject* parent = nullptr);
  ~ChildStream() override;

  void start();
  void stop();
  bool active() const { return thread_ != nullptr; }

 Q_SIGNALS:
  void output(const QByteArray& bytes);
  void failed(const QString& reason);
  void finished();  // the child ended by itself

 private:
  QString program_;
  QStringList arguments_;
  int startTimeoutMs_;
  QThread* thread_ = nullptr;
  QObject* worker_ = nullptr;  // lives on thread_
  quint64 generation_ = 0;
};

// The arguments that follow the system journal from now on, limited to authentication messages
// (PAM and the screen lockers log under the auth and authpriv facilities), one JSON object a line.
QStringList journalFollowArguments();
