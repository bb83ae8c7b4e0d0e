/*
 * Talks to the fan helper over a local socket and judges from the socket file whether the helper
 * can be used. Each command becomes a numbered JSON frame whose handler waits in pending_ until
 * read() meets a reply with the same id. Frames sent before the connection is up collect in
 * queued_ and go out together once it is. A socket error, a disconnect or a broken frame stream
 * leads to fail(), after which the object stays unusable and a new connection is needed.
 */
#include "fans/HelperConnection.h"

#include "smc/HelperProtocol.h"

#include <unistd.h>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMap>
#include <QTimer>

using namespace HelperProtocol;

namespace {
// The helper's socket spoken with its length-prefixed JSON frames.
class SocketConnection : public HelperConnection {
 public:
  SocketConnection(const QString& path, QObject* parent)
      : HelperConnection(parent), socket_(new QLocalSocket(this)) {
    QObject::connect(socket_, &QLocalSocket::connected, this, [this] {
      socket_->write(queued_);
      queued_.clear();
    });
    QObject::connect(socket_, &QLocalSocket::readyRead, this, [this] { read(); });
    QObject::connect(socket_, &QLocalSocket::errorOccurred, this, [this] { fail(); });
    QObject::connect(socket_, &QLocalSocket::disconnected, this, [this] { fail(); });
    socket_->connectToServer(path);
  }
  void fans(Data reply) override {
    // A reply without a "fans" array is passed on as an empty array, "[]".
    send(QStringLiteral("fans"), {}, [reply](const QJsonObject& m) {
      reply(QJsonDocument(m.value("fans").toArray()).toJson(QJsonDocument::Compact));
    });
  }
  void heartbeat(Reply reply) override { send(QStringLiteral("heartbeat"), {}, sentence(reply)); }
  void setFan(qint64 index, qint64 rpm, Reply reply) override {
    send(QStringLiteral("setFan"), {{"fan", index}, {"rpm", rpm}}, sentence(reply));
  }
  void setAuto(qint64 index, Reply reply) override {
    send(QStringLiteral("setAuto"), {{"fan", index}}, sentence(reply));
  }

 private:
  using Handler = std::function<void(const QJsonObject&)>;
  // Turns a reply into an optional text: "error" wins over "reply", and anything but a string,
  // such as null or a missing value, becomes nullopt.
  static Handler sentence(Reply reply) {
    return [reply](const QJsonObject& m) {
      const auto v = m.contains("error") ? m.value("error") : m.value("reply");
      reply(v.isString() ? std::optional<QString>(v.toString()) : std::nullopt);
    };
  }
  void send(const QString& command, QJsonObject args, Handler handler) {
    if (failed_) return;
    // Ids start at 1, so a reply lacking an id, which reads as 0, matches no handler.
    args.insert("id", ++next_);
    args.insert("command", command);
    pending_.insert(next_, std::move(handler));
    const QByteArray bytes = frame(args);
    if (socket_->state() == QLocalSocket::ConnectedState)
      socket_->write(bytes);
    else
      queued_ += bytes;
  }
  void read() {
    reader_.append(socket_->readAll());
    while (auto m = reader_.next()) {
      // Taking the handler out before calling it means a repeated id finds an empty function and
      // is skipped.
      const auto handler = pending_.take(m->value("id").toInteger());
      if (handler) handler(*m);
      // A handler may send again and hit a socket failure; frames still buffered must not be
      // delivered after that.
      if (failed_) return;
    }
    if (reader_.broken()) fail();
  }
  void fail() {
    // An error is often followed by a disconnect, so this test keeps invalidated to a single
    // emission.
    if (failed_) return;
    failed_ = true;
    // Waiting handlers are dropped uncalled: callers learn of the loss from invalidated alone.
    pending_.clear();
    // Reported after the current call returns, never from inside a caller's send.
    QTimer::singleShot(0, this, [this] { Q_EMIT invalidated(QStringLiteral("connection invalidated")); });
  }

  QLocalSocket* socket_;
  FrameReader reader_;
  QByteArray queued_;
  QMap<qint64, Handler> pending_;
  qint64 next_ = 0;
  bool failed_ = false;
};
}  // namespace

SocketFanService::SocketFanService(QString socketPath) : path_(std::move(socketPath)) {}

QString SocketFanService::defaultSocket() {
  const QString env = qEnvironmentVariable("QUILLMAREN_FANHELPER_SOCKET");
  return env.isEmpty() ? QString::fromLatin1(kDefaultSocket) : env;
}

FanService::Status SocketFanService::status() {
  const QFileInfo info(path_);
  if (!info.exists()) return NotRegistered;
  // Connecting to a Unix socket needs write permission on its file, so that is what separates
  // Enabled from RequiresApproval.
  return ::access(QFile::encodeName(path_).constData(), W_OK) == 0 ? Enabled : RequiresApproval;
}

std::optional<QString> SocketFanService::registerService() {
  if (status() == Enabled) return std::nullopt;
  if (status() == RequiresApproval) return QStringLiteral("this user is not in the quillmaren group");
  return QStringLiteral("the fan helper is not installed; run: %1").arg(installCommand());
}

void SocketFanService::unregisterService(QObject* context, std::function<void(std::optional<QString>)> done) {
  // Socket activation always starts the installed helper: there is nothing stale to remove.
  QTimer::singleShot(0, context, [done] { done(std::nullopt); });
}

QString SocketFanService::installCommand() const {
  return QStringLiteral(
      "sudo make install PREFIX=/usr/local && sudo make install-fanhelper && sudo usermod -aG quillmaren "
      "$USER");
}

HelperConnection* SocketFanService::connectHelper(QObject* parent) {
  return new SocketConnection(path_, parent);
}
