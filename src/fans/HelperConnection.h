#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// One connection to the fan helper. Calls are asynchronous; every reply arrives once on the main
// thread. `invalidated` says the helper went away or refused the client; no reply follows it.
class HelperConnection : public QObject {
  Q_OBJECT
 public:
  using Reply = std::function<void(std::optional<QString>)>;
  using Data = std::function<void(QByteArray)>;
  using QObject::QObject;
  virtual void fans(Data reply) = 0;
  virtual void heartbeat(Reply reply) = 0;
  virtual void setFan(qint64 index, qint64 rpm, Reply reply) = 0;
  virtual void setAuto(qint64 index, Reply reply) = 0;

 Q_SIGNALS:
  void invalidated(const QString& reason);
};

// How the application finds the helper: whether it is installed and usable, and a connection to it.
class FanService {
 public:
  // The states of a registered system service.
  enum Status { NotRegistered = 0, Enabled = 1, RequiresApproval = 2, NotFound = 3 };
  virtual ~FanService() = default;
  virtual Status status() = 0;
  // Registers the helper; the error's description, or nothing on success.
  virtual std::optional<QString> registerService() = 0;
  // Unregisters; `done` runs later on the main thread with the error, or nothing.
  virtual void unregisterService(QObject* context, std::function<void(std::optional<QString>)> done) = 0;
  // What a person with administrator rights runs to install the helper.
  virtual QString installCommand() const = 0;
  virtual HelperConnection* connectHelper(QObject* parent) = 0;
};

// The installed helper's socket: installed when the socket exists, approved when this user may
// write to it (a member of the helper's group). Installing needs administrator rights, so
// registering never runs anything: it reports the command to run.
class SocketFanService : public FanService {
 public:
  explicit SocketFanService(QString socketPath);
  // The socket path: $QUILLMAREN_FANHELPER_SOCKET when set, else the installed socket.
  static QString defaultSocket();
  Status status() override;
  std::optional<QString> registerService() override;
  void unregisterService(QObject* context, std::function<void(std::optional<QString>)> done) override;
  QString installCommand() const override;
  HelperConnection* connectHelper(QObject* parent) override;

 private:
  QString path_;
};
