// The answers phones leave in the hosted database: one event stream, read line by line.
#include "l10n/L10n.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "sync/SyncHub.h"
#include "sync/SyncLog.h"
#include "sync/SyncSeal.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace {
constexpr qint64 kAnswerAgeMs = 590000;
constexpr double kRetrySeconds = 5;
constexpr int kStreamIdleMs = 3600 * 1000;
}  // namespace

void SyncHub::stopStream() {
  ++streamGen_;
  if (retryTimer_) Scheduler::instance().cancel(retryTimer_);
  retryTimer_ = 0;
  if (streamReply_) {
    QNetworkReply* r = streamReply_;
    streamReply_ = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
  streamBuffer_.clear();
  streamHandling_ = false;
  streamEnded_ = false;
}

void SyncHub::listen() {
  stopStream();
  attempt(streamGen_);
}

void SyncHub::retryLater(quint64 gen) {
  if (gen != streamGen_) return;
  retryTimer_ = Scheduler::instance().after(kRetrySeconds, this, [this, gen] {
    retryTimer_ = 0;
    if (gen == streamGen_) attempt(gen);
  });
}

void SyncHub::attempt(quint64 gen) {
  // A group without an account there has no token to refresh: it waits for joinHosted.
  if (gen != streamGen_ || !group_ || !hostedReady() || localOnly()) return;
  const SyncGroup group = *group_;
  QPointer<SyncHub> self(this);
  client_.url({"groups", group.g, "answers"}, group, [self, gen, group](HostedClient::Result<QUrl> u) {
    if (!self || gen != self->streamGen_) return;
    if (!u.ok()) {
      syncLog(QStringLiteral("answer stream: %1").arg(u.error.description));
      self->setProblem(L("Mất kết nối với điện thoại, đang thử lại…"));
      return self->retryLater(gen);
    }
    QNetworkRequest request(*u.value);
    request.setRawHeader("Accept", "text/event-stream");
    request.setTransferTimeout(kStreamIdleMs);
    QNetworkReply* reply = self->client_.network().get(request);
    reply->setReadBufferSize(kMaxStreamBuffer);  // read no faster than the answers are handled
    self->streamReply_ = reply;
    self->streamBuffer_.clear();
    self->streamEvent_.clear();
    self->streamEnded_ = false;
    const auto statusOk = [reply] {
      return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, self, [self, gen, reply, statusOk, group] {
      if (!self || gen != self->streamGen_) return;
      if (!statusOk()) return;  // judged when it finishes
      Q_UNUSED(group);
      self->pumpStream(gen);
    });
    QObject::connect(reply, &QNetworkReply::finished, self, [self, gen, reply, statusOk] {
      if (!self || gen != self->streamGen_) return;
      if (!statusOk() || (reply->error() != QNetworkReply::NoError &&
                          reply->error() != QNetworkReply::RemoteHostClosedError)) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        syncLog(QStringLiteral("answer stream ended: status %1, %2").arg(status).arg(reply->errorString()));
        self->streamReply_ = nullptr;
        reply->deleteLater();
        self->setProblem(L("Mất kết nối với điện thoại, đang thử lại…"));
        // A refused token is dropped so the next attempt refreshes it.
        if (status == 401) self->client_.clearToken();
        return self->retryLater(gen);
      }
      self->streamEnded_ = true;
      self->pumpStream(gen);
    });
  });
}

void SyncHub::pumpStream(quint64 gen) {
  if (gen != streamGen_ || streamHandling_ || !streamReply_) return;
  QNetworkReply* reply = streamReply_;
  streamBuffer_ += reply->readAll();
  if (streamBuffer_.size() > kMaxStreamBuffer) {
    syncLog(QStringLiteral("answer stream dropped: more than %1 bytes unread").arg(kMaxStreamBuffer));
    streamBuffer_.clear();
    streamReply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    return retryLater(gen);
  }
  while (!streamHandling_) {
    qsizetype end = -1;
    for (qsizetype i = 0; i < streamBuffer_.size(); ++i)
      if (streamBuffer_[i] == '\n' || streamBuffer_[i] == '\r') {
        end = i;
        break;
      }
    if (end < 0) break;
    QString line = QString::fromUtf8(streamBuffer_.left(end));
    qsizetype next = end + 1;
    if (streamBuffer_[end] == '\r' && next < streamBuffer_.size() && streamBuffer_[next] == '\n') ++next;
    streamBuffer_.remove(0, next);
    if (line.startsWith(QLatin1String("event: "))) {
      streamEvent_ = line.mid(7);
    } else if (line.startsWith(QLatin1String("data: ")) &&
               (streamEvent_ == QLatin1String("put") || streamEvent_ == QLatin1String("patch"))) {
      streamHandling_ = true;
      QPointer<SyncHub> self(this);
      handle(line.mid(6), *group_, [self, gen] {
        if (!self || gen != self->streamGen_) return;
        self->streamHandling_ = false;
        self->pumpStream(gen);
      });
      return;
    }
    if (streamEvent_ == QLatin1String("auth_revoked") || streamEvent_ == QLatin1String("cancel")) {
      syncLog(QStringLiteral("answer stream closed by the service (%1)").arg(streamEvent_));
      client_.clearToken();
      streamReply_ = nullptr;
      reply->disconnect(this);
      reply->abort();
      reply->deleteLater();
      return retryLater(gen);
    }
  }
  if (streamEnded_ && !streamHandling_) {
    streamReply_ = nullptr;
    reply->deleteLater();
    retryLater(gen);
  }
}

bool SyncHub::firstSight(const QByteArray& box, const QDateTime& at) {
  const QDateTime now = Clock::instance().now();
  seenBoxes_.removeIf([&](const QHash<QByteArray, QDateTime>::iterator it) {
    return std::abs(it.value().msecsTo(now)) > 2 * kAnswerAgeMs;
  });
  const QByteArray nonce = box.left(12);
  if (seenBoxes_.contains(nonce)) return false;
  seenBoxes_.insert(nonce, at.isValid() ? std::max(at, now) : now);
  return true;
}

void SyncHub::handle(const QString& data, const SyncGroup& group, std::function<void()> done) {
  const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8());
  const QJsonObject o = doc.object();
  if (!doc.isObject() || !o.value("path").isString()) return done();
  const QString path = o.value("path").toString();
  QList<QPair<QString, QJsonValue>> entries;
  if (path == QLatin1String("/")) {
    const QJsonObject all = o.value("data").toObject();
    for (auto it = all.begin(); it != all.end(); ++it) entries.append({it.key(), it.value()});
  } else {
    entries.append({path.mid(1), o.value("data")});
  }
  handleEntries(entries, group, streamGen_, std::move(done));
}

void SyncHub::handleEntries(QList<QPair<QString, QJsonValue>> entries, SyncGroup group, quint64 gen,
                            std::function<void()> done) {
  if (gen != streamGen_) return done();
  if (entries.isEmpty()) {
    if (problem_) setProblem(std::nullopt);
    return done();
  }
  const auto [key, value] = entries.takeFirst();
  const QJsonObject record = value.toObject();
  if (!value.isObject() || !record.value("box").isString())
    return handleEntries(entries, group, gen, std::move(done));
  const QString sealed = record.value("box").toString();
  // Freshness comes from the sealed answer's own time, which no one without the key can change.
  const auto box = SyncSeal::strictBase64(sealed);
  const auto answer = SyncSeal::open<SyncAnswer>(sealed, group.k);
  const QDateTime now = Clock::instance().now();
  if (!answer) {
    syncLog(QStringLiteral("answer %1 refused: it does not open with the group key").arg(key));
  } else if (answer->at.msecsTo(now) >= kAnswerAgeMs) {
    syncLog(QStringLiteral("answer %1 refused: made %2 s ago").arg(key).arg(answer->at.secsTo(now)));
  } else if (!firstSight(*box, answer->at)) {
    syncLog(QStringLiteral("answer %1 refused: already applied").arg(key));
  } else {
    apply(*answer);
  }
  QPointer<SyncHub> self(this);
  client_.call("DELETE", {"groups", group.g, "answers", key}, std::nullopt, group,
               [self, entries, group, gen, done = std::move(done)](HostedClient::Result<QByteArray>) mutable {
                 if (!self) return done();
                 self->handleEntries(entries, group, gen, std::move(done));
               });
}

void SyncHub::apply(const SyncAnswer& a) {
  if (a.refresh.value_or(false)) {
    sent_.reset();
    publish();
    return;
  }
  if (a.timer) {
    if (source_) {
      if (*a.timer < 1) {
        source_->track(QStringLiteral("timer_stop"));
        source_->stopTimer();
      } else {
        source_->startTimer(int(std::min<qint64>(*a.timer, 180)));
      }
    }
    publish();
    return;
  }
  if (a.notch) {
    a.notch->apply(*settings_, deps_.knownSprite);
    publish();
    return;
  }
  if (!source_) return;
  for (const AgentAsk& ask : source_->asks()) {
    if (ask.id == a.ask) {
      source_->reply(ask, a.reply);
      publish();
      return;
    }
  }
}
