#pragma once
#include "fan_helper/ClientCheck.h"
#include "smc/HelperProtocol.h"

#include <QObject>
#include <map>
#include <memory>

class Helper;
class QSocketNotifier;
class QTimer;

// Serves the helper's commands on a listening Unix stream socket, one event loop for everything:
// connections, the 1-second watchdog and the termination signals.
class HelperServer : public QObject {
  Q_OBJECT
 public:
  HelperServer(Helper& helper, int listenFd, ClientPolicy policy, QObject* parent = nullptr);
  ~HelperServer() override;
  // Returns fans to automatic and quits the event loop with status 0 on SIGTERM, SIGINT or SIGHUP.
  bool watchSignals();

 private:
  struct Conn {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    HelperProtocol::FrameReader reader;
    QByteArray out;
  };
  void accept();
  // Stops accepting for a while: out of descriptors, or at the connection cap.
  void pauseAccepting(int ms);
  void resumeAccepting();
  void readFrom(int fd);
  void flush(Conn& c);
  void drop(int fd);
  void handle(Conn& c, const QJsonObject& message);
  void finish(int status);

  static constexpr qsizetype kMaxPending = 1024 * 1024;
  // The application needs one connection; the cap keeps a flood from using every descriptor.
  static constexpr size_t kMaxConnections = 16;
  static constexpr int kBackOffMs = 500;
  Helper& helper_;
  int listen_;
  ClientPolicy policy_;
  std::unique_ptr<QSocketNotifier> acceptor_;
  std::unique_ptr<QSocketNotifier> signals_;
  int signalFd_ = -1;
  QTimer* watchdog_;
  QTimer* backOff_;
  std::map<int, Conn> conns_;
};
