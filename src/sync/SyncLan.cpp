// The direct link to phones on the same network: a TCP listener announced on the local network.
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/ServiceAdvertiser.h"
#include "sync/SyncHub.h"
#include "sync/SyncLog.h"
#include "sync/SyncSeal.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr double kProofSeconds = 5;
// A proof must be made within this window of the Mac's clock, and each proof is accepted once.
constexpr qint64 kProofWindowMs = 120000;
constexpr qint64 kAnswerAgeMs = 590000;

// Keep-alive after 5 s idle, every 3 s, 3 probes: a phone that left the network goes within ~14 s.
void keepAlive(QTcpSocket* socket) {
  socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  const qintptr fd = socket->socketDescriptor();
  if (fd < 0) return;
  const int idle = 5, interval = 3, count = 3;
  setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Phone ids become keys in the hosted database, which forbids these characters.
bool usablePhoneId(const QString& id) {
  static const QRegularExpression bad(QStringLiteral(R"([.$#\[\]/\x00-\x1f\x7f])"));
  return !id.isEmpty() && id.size() <= 128 && !bad.match(id).hasMatch();
}
}  // namespace

quint16 SyncHub::lanPort() const {
  return listener_ ? listener_->serverPort() : 0;
}

void SyncHub::startLAN() {
  if (listener_) {
    listener_->close();
    listener_->deleteLater();
    listener_ = nullptr;
  }
  if (deps_.advertiser) deps_.advertiser->withdraw();
  const auto conns = conns_;
  conns_.clear();
  for (const Conn& c : conns)
    if (c.c) {
      c.c->disconnect(this);
      c.c->abort();
      c.c->deleteLater();
    }
  setLanPhones(0);
  if (!lan_ || !group_) return;
  auto* server = new QTcpServer(this);
  if (!server->listen(QHostAddress::Any, 0)) {
    syncLog(QStringLiteral("local link not opened: %1").arg(server->errorString()));
    server->deleteLater();
    return;
  }
  server->setMaxPendingConnections(kMaxConnections);
  listener_ = server;
  const SyncGroup group = *group_;
  if (deps_.advertiser)
    deps_.advertiser->advertise(LinkFrames::serviceName(group.g), QStringLiteral("_quillmaren._tcp"),
                                server->serverPort());
  connect(server, &QTcpServer::newConnection, this, [this, server, group] {
    while (QTcpSocket* s = server->nextPendingConnection()) accept(s, group);
  });
}

void SyncHub::accept(QTcpSocket* socket, const SyncGroup& group) {
  int unproven = 0;
  for (const Conn& c : std::as_const(conns_))
    if (!c.ok) ++unproven;
  if (conns_.size() >= kMaxConnections || unproven >= kMaxUnproven) {
    syncLog(QStringLiteral("local connection refused: no free slot"));
    socket->abort();
    socket->deleteLater();
    return;
  }
  socket->setParent(this);
  keepAlive(socket);
  socket->setReadBufferSize(4 + LinkFrames::kMaxPayload);
  Conn conn;
  conn.c = socket;
  conns_.insert(socket, conn);
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConn(socket, QString()); });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { dropConn(socket, QString()); });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, group] { readFrames(socket, group); });
  QPointer<QTcpSocket> guard(socket);
  conns_[socket].deadline = Scheduler::instance().after(kProofSeconds, this, [this, guard] {
    if (guard && conns_.contains(guard) && !conns_.value(guard).ok)
      dropConn(guard, QStringLiteral("no proof in time"));
  });
}

void SyncHub::dropConn(QTcpSocket* socket, const QString& why) {
  auto it = conns_.find(socket);
  if (it == conns_.end()) return;
  const bool proven = it->ok;
  if (it->deadline) Scheduler::instance().cancel(it->deadline);
  conns_.erase(it);
  if (!why.isEmpty()) syncLog(QStringLiteral("local connection closed: %1").arg(why));
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
  if (proven) {
    setLanPhones(lanPhones_ - 1);
    sent_.reset();
  }
}

void SyncHub::readFrames(QTcpSocket* socket, const SyncGroup& group) {
  while (conns_.contains(socket)) {
    Conn& conn = conns_[socket];
    const qsizetype want = conn.reader.wanted();
    if (want > 0) {
      const QByteArray bytes = socket->read(want);
      if (bytes.isEmpty()) return;
      conn.reader.feed(bytes);
    }
    QByteArray payload;
    switch (conn.reader.next(payload)) {
      case LinkFrames::Reader::Status::more:
        continue;
      case LinkFrames::Reader::Status::bad:
        return dropConn(socket, QStringLiteral("frame length out of bounds"));
      case LinkFrames::Reader::Status::frame:
        frame(socket, payload, group);
        break;
    }
  }
}

void SyncHub::frame(QTcpSocket* socket, const QByteArray& payload, const SyncGroup& group) {
  auto plain = SyncSeal::openBytes(payload, SyncSeal::key(group.k));
  const auto answer = plain ? decodeRecord<SyncAnswer>(*plain) : std::nullopt;
  if (!answer) return dropConn(socket, QStringLiteral("frame does not open with the group key"));
  if (answer->phone && !usablePhoneId(*answer->phone))
    return dropConn(socket, QStringLiteral("unusable phone id"));
  const QDateTime now = Clock::instance().now();
  Conn& conn = conns_[socket];
  if (!conn.ok) {
    if (std::abs(answer->at.msecsTo(now)) > kProofWindowMs)
      return dropConn(socket, QStringLiteral("stale proof"));
    if (!firstSight(payload, answer->at)) return dropConn(socket, QStringLiteral("replayed proof"));
  } else if (!firstSight(payload, answer->at)) {
    syncLog(QStringLiteral("local answer refused: already applied"));
    return;
  }
  if (answer->phone) conn.phone = answer->phone;
  if (!conn.ok) {
    conn.ok = true;
    if (conn.deadline) Scheduler::instance().cancel(conn.deadline);
    conn.deadline = 0;
    setLanPhones(lanPhones_ + 1);
    sentLocal_.reset();
    publish();
  }
  if (answer->at.msecsTo(now) < kAnswerAgeMs) apply(*answer);
}
