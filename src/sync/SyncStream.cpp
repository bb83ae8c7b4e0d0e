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
// An answer is refused once its own time lies 590 s or more in the past.
constexpr qint64 kAnswerAgeMs = 590000;
constexpr double kRetrySeconds = 5;
// One hour without any data ends the request, which then goes through the normal retry.
constexpr int kStreamIdleMs = 3600 * 1000;
constexpr int kLoggedRefusals = 20;  // per data line; the rest are counted in one line
// Keys per delete request: 1200 keys go out as 500, 500 and 200.
constexpr qsizetype kDeleteChunk = 500;
constexpr qsizetype kMaxSkipMarks = 50000;
}  // namespace

// Ends the current connection and its pending work. Raising streamGen_ is what makes callbacks
// already under way return without effect, since each of them compares the generation it captured.
void SyncHub::stopStream() {
  ++streamGen_;
  if (retryTimer_) Scheduler::instance().cancel(retryTimer_);
  retryTimer_ = 0;
  if (streamReply_) {
    QNetworkReply* r = streamReply_;
    streamReply_ = nullptr;
    // Must come before abort(), which emits finished at once and would otherwise run the handler
    // for a stream being torn down.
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

// Schedules one new attempt after kRetrySeconds. The generation is checked both now and when the
// timer fires, so a listen() or stopStream() in between cancels the retry.
void SyncHub::retryLater(quint64 gen) {
  if (gen != streamGen_) return;
  retryTimer_ = Scheduler::instance().after(kRetrySeconds, this, [this, gen] {
    // The handle is spent once the timer fires; zero keeps stopStream() from cancelling it.
    retryTimer_ = 0;
    if (gen == streamGen_) attempt(gen);
  });
}

void SyncHub::attempt(quint64 gen) {
  // A group without an account there has no token to refresh: it waits for joinHosted.
  if (gen != streamGen_ || !group_ || !hostedReady() || localOnly()) return;
  const SyncGroup group = *group_;
  QPointer<SyncHub> self(this);
  // The address arrives asynchronously. By then the hub may be destroyed or the stream restarted,
  // hence the QPointer and the generation check at the top of each callback.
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
    // An event name left from the previous connection must not be applied to the first data line
    // of this one.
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
      // A 200 response that the remote host closes counts as an ordinary end: what it delivered is
      // still worked through below. Another status or error is logged, shown as a problem and
      // retried.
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
      // Set before pumping, so pumpStream() handles the lines still buffered and reconnects only
      // after the last of them.
      self->streamEnded_ = true;
      self->pumpStream(gen);
    });
  });
}

// Takes complete lines from the buffer and hands over one data line at a time. While
// streamHandling_ is set nothing is read, so unread bytes wait in the reply, whose buffer is
// limited. The completion callback clears the flag and calls this again.
void SyncHub::pumpStream(quint64 gen) {
  if (gen != streamGen_ || streamHandling_ || !streamReply_) return;
  QNetworkReply* reply = streamReply_;
  streamBuffer_ += reply->readAll();
  // Counts bytes left from earlier reads together with the new ones, so a line that never ends
  // cannot grow the buffer without bound. The connection is dropped and tried again later.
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
    // An incomplete line stays in the buffer until more data arrives.
    if (end < 0) break;
    QString line = QString::fromUtf8(streamBuffer_.left(end));
    qsizetype next = end + 1;
    // A line may end in \n, \r or both. If the \n arrives only after its \r was consumed, it forms
    // an empty line, which matches neither prefix below.
    if (streamBuffer_[end] == '\r' && next < streamBuffer_.size() && streamBuffer_[next] == '\n') ++next;
    // The line leaves the buffer before it is handled, because handle() may finish at once and
    // re-enter this method, which would otherwise read the same line again.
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
    // Acts as soon as the event name is read, without waiting for its data line. The token is
    // dropped so that the next attempt does not reuse it.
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
  // Reached when no complete line is left. A partial last line is discarded, because the next
  // attempt clears the buffer.
  if (streamEnded_ && !streamHandling_) {
    streamReply_ = nullptr;
    reply->deleteLater();
    retryLater(gen);
  }
}

// Tells a new answer from a repeated one. The first 12 bytes of the box serve as its identity.
bool SyncHub::firstSight(const QByteArray& box, const QDateTime& at) {
  return seen_.firstSight(box.left(12), at, Clock::instance().now());
}

// One data line of the stream, worked through in order. Answers that open are applied one at a time,
// each deleted before the next; everything else is collected and deleted in bulk at the end.
struct SyncHub::Batch {
  QList<QPair<QString, QJsonValue>> entries;
  // Position of the next entry. It lives here because the loop in handleEntries() stops for each
  // delete request and resumes from its callback.
  qsizetype next = 0;
  SyncGroup group;
  // The stream generation the batch belongs to. Once it differs from streamGen_, the rest of the
  // batch is abandoned.
  quint64 gen = 0;
  std::function<void()> done;
  QStringList junk;
  // Counts refusals with a reason, not the entries skipped for lying past kMaxReplay.
  int refused = 0;
};

// Turns one data line into key and value pairs. Path "/" carries an object with many answers and
// gives one pair per member; path "/abc" gives the single pair abc and its data. Nothing is
// returned for text that is not a JSON object with a string path, while a null at "/" gives an
// empty list.
std::optional<QList<QPair<QString, QJsonValue>>> SyncHub::streamEntries(const QString& data) {
  const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8());
  const QJsonObject o = doc.object();
  if (!doc.isObject() || !o.value("path").isString()) return std::nullopt;
  const QString path = o.value("path").toString();
  QList<QPair<QString, QJsonValue>> entries;
  if (path == QLatin1String("/")) {
    const QJsonObject all = o.value("data").toObject();
    entries.reserve(all.size());
    for (auto it = all.begin(); it != all.end(); ++it) entries.append({it.key(), it.value()});
  } else {
    entries.append({path.mid(1), o.value("data")});
  }
  return entries;
}

// Opens one record and checks its age. Whenever no answer is returned, why holds the reason for
// the log; otherwise it is left untouched.
std::optional<SyncAnswer> SyncHub::readAnswer(const QJsonValue& record, const QString& k,
                                              const QDateTime& now, QString& why) {
  const QString sealed = record.toObject().value("box").toString();
  if (sealed.isEmpty()) {
    why = QStringLiteral("it holds no sealed answer");
    return std::nullopt;
  }
  // Freshness comes from the sealed answer's own time, which no one without the key can change.
  const auto answer = SyncSeal::open<SyncAnswer>(sealed, k);
  if (!answer) {
    why = QStringLiteral("it does not open with the group key");
    return std::nullopt;
  }
  if (answer->at.msecsTo(now) >= kAnswerAgeMs) {
    why = QStringLiteral("made %1 s ago").arg(answer->at.secsTo(now));
    return std::nullopt;
  }
  return answer;
}

// Every path from here must end in done(), because pumpStream() reads no further line until it is
// called. Data that cannot be parsed is skipped by calling it right away.
void SyncHub::handle(const QString& data, const SyncGroup& group, std::function<void()> done) {
  auto entries = streamEntries(data);
  if (!entries) return done();
  auto batch = std::make_shared<Batch>();
  batch->entries = std::move(*entries);
  batch->group = group;
  batch->gen = streamGen_;
  batch->done = std::move(done);
  handleEntries(batch);
}

// Works through the batch from b->next. After an answer is applied the method returns, and the
// callback of its delete request enters it again for the following entry.
void SyncHub::handleEntries(const std::shared_ptr<Batch>& b) {
  while (b->next < b->entries.size()) {
    if (b->gen != streamGen_) return b->done();
    const qsizetype index = b->next++;
    const QString key = b->entries[index].first;
    const QJsonValue value = b->entries[index].second;
    // A null is a deletion coming back; a marked key was found unreadable before.
    if (value.isNull() || value.isUndefined() || unreadable_.contains(key)) continue;
    // The position counts skipped entries too, so at most kMaxReplay entries of a line are opened.
    // The others go straight to the bulk delete.
    if (index >= kMaxReplay) {
      b->junk << key;
      continue;
    }
    QString why;
    const auto answer = readAnswer(value, b->group.k, Clock::instance().now(), why);
    // The check for repeats comes last, so only answers that open and are recent enough reach
    // firstSight().
    if (answer) {
      const auto box = SyncSeal::strictBase64(value.toObject().value("box").toString());
      if (!box || !firstSight(*box, answer->at)) why = QStringLiteral("already applied");
    }
    if (!why.isEmpty()) {
      if (++b->refused <= kLoggedRefusals) syncLog(QStringLiteral("answer %1 refused: %2").arg(key, why));
      b->junk << key;
      continue;
    }
    // Applied before the delete is sent, and the result of that delete is ignored. If it fails and
    // the service sends the answer again, firstSight() is what recognises the repeat.
    apply(*answer);
    QPointer<SyncHub> self(this);
    client_.call("DELETE", {"groups", b->group.g, "answers", key}, std::nullopt, b->group,
                 [self, b](HostedClient::Result<QByteArray>) {
                   if (!self) return b->done();
                   self->handleEntries(b);
                 });
    return;
  }
  // With 27 refusals, 20 were logged one by one and this line reports the other 7.
  if (b->refused > kLoggedRefusals)
    syncLog(QStringLiteral("%1 more answers refused").arg(b->refused - kLoggedRefusals));
  if (b->entries.size() > kMaxReplay)
    syncLog(QStringLiteral("%1 answers past the first %2 deleted unread")
                .arg(b->entries.size() - kMaxReplay)
                .arg(kMaxReplay));
  deleteJunk(b);
}

// Many keys in one request: a multi-location update where null deletes. Keys the service refuses
// to delete are marked, so they cost nothing when the stream sends them again.
void SyncHub::deleteJunk(const std::shared_ptr<Batch>& b) {
  if (b->gen != streamGen_) return b->done();
  // The end of the batch. Having worked through a data line, even one without entries, shows that
  // the connection works, so the notice set by a failed attempt is taken back.
  if (b->junk.isEmpty()) {
    if (problem_) setProblem(std::nullopt);
    return b->done();
  }
  const QStringList keys = b->junk.mid(0, kDeleteChunk);
  // Keys leave the list before the request goes out, so a chunk that fails is not sent again and
  // the chain of calls ends.
  b->junk.remove(0, keys.size());
  QJsonObject nulls;
  for (const QString& k : keys) nulls.insert(k, QJsonValue::Null);
  QPointer<SyncHub> self(this);
  client_.call("PATCH", {"groups", b->group.g, "answers"}, QJsonValue(nulls), b->group,
               [self, b, keys](HostedClient::Result<QByteArray> r) {
                 if (!self) return b->done();
                 if (!r.ok()) {
                   syncLog(QStringLiteral("%1 unreadable answers not deleted: %2 %3")
                               .arg(keys.size())
                               .arg(r.error.code)
                               .arg(r.error.description));
                   for (const QString& k : keys) {
                     // At the cap no more marks are added; such keys are examined again if the
                     // stream repeats them.
                     if (self->unreadable_.size() >= kMaxSkipMarks) break;
                     self->unreadable_.insert(k);
                   }
                 }
                 self->deleteJunk(b);
               });
}

// Carries out one action per answer, tested in the order refresh, timer, notch, ask. If an answer
// has several set, the first one wins and the rest are ignored.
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
        // Below 1 the timer stops; above 180 it is capped, so 240 starts 180 minutes. The cap is
        // applied in 64 bits, before the value is narrowed to int.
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
  // The id is looked up among the asks open right now. If the ask is no longer there, the answer
  // has no effect and nothing is published.
  for (const AgentAsk& ask : source_->asks()) {
    if (ask.id == a.ask) {
      source_->reply(ask, a.reply);
      publish();
      return;
    }
  }
}
