/*
 * Follows the media players that offer MPRIS on a D-Bus connection, reports their state and sends
 * them commands. The constructor subscribes to name changes and then asks for the names present;
 * add() and remove() keep one Player for each bus name, with its properties held in two groups.
 * read() waits for the name list, then for the property groups, then for the positions it had to
 * ask for, and answers once. send() skips those waits and acts on the players known at that
 * moment. Replies come later through the event loop, so handlers check that the objects they need
 * still exist.
 */
#include "platform/linux/mpris/MprisSessions.h"

#include "mpris_player_proxy.h"
#include "mpris_root_proxy.h"
#include "platform/linux/DBusPropertyGroup.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <cmath>

namespace {
const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Calls `done` once after `count` arrivals (at once when count is 0).
struct Join {
  // Users start this at 1 and make that arrival themselves once the others are registered, so done
  // cannot run halfway through.
  int count = 0;
  std::function<void()> done;
  void arrive() {
    // done is emptied before it runs, so it cannot run twice; arrivals after the count reached 0
    // take it below and do nothing.
    if (--count == 0 && done) std::exchange(done, nullptr)();
  }
};

std::optional<double> microseconds(const QVariant& v) {
  bool ok = false;
  const qlonglong us = v.toLongLong(&ok);
  // Negative or non-numeric values count as unknown; 2500000 becomes 2.5 seconds.
  if (!v.isValid() || !ok || us < 0) return std::nullopt;
  return double(us) / 1e6;
}

// Reads between two asks for the position of a player that is not playing, should it have moved
// without a word (a seek some players do not signal).
constexpr int kIdlePositionReads = 30;

// "org.mpris.MediaPlayer2.vlc.instance1234" names the player "vlc".
QString playerPart(const QString& service) {
  QString rest = service.mid(kPrefix.size());
  const qsizetype dot = rest.indexOf(u'.');
  return dot < 0 ? rest : rest.left(dot);
}
}  // namespace

// Held by shared_ptr, so that a reply still on its way can keep a weak pointer and notice that the
// player has left the bus.
struct MprisSessions::Player {
  QString service;
  std::unique_ptr<DBusPropertyGroup> root;
  std::unique_ptr<DBusPropertyGroup> player;
  std::unique_ptr<MprisPlayerProxy> playerProxy;
  std::unique_ptr<MprisRootProxy> rootProxy;
  // The position last asked, with the state and track it was asked in: it moves by itself only
  // while playing, otherwise with a seek (signalled) or another state or track.
  std::optional<double> position;
  // Set when the question goes out, not when the answer comes; until then position holds the
  // former answer.
  bool positionKnown = false;
  QString askedStatus, askedTrack;
  // Optional, so that a track without a title differs from one whose title is empty.
  std::optional<QString> askedTitle;
  int readsSincePosition = 0;
  bool loaded() const { return root->loaded() && player->loaded(); }
  // Whether this read asks for the position (counting the reads that did not).
  bool asksPosition(const MediaSession& s) {
    const bool still = positionKnown && s.status != QLatin1String("Playing") && s.status == askedStatus &&
                       s.trackId == askedTrack && s.title == askedTitle;
    // The counter moves only while nothing has changed: 29 such reads take it from 1 to 29 and
    // reuse the old position, and the 30th asks again.
    if (still && ++readsSincePosition < kIdlePositionReads) return false;
    readsSincePosition = 0;
    // Known from now on: a seek signalled while the answer is on its way makes it unknown again.
    positionKnown = true;
    askedStatus = s.status;
    askedTrack = s.trackId;
    askedTitle = s.title;
    return true;
  }
};

MprisSessions::MprisSessions(const QDBusConnection& bus, int timeoutMs, QObject* parent)
    : MediaSessions(parent), bus_(bus), timeoutMs_(timeoutMs) {
  // With the list marked failed at once, read() reports the failure instead of waiting for names.
  if (!bus_.isConnected()) {
    list_ = ListState::failed;
    return;
  }
  // Subscribed before the names are asked for, so a player that appears in between is not missed;
  // if it turns up in both, add() ignores the second.
  bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
               SLOT(onNameOwnerChanged(QString, QString, QString)));
  QDBusMessage msg = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, timeoutMs_), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QStringList> reply = *w;
    if (reply.isError()) {
      list_ = ListState::failed;
    } else {
      list_ = ListState::listed;
      for (const QString& name : reply.value())
        if (name.startsWith(kPrefix)) add(name);
    }
    // The queue is emptied before its entries run, as one of them may call whenListed again. A
    // failed listing releases them too.
    for (auto& next : std::exchange(waitingForList_, {})) next();
  });
}

MprisSessions::~MprisSessions() = default;

void MprisSessions::add(const QString& service) {
  if (players_.contains(service)) return;
  auto p = std::make_shared<Player>();
  p->service = service;
  p->root = std::make_unique<DBusPropertyGroup>(bus_, service, kPath, kRootInterface, timeoutMs_);
  p->player = std::make_unique<DBusPropertyGroup>(bus_, service, kPath, kPlayerInterface, timeoutMs_);
  p->playerProxy = std::make_unique<MprisPlayerProxy>(service, kPath, bus_);
  p->playerProxy->setTimeout(timeoutMs_);
  p->rootProxy = std::make_unique<MprisRootProxy>(service, kPath, bus_);
  p->rootProxy->setTimeout(timeoutMs_);
  connect(p->root.get(), &DBusPropertyGroup::changed, this, &MediaSessions::changed);
  connect(p->player.get(), &DBusPropertyGroup::changed, this, &MediaSessions::changed);
  // After a seek the position is asked again.
  Player* raw = p.get();
  // The raw pointer holds because the Player owns the proxy: the connection ends when the proxy is
  // destroyed.
  connect(p->playerProxy.get(), &MprisPlayerProxy::Seeked, this, [raw] { raw->positionKnown = false; });
  players_.insert(service, p);
  Q_EMIT changed();
}

void MprisSessions::remove(const QString& service) {
  // Names that were not in the map cause no signal, so this can be called for a player not seen
  // before.
  if (players_.remove(service)) Q_EMIT changed();
}

void MprisSessions::onNameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
  if (!name.startsWith(kPrefix)) return;
  remove(name);  // a new owner is a new player: read it afresh
  // An empty new owner means that the name has left the bus.
  if (!newOwner.isEmpty()) add(name);
}

// Once the list is settled, even as failed, next runs before this returns; otherwise it waits for
// the reply.
void MprisSessions::whenListed(std::function<void()> next) {
  if (list_ == ListState::pending)
    waitingForList_.append(std::move(next));
  else
    next();
}

// Every property group answers or times out, so this always goes on.
void MprisSessions::whenLoaded(std::function<void()> next) {
  auto join = std::make_shared<Join>();
  // This first arrival is the one made on the last line. It keeps next from running while groups
  // are still being added, and runs it at once when all are loaded.
  join->count = 1;
  join->done = std::move(next);
  for (const auto& p : std::as_const(players_)) {
    for (DBusPropertyGroup* g : {p->root.get(), p->player.get()}) {
      if (g->loaded()) continue;
      ++join->count;
      // A group can signal its loading and later its destruction, but may be counted only once;
      // the flag is its own, while the join is shared.
      auto fired = std::make_shared<bool>(false);
      auto arrive = [join, fired]() {
        if (std::exchange(*fired, true)) return;
        join->arrive();
      };
      connect(g, &DBusPropertyGroup::loadedChanged, this, arrive);
      // A player that leaves the bus while loading takes its groups with it; counting that as an
      // arrival keeps the wait from hanging.
      connect(g, &QObject::destroyed, this, arrive);
    }
  }
  join->arrive();
}

// Works only from the two maps given and leaves the position to the caller. Missing keys give
// empty or false values, except CanControl, which counts as true.
MediaSession MprisSessions::session(const QString& service, const QVariantMap& root,
                                    const QVariantMap& player) {
  MediaSession s;
  s.service = service;
  s.desktopEntry = root.value(QStringLiteral("DesktopEntry")).toString();
  if (s.desktopEntry.isEmpty()) s.desktopEntry = playerPart(service);
  s.identity = root.value(QStringLiteral("Identity")).toString();
  s.status = player.value(QStringLiteral("PlaybackStatus")).toString();
  const QVariantMap meta = dbusMap(player.value(QStringLiteral("Metadata")));
  if (meta.contains(QStringLiteral("xesam:title")))
    s.title = meta.value(QStringLiteral("xesam:title")).toString();
  const QVariant artists = meta.value(QStringLiteral("xesam:artist"));
  // A bare string is accepted as well as a list, and becomes a list of one.
  s.artists =
      artists.userType() == QMetaType::QString ? QStringList{artists.toString()} : artists.toStringList();
  const QVariant track = meta.value(QStringLiteral("mpris:trackid"));
  // The track id may come as an object path or as plain text; both end up as a string.
  s.trackId = track.userType() == qMetaTypeId<QDBusObjectPath>() ? track.value<QDBusObjectPath>().path()
                                                                 : track.toString();
  s.length = microseconds(meta.value(QStringLiteral("mpris:length")));
  s.artUrl = meta.value(QStringLiteral("mpris:artUrl")).toString();
  s.canControl = player.value(QStringLiteral("CanControl"), true).toBool();
  s.canSeek = player.value(QStringLiteral("CanSeek")).toBool();
  s.canRaise = root.value(QStringLiteral("CanRaise")).toBool();
  return s;
}

void MprisSessions::read(QObject* context, std::function<void(MediaSessionsRead)> done) {
  // If the context or this object is gone when the answer is due, done is not called.
  QPointer<QObject> ctx(context);
  QPointer<MprisSessions> self(this);
  whenListed([self, ctx, done]() {
    if (!self) return;
    if (self->list_ == ListState::failed) {
      if (ctx) done(MediaSessionsRead{true, {}});
      return;
    }
    self->whenLoaded([self, ctx, done]() {
      if (!self) return;
      // Positions are not signalled: ask each player that plays once per read; the others keep
      // the last answer until their state, track or place changes.
      auto result = std::make_shared<MediaSessionsRead>();
      auto join = std::make_shared<Join>();
      join->count = 1;
      join->done = [ctx, done, result]() {
        // Sessions in a stable order: by bus name.
        std::sort(result->sessions.begin(), result->sessions.end(),
                  [](const MediaSession& a, const MediaSession& b) { return a.service < b.service; });
        // The sort has to wait until here, as the reply handlers find their session by index. The
        // result is moved out, since nobody else needs it after this.
        if (ctx) done(std::move(*result));
      };
      for (const auto& p : std::as_const(self->players_)) {
        // One group that answered is enough to list the player; the values of the other then take
        // their defaults.
        if (p->root->failed() && p->player->failed()) continue;
        result->sessions.append(session(p->service, p->root->values(), p->player->values()));
        // An index rather than a reference, because later appends can move the list's storage
        // before the reply comes.
        const qsizetype index = result->sessions.size() - 1;
        if (!p->asksPosition(result->sessions.last())) {
          result->sessions.last().position = p->position;
          continue;
        }
        QDBusMessage msg = QDBusMessage::createMethodCall(
            p->service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        msg << kPlayerInterface << QStringLiteral("Position");
        ++join->count;
        auto* watcher = new QDBusPendingCallWatcher(self->bus_.asyncCall(msg, self->timeoutMs_), self);
        // The player may be removed meanwhile; the session in this result still gets its position,
        // and only the stored copy is skipped.
        std::weak_ptr<Player> weak = p;
        connect(watcher, &QDBusPendingCallWatcher::finished, self,
                [result, join, index, weak](QDBusPendingCallWatcher* w) {
                  w->deleteLater();
                  QDBusPendingReply<QDBusVariant> reply = *w;
                  std::optional<double> position;
                  if (!reply.isError()) position = microseconds(reply.value().variant());
                  result->sessions[index].position = position;
                  if (const auto player = weak.lock()) {
                    player->position = position;
                    // After an error the next read asks again, instead of reusing the empty
                    // position for the following reads.
                    if (reply.isError()) player->positionKnown = false;
                  }
                  join->arrive();
                });
      }
      // When no position had to be asked for, this arrival delivers the result right here.
      join->arrive();
    });
  });
}

void MprisSessions::send(const QString& service, PlayerAction action, double seconds, QObject* context,
                         std::function<void(bool ok)> done) {
  QPointer<QObject> ctx(context);
  auto finish = [ctx, done](bool ok) {
    if (ctx && done) done(ok);
  };
  const auto it = players_.constFind(service);
  if (it == players_.constEnd()) {
    // Answer on a later turn, as a bus reply would.
    QMetaObject::invokeMethod(
        this, [finish]() { finish(false); }, Qt::QueuedConnection);
    return;
  }
  const std::shared_ptr<Player> p = *it;
  // A placeholder, which each case below replaces or leaves unused by returning.
  QDBusPendingCall call = QDBusPendingReply<>();
  // Negative times become 0, and 12.5 seconds become 12500000 microseconds.
  const qlonglong target = qlonglong(std::llround(std::max(0.0, seconds) * 1e6));
  switch (action) {
    case PlayerAction::playPause:
      call = p->playerProxy->PlayPause();
      break;
    case PlayerAction::next:
      call = p->playerProxy->Next();
      break;
    case PlayerAction::previous:
      call = p->playerProxy->Previous();
      break;
    case PlayerAction::raise:
      call = p->rootProxy->Raise();
      break;
    case PlayerAction::setPosition: {
      // The track id comes from the stored properties. SetPosition carries it so that the player
      // can ignore a request meant for a track that has already ended.
      const MediaSession s = session(service, p->root->values(), p->player->values());
      if (!s.trackId.isEmpty()) {
        call = p->playerProxy->SetPosition(QDBusObjectPath(s.trackId), target);
        break;
      }
      // Without a track id only a relative seek is possible: ask where the player is first.
      QDBusMessage msg = QDBusMessage::createMethodCall(
          service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
      msg << kPlayerInterface << QStringLiteral("Position");
      auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, timeoutMs_), this);
      std::weak_ptr<Player> weak = p;
      connect(
          watcher, &QDBusPendingCallWatcher::finished, this,
          [this, weak, target, finish](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *w;
            const auto player = weak.lock();
            const auto now = reply.isError() ? std::nullopt : microseconds(reply.value().variant());
            // Without the player or its present position no offset can be worked out, so the
            // command fails.
            if (!player || !now) return finish(false);
            // Seek takes an offset: with a target of 90 seconds and the player at 60 it gets
            // 30000000, and a target behind the present place gives a negative one.
            auto* seek =
                new QDBusPendingCallWatcher(player->playerProxy->Seek(target - qlonglong(*now * 1e6)), this);
            connect(seek, &QDBusPendingCallWatcher::finished, this, [finish](QDBusPendingCallWatcher* sw) {
              sw->deleteLater();
              finish(!sw->isError());
            });
          });
      // This path reports through its own watchers; going on to the common one below would also
      // report on the placeholder call.
      return;
    }
  }
  auto* watcher = new QDBusPendingCallWatcher(call, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [finish](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // True means that the player accepted the call without an error, not that its state has
    // changed yet.
    finish(!w->isError());
  });
}
