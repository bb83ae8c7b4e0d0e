/*
 * Keeps the state of the pairing and, on each publish(), sends the current snapshot by up to two
 * routes: a sealed frame to proven local connections, and a sealed record written to the hosted
 * database. sentLocal_ and sent_ remember what each route last took, so resetting one forces a new
 * send there. record() feeds the events and the event ping that the hosted record carries. Nothing
 * is published until start() has supplied the source and a group exists.
 */
#include "sync/SyncHub.h"

#include "l10n/L10n.h"
#include "model/Toast.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Prefs.h"
#include "platform/Presence.h"
#include "platform/SecretStore.h"
#include "platform/ServiceAdvertiser.h"
#include "settings/AppSettings.h"
#include "sync/SyncLog.h"
#include "sync/SyncSeal.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
bool readSwitch(const char* key) {
  return Prefs::standard().boolean(QString::fromLatin1(key)).value_or(true);
}
qint64 millis(const QDateTime& t) {
  return t.toMSecsSinceEpoch();
}
QJsonObject serverTime() {
  return QJsonObject{{".sv", "timestamp"}};
}
}  // namespace

SyncHub::SyncHub(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  settings_ = deps_.settings ? deps_.settings : &AppSettings::shared();
  client_.setConfig(deps_.hosted.value_or(HostedConfig::load()));
  if (!deps_.readLater) loadGroupInBackground();
  lan_ = readSwitch(kLanKey);
  onlyAway_ = readSwitch(kOnlyAwayKey);
}

SyncHub::~SyncHub() {
  stopStream();
  if (deps_.advertiser) deps_.advertiser->withdraw();
}

void SyncHub::setHosted(const HostedConfig& config) {
  client_.setConfig(config);
  Q_EMIT hostedChanged();
  // Only a group without hosted credentials has to join; one that already has them just uses the
  // new configuration.
  if (localOnly() && hostedReady()) joinHosted();
}

QVariantMap SyncHub::phonesValue() const {
  QVariantMap out;
  for (auto it = phones_.begin(); it != phones_.end(); ++it) out.insert(it.key(), it.value());
  return out;
}

void SyncHub::setProblem(const std::optional<QString>& p) {
  problem_ = p;
  Q_EMIT problemChanged();
}
void SyncHub::setGroup(const std::optional<SyncGroup>& g) {
  ++groupEdits_;
  unreadable_.clear();
  group_ = g;
  Q_EMIT groupChanged();
}
void SyncHub::setPhones(const QMap<QString, QString>& p) {
  phones_ = p;
  Q_EMIT phonesChanged();
}
void SyncHub::setLanPhones(int n) {
  lanPhones_ = n;
  Q_EMIT lanPhonesChanged();
}

void SyncHub::setLan(bool on) {
  lan_ = on;
  Prefs::standard().set(QString::fromLatin1(kLanKey), on);
  Q_EMIT lanChanged();
  startLAN();
}

void SyncHub::setOnlyAway(bool on) {
  onlyAway_ = on;
  Prefs::standard().set(QString::fromLatin1(kOnlyAwayKey), on);
  Q_EMIT onlyAwayChanged();
}

bool SyncHub::away() const {
  return deps_.presence && deps_.presence->away();
}

QString SyncHub::computerName() const {
  const QString name = source_ ? source_->hostName() : QString();
  return name.isEmpty() ? QStringLiteral("Mac") : name;
}

void SyncHub::start(SyncSource* source) {
  // The source is kept even when unpaired, so publish() can work as soon as a group is made later.
  source_ = source;
  if (!group_) return;
  if (localOnly() && hostedReady()) joinHosted();
  listen();
  startLAN();
  loadPhones();
}

qint64 SyncHub::newest(const QList<AgentAsk>& asks) {
  qint64 out = 0;
  for (const AgentAsk& a : asks) out = std::max(out, millis(a.at));
  return out;
}

SyncHub::CrewSig SyncHub::nextSig(const CrewSig& sig, qint64 count, qint64 at, const QDateTime& now) {
  // With sig.count at 2, a count of 3 after 200 s leaves the old pair standing and moves it once
  // 600 s have passed since the stamp. A count of 0 moves it at once, as does going from 0 to 2.
  if ((count > 0) != (sig.count > 0)) return CrewSig{count, at, now};
  if ((count != sig.count || at != sig.at) && sig.stamp.secsTo(now) >= 600) return CrewSig{count, at, now};
  return sig;
}

void SyncHub::record(const Toast& toast) {
  if (!toast.event || !group_) return;
  const SoundEvent e = *toast.event;
  const bool byDefault = e == SoundEvent::ciPassed || e == SoundEvent::ciFailed ||
                         e == SoundEvent::limitWarn || e == SoundEvent::lowBattery;
  // These four kinds are kept even when the toast is not marked for the phone; other kinds need
  // the mark.
  if (!toast.toPhone && !byDefault) return;
  const QDateTime now = Clock::instance().now();
  SyncEvent event{newUuidText(), rawValue(e), toast.title, toast.subtitle, now};
  events_.append(event);
  const QDateTime cutoff = now.addSecs(-86400);
  // Age is trimmed first, then count: what remains is younger than 24 hours and at most 20 events,
  // the oldest going first.
  events_.removeIf([&](const SyncEvent& x) { return x.at <= cutoff; });
  while (events_.size() > 20) events_.removeFirst();
  if (!pushesAllowed()) return;
  // A limit warning stays in the event list but does not renew the ping.
  if (e == SoundEvent::limitWarn) return;
  auto box = SyncSeal::seal(event, group_->k);
  if (!box) return;
  // Box and time change together, and only after sealing worked; a failure leaves the previous
  // ping whole.
  eventBox_ = *box;
  eventAt_ = millis(now);
}

void SyncHub::publish() {
  // Comes first because dropping a stalled phone lowers lanPhones_ and resets sent_, so this same
  // call can already turn to the hosted route for it.
  dropStalled();
  if (!group_ || !source_) return;
  const SyncSnapshot snap = snapshot();
  const QDateTime now = Clock::instance().now();

  if (lanPhones_ >= 1 && (!sentLocal_ || *sentLocal_ != snap)) {
    SyncSnapshot stamped = snap;
    // The send time goes on a copy. sentLocal_ keeps the snapshot without it, so this stamp cannot
    // make the next comparison differ.
    stamped.at = now;
    auto box = SyncSeal::sealBytes(encodeRecord(stamped), SyncSeal::key(group_->k));
    const QByteArray frame = box ? LinkFrames::wrap(*box) : QByteArray();
    if (box && frame.isEmpty())
      syncLog(QStringLiteral("snapshot of %1 bytes is too large for the local link").arg(box->size()));
    if (!frame.isEmpty()) {
      // Marked as sent only once there is something to send.
      sentLocal_ = snap;
      for (Conn& c : conns_)
        if (c.ok && c.c) send(c, frame);
      Q_EMIT sentLocally();
    }
  }

  QSet<QString> direct;
  // A proven connection that gave no phone id is not counted here, so it cannot stand in for a
  // listed phone.
  for (const Conn& c : std::as_const(conns_))
    if (c.ok && c.phone) direct.insert(*c.phone);
  bool needed = false;
  if (phones_.isEmpty()) {
    needed = lanPhones_ == 0;
  } else {
    // One listed phone without a direct connection is enough: with A and B listed and only A
    // connected, the hosted write is still needed. With an empty list, any proven connection makes
    // it unnecessary.
    for (auto it = phones_.begin(); it != phones_.end(); ++it)
      if (!direct.contains(it.key())) needed = true;
  }
  const bool allowed = pushesAllowed();
  // The quiet flag is not part of the snapshot, so a change in permission while asks are open must
  // force a write that the comparisons below would skip.
  if ((!sentAway_ || *sentAway_ != allowed) && !snap.asks.isEmpty()) sent_.reset();
  if (!needed || sending_ || !hostedReady() || localOnly()) return;
  if (sent_ && *sent_ == snap) return;
  if (sent_) {
    const SyncSnapshot& s = *sent_;
    const auto jobState = [](const SyncSnapshot& x) {
      return x.job ? std::optional<QString>(x.job->state) : std::nullopt;
    };
    const auto jobSince = [](const SyncSnapshot& x) {
      return x.job ? std::optional<QDateTime>(x.job->since) : std::nullopt;
    };
    const auto crewCount = [](const SyncSnapshot& x) {
      return x.crew ? std::optional<qint64>(x.crew->count) : std::nullopt;
    };
    const auto crewSince = [](const SyncSnapshot& x) {
      return x.crew ? std::optional<QDateTime>(x.crew->since) : std::nullopt;
    };
    // Only these parts are worth a write of their own. A change confined to anything else waits
    // and travels with the next write.
    if (s.asks == snap.asks && s.events == snap.events && jobState(s) == jobState(snap) &&
        jobSince(s) == jobSince(snap) && s.notch == snap.notch && crewCount(s) == crewCount(snap) &&
        crewSince(s) == crewSince(snap))
      return;
  }
  // One hosted write runs at a time. Every way out of write() has to clear this flag, through
  // fail() or the reply, or no further snapshot would go to the database.
  sending_ = true;
  SyncSnapshot boxed = snap;
  boxed.at = now;
  write(snap, boxed, *group_, direct, allowed);
}

void SyncHub::write(const SyncSnapshot& snap, const SyncSnapshot& boxed, const SyncGroup& group,
                    const QSet<QString>& direct, bool allowed) {
  // The reply can arrive after the hub is gone, so the callbacks hold a guarded pointer and check
  // it first.
  QPointer<SyncHub> self(this);
  const auto fail = [self](const QString& reason) {
    if (!self) return;
    self->setProblem(L("Không gửi được sang điện thoại: {0}", reason));
    // sent_ is left as it was, so a later publish() tries again.
    self->sending_ = false;
  };
  QString push;
  if (!snap.asks.isEmpty()) {
    const qint64 latest = newest(snap.asks);
    // The push carries one ask, the newest; among equal times the first in the list wins. Without
    // asks it stays an empty string.
    const auto it = std::find_if(snap.asks.begin(), snap.asks.end(),
                                 [&](const AgentAsk& a) { return millis(a.at) == latest; });
    auto sealed = SyncSeal::seal(forPush(*it), group.k);
    if (!sealed) return fail(QStringLiteral("sealing failed"));
    push = *sealed;
  }
  QString jobBox, crewBox;
  if (snap.job) {
    auto sealed = SyncSeal::seal(*snap.job, group.k);
    if (!sealed) return fail(QStringLiteral("sealing failed"));
    jobBox = *sealed;
  }
  if (snap.crew) {
    auto sealed = SyncSeal::seal(*snap.crew, group.k);
    if (!sealed) return fail(QStringLiteral("sealing failed"));
    crewBox = *sealed;
  }
  auto box = SyncSeal::seal(boxed, group.k);
  if (!box) return fail(QStringLiteral("sealing failed"));

  QJsonObject directObj;
  // Phone ids become object keys here, which is why the local link checks their characters before
  // accepting them.
  for (const QString& p : direct) directObj.insert(p, true);
  const qint64 crewCount = snap.crew ? snap.crew->count : 0;
  const qint64 crewAt = snap.crew ? millis(snap.crew->since) : 0;
  QJsonObject env{{"box", *box},
                  {"at", serverTime()},
                  {"asks", qint64(snap.asks.size())},
                  {"newest", newest(snap.asks)},
                  {"direct", directObj},
                  {"push", push},
                  {"quiet", !allowed},
                  {"eventAt", eventAt_},
                  {"eventBox", eventBox_},
                  {"job", jobBox},
                  {"jobState", snap.job ? snap.job->state : QString()},
                  {"jobAt", snap.job ? millis(snap.job->since) : qint64(0)},
                  {"crew", crewBox},
                  {"crewCount", crewCount},
                  {"crewAt", crewAt}};
  // The record's own crew fields hold the current values, while sig gets the held-back pair. If
  // the count goes from 2 to 3 within 600 s, crewCount is 3 in the record and 2 in sig.
  sigCrew_ = nextSig(sigCrew_, crewCount, crewAt, Clock::instance().now());
  QJsonObject sig;
  for (const char* k : {"asks", "newest", "direct", "quiet", "eventAt", "jobState", "jobAt"})
    sig.insert(k, env.value(k));
  sig.insert("crewCount", sigCrew_.count);
  sig.insert("crewAt", sigCrew_.at);
  env.insert("sig", sig);

  client_.call(
      "PUT", {"groups", group.g, "snapshot"}, QJsonValue(env), group,
      [self, snap, allowed, fail](HostedClient::Result<QByteArray> r) {
        if (!self) return;
        if (!r.ok()) {
          syncLog(QStringLiteral("snapshot write failed: %1 %2").arg(r.error.code).arg(r.error.description));
          return fail(r.error.description);
        }
        // Stores the snapshot that was written, not the present one, so changes made during the
        // request still show up as a difference at the next publish().
        self->sent_ = snap;
        self->sentAway_ = allowed;
        // Checked first so that a routine write does not emit problemChanged.
        if (self->problem_) self->setProblem(std::nullopt);
        self->sending_ = false;
        Q_EMIT self->wrote();
      });
}
