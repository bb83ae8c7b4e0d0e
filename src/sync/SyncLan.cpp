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
// An answer this old is refused. seen_ is built with twice this value as its keeping time, so
// change the two together.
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
  // Keep-alive is not probed while sent data waits for an acknowledgement: that wait is bounded here.
  const unsigned timeoutMs = unsigned(SyncHub::kStallSeconds * 1000);
  setsockopt(int(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &timeoutMs, sizeof timeoutMs);
}

// Phone ids become keys in the hosted database, which forbids these characters.
bool usablePhoneId(const QString& id) {
  static const QRegularExpression bad(QStringLiteral(R"([.$#\[\]/\x00-\x1f\x7f])"));
  // An empty id is refused as well, since it could not serve as a key.
  return !id.isEmpty() && id.size() <= 128 && !bad.match(id).hasMatch();
}

// The host at the other end, without its port: what the log's per-peer limit counts by.
QString peerOf(const QTcpSocket* socket) {
  return QStringLiteral("lan ") + socket->peerAddress().toString();
}
}  // namespace

quint16 SyncHub::lanPort() const {
  return listener_ ? listener_->serverPort() : 0;
}

void SyncHub::startLAN() {
  // Each call is a full restart: the old listener, announcement and connections go first, so
  // turning the link off or losing the group ends here with nothing open.
  if (listener_) {
    listener_->close();
    listener_->deleteLater();
    listener_ = nullptr;
  }
  if (deps_.advertiser) deps_.advertiser->withdraw();
  // The table is emptied before any socket is aborted, and the signals are cut, because abort()
  // can emit disconnected and lead into dropConn() during this loop.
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
  // Port 0 lets the system choose a free port; phones learn the number from the announcement
  // below.
  if (!server->listen(QHostAddress::Any, 0)) {
    syncLog(QStringLiteral("local link not opened: %1").arg(server->errorString()));
    server->deleteLater();
    return;
  }
  server->setMaxPendingConnections(kMaxConnections);
  listener_ = server;
  // The group is captured by value, so connections keep using this key until startLAN() runs
  // again. A changed pairing therefore needs a restart of the link.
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
  // Three unproven connections block a fourth even when five of the eight slots are free, so
  // silent peers cannot fill the table.
  if (conns_.size() >= kMaxConnections || unproven >= kMaxUnproven) {
    syncLog(QStringLiteral("local connection refused: no free slot"), peerOf(socket));
    socket->abort();
    socket->deleteLater();
    return;
  }
  // A pending socket belongs to the server at first. Taking it over ties its lifetime to the hub
  // rather than to a listener that a restart deletes.
  socket->setParent(this);
  keepAlive(socket);
  // Room for exactly one largest frame, 1,000,003 bytes; beyond that the sender is held back by
  // TCP.
  socket->setReadBufferSize(4 + LinkFrames::kMaxPayload);
  Conn conn;
  conn.c = socket;
  conns_.insert(socket, conn);
  // One failure can raise both signals. The second finds no entry in conns_ and does nothing.
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConn(socket, QString()); });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { dropConn(socket, QString()); });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, group] { readFrames(socket, group); });
  connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { flushConn(socket); });
  // The timer may fire after the socket was deleted, and a bare pointer could by then match a new
  // socket at the same address.
  QPointer<QTcpSocket> guard(socket);
  conns_[socket].deadline = Scheduler::instance().after(kProofSeconds, this, [this, guard] {
    if (guard && conns_.contains(guard) && !conns_.value(guard).ok)
      dropConn(guard, QStringLiteral("no proof in time"));
  });
}

void SyncHub::send(Conn& conn, const QByteArray& frame) {
  // Only the newest snapshot waits: one the socket has not started on is replaced, never queued behind.
  if (conn.c->bytesToWrite() == 0) {
    conn.c->write(frame);
    conn.waiting.clear();
  } else {
    conn.waiting = frame;
  }
  // A stall clock already running is not restarted, or regular snapshots would keep hiding a phone
  // that takes nothing.
  if (conn.stalledSince < 0) conn.stalledSince = Clock::instance().uptime();
}

void SyncHub::flushConn(QTcpSocket* socket) {
  auto it = conns_.find(socket);
  if (it == conns_.end()) return;
  it->stalledSince = -1;  // the phone took something
  // When bytes are still queued the clock stays at -1 here, and dropStalled() starts it again on
  // its next pass.
  if (socket->bytesToWrite() > 0 || it->waiting.isEmpty()) return;
  const QByteArray next = std::exchange(it->waiting, QByteArray());
  socket->write(next);
  it->stalledSince = Clock::instance().uptime();
}

void SyncHub::dropStalled() {
  const double now = Clock::instance().uptime();
  // Collected first because dropConn() erases from conns_, which must not happen while iterating
  // over it.
  QList<QTcpSocket*> stalled;
  for (auto it = conns_.begin(); it != conns_.end(); ++it) {
    if (!it->c) continue;
    if (it->c->bytesToWrite() == 0 && it->waiting.isEmpty()) {
      it->stalledSince = -1;
      continue;
    }
    if (it->stalledSince < 0) it->stalledSince = now;
    if (now - it->stalledSince >= kStallSeconds) stalled << it.key();
  }
  for (QTcpSocket* s : stalled) dropConn(s, QStringLiteral("the phone stopped reading"));
}

qsizetype SyncHub::queuedBytes() const {
  qsizetype most = 0;
  for (const Conn& c : conns_)
    if (c.c) most = std::max(most, c.c->bytesToWrite() + c.waiting.size());
  return most;
}

void SyncHub::dropConn(QTcpSocket* socket, const QString& why) {
  auto it = conns_.find(socket);
  if (it == conns_.end()) return;
  const bool proven = it->ok;
  if (it->deadline) Scheduler::instance().cancel(it->deadline);
  // Whatever is needed from the entry is read before this. With the entry gone and the signals
  // cut, abort() cannot lead back into a second drop and lower lanPhones_ twice.
  conns_.erase(it);
  if (!why.isEmpty()) syncLog(QStringLiteral("local connection closed: %1").arg(why), peerOf(socket));
  socket->disconnect(this);
  socket->abort();
  // Deletion is deferred because this often runs inside one of the socket's own signals.
  socket->deleteLater();
  if (proven) {
    setLanPhones(lanPhones_ - 1);
    // The phone may now be reachable only through the database, so the next publish() must not
    // skip an unchanged snapshot.
    sent_.reset();
  }
}

void SyncHub::readFrames(QTcpSocket* socket, const SyncGroup& group) {
  // Looked up afresh on each turn, since handling a frame can drop the connection and leave a held
  // reference dangling.
  while (conns_.contains(socket)) {
    Conn& conn = conns_[socket];
    const qsizetype want = conn.reader.wanted();
    if (want > 0) {
      // Reads no further than the current header or payload: for a 10-byte payload first 4 bytes,
      // then 10. The rest stays in the socket, whose buffer is bounded.
      const QByteArray bytes = socket->read(want);
      if (bytes.isEmpty()) return;
      conn.reader.feed(bytes);
    }
    QByteArray payload;
    switch (conn.reader.next(payload)) {
      case LinkFrames::Reader::Status::more:
        // A complete header also ends up here when its payload is still to come; the next turn
        // then asks for the payload length.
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
  // Opening with the group key is what shows that the peer belongs to the group, so a failure ends
  // the connection even after it was proven.
  auto plain = SyncSeal::openBytes(payload, SyncSeal::key(group.k));
  const auto answer = plain ? decodeRecord<SyncAnswer>(*plain) : std::nullopt;
  if (!answer) return dropConn(socket, QStringLiteral("frame does not open with the group key"));
  if (answer->phone && !usablePhoneId(*answer->phone))
    return dropConn(socket, QStringLiteral("unusable phone id"));
  const QDateTime now = Clock::instance().now();
  Conn& conn = conns_[socket];
  if (!conn.ok) {
    // The difference counts both ways, so a phone clock may be up to 120 s ahead or behind.
    // Testing it before firstSight() keeps a stale proof from taking up a place among the nonces.
    if (std::abs(answer->at.msecsTo(now)) > kProofWindowMs)
      return dropConn(socket, QStringLiteral("stale proof"));
    if (!firstSight(payload, answer->at)) return dropConn(socket, QStringLiteral("replayed proof"));
  } else if (!firstSight(payload, answer->at) || answer->at.msecsTo(now) >= kAnswerAgeMs) {
    // A phone sends each answer once and fresh: many of these come from something else.
    if (++conn.junk > kMaxJunkFrames) return dropConn(socket, QStringLiteral("too many refused answers"));
    if (conn.junk <= 3)
      syncLog(QStringLiteral("local answer refused: already applied or stale"), peerOf(socket));
    return;
  }
  // A later answer can supply or replace the id, which publish() uses to tell which listed phones
  // are reached directly.
  if (answer->phone) conn.phone = answer->phone;
  if (!conn.ok) {
    conn.ok = true;
    if (conn.deadline) Scheduler::instance().cancel(conn.deadline);
    conn.deadline = 0;
    const QString phone = conn.phone.value_or(QStringLiteral("local"));
    setLanPhones(lanPhones_ + 1);
    if (localOnly()) rememberLocalPhone(phone);
    // A newly proven phone has received nothing yet, so even an unchanged snapshot must go out. It
    // goes to all proven connections, and ok must already be set for this one to be among them.
    sentLocal_.reset();
    // This can drop connections, so conn must not be used after it.
    publish();
  }
  // The proof is itself an answer and is applied like any other.
  if (answer->at.msecsTo(now) < kAnswerAgeMs) apply(*answer);
}
