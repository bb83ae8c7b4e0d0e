/*
 * Keeps what is playing up to date and carries commands back to it. Every second tick starts an
 * asynchronous read of the sessions, whose callback picks one with the help of the applications
 * heard now and passes a changed result to setNowPlaying, which also looks after the cover.
 * Commands depend on the kind of source: a player is sent the action directly, a browser may need
 * its guide first, and a source without a session gets nothing. Some commands change the shown
 * state ahead of the next read.
 */
#include "store/MediaStore.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "platform/Artwork.h"
#include "platform/Clock.h"
#include "sensors/Sensors.h"
#include "settings/AppSettings.h"

#include <QLoggingCategory>
#include <cmath>

namespace {
Q_LOGGING_CATEGORY(lcMedia, "quillmaren.media")
const QColor kGreen(QStringLiteral("#34C759"));
}  // namespace

MediaStore::MediaStore(MediaSessions* sessions, AudioSystem* audio, AppSettings& settings, QObject* parent)
    : QObject(parent), sessions_(sessions), audio_(audio), settings_(settings) {}

void MediaStore::tick(int ticks) {
  if (!settings_.on(ModuleID::media)) return clear();
  if (ticks % 2 == 0) refreshNowPlaying();
}

void MediaStore::clear() {
  if (nowPlaying_) setNowPlaying(std::nullopt);
}

// Seeking needs both a session to send the position to and a length above zero; an unknown length
// counts as zero.
bool MediaStore::canSeek() const {
  return nowPlaying_ && !nowPlaying_->session.isEmpty() && nowPlaying_->duration.value_or(0) > 0;
}

// The browser test comes first, so a browser that does publish a session is still handled as a
// browser. What is left without a session is a key source.
MediaStore::Kind MediaStore::kind(const NowPlaying& np) const {
  if (MediaSources::isBrowser(np.source)) return Kind::browser;
  if (!np.session.isEmpty()) return Kind::player;
  return Kind::key;
}

void MediaStore::refreshNowPlaying() {
  if (busy_ || !sessions_) return;
  // Held until the callback runs, so ticks that come during a slow read start no second one.
  busy_ = true;
  // The applications heard now, by desktop-file id, in the server's order.
  QStringList audible;
  if (audio_) {
    for (const AudioClient& c : audio_->snapshot().playing) {
      const auto id = Sensors::appID(c.app);
      if (id && !audible.contains(*id)) audible.append(*id);
    }
  }
  const QSet<QString> heard(audible.begin(), audible.end());
  // An application is stable when it is heard in this read and was in the one before: a and b,
  // then b and c, leaves only b.
  const QSet<QString> stable = lastAudible_ & heard;
  lastAudible_ = heard;
  const std::optional<QString> current = nowPlaying_ ? std::optional(nowPlaying_->source) : std::nullopt;

  sessions_->read(this, [this, audible, stable, current](MediaSessionsRead read) {
    busy_ = false;
    if (read.failed) {
      if (!readFailed_) qCWarning(lcMedia) << "media sessions could not be read";
      readFailed_ = true;
      return;  // a failed read is not "nothing plays": keep what is shown
    }
    readFailed_ = false;
    const MediaSources::Pick pick = MediaSources::choose(read.sessions, audible, stable, current);
    // Handled before the comparison below, so a change in the blocked browsers is told even when
    // the track is the same.
    if (browserBlocked_ != pick.blocked) {
      browserBlocked_ = pick.blocked;
      Q_EMIT browserBlockedChanged();
    }
    // An equal result ends here: no signal goes out and positionTime_ keeps its value.
    if (pick.result == nowPlaying_) return;
    const auto& r = pick.result;
    // Only a new title or source is logged; other changes, such as a pause, go on to setNowPlaying
    // without a line.
    const bool titleMoved =
        (r ? r->title : std::nullopt) != (nowPlaying_ ? nowPlaying_->title : std::nullopt);
    const bool sourceMoved = (r ? r->source : QString()) != (nowPlaying_ ? nowPlaying_->source : QString());
    if (titleMoved || sourceMoved)
      qCInfo(lcMedia).noquote() << QStringLiteral("Quillmaren now playing: %1 — %2 (%3)")
                                       .arg(r ? r->source : QStringLiteral("-"),
                                            r ? r->title.value_or(QStringLiteral("-")) : QStringLiteral("-"),
                                            r && r->playing ? QStringLiteral("playing")
                                                            : QStringLiteral("paused"));
    setNowPlaying(r);
  });
}

void MediaStore::setNowPlaying(const std::optional<NowPlaying>& np) {
  nowPlaying_ = np;
  // Notes when the position was taken; -1 marks a track without one.
  positionTime_ = np && np->position ? Clock::instance().uptime() : -1;
  Q_EMIT nowPlayingChanged();
  const std::optional<QUrl> want = np ? np->artwork : std::nullopt;
  // The same cover address keeps the loaded image, so a pause or a new position does not fetch it
  // again.
  if (want == artworkFor_) return;
  artworkFor_ = want;
  // The old cover goes before the new one is asked for, so the next track is not shown under it
  // while the load runs.
  if (!artwork_.isEmpty()) {
    artwork_.clear();
    Q_EMIT artworkChanged();
  }
  if (want) loadArtwork();
}

void MediaStore::loadArtwork() {
  if (!network_) network_ = new QNetworkAccessManager(this);
  // artworkFor_ must be set when this is called. The copy lets the callback see whether this cover
  // is still the wanted one.
  const QUrl asked = *artworkFor_;
  Artwork::load(*network_, asked, this, [this, asked](QUrl data) {
    if (artworkFor_ != asked || data.isEmpty()) return;  // a newer cover was asked meanwhile
    artwork_ = data;
    Q_EMIT artworkChanged();
  });
}

void MediaStore::control(const MediaCommand& command) {
  if (!nowPlaying_) return;
  // A copy, because the guide branch emits a signal, and a slot may change nowPlaying_ before the
  // switch is done.
  const NowPlaying np = *nowPlaying_;
  const Kind k = kind(np);
  Track::event(QStringLiteral("media_control"),
               {{QStringLiteral("cmd"), command.name()},
                {QStringLiteral("kind"), k == Kind::player    ? QStringLiteral("player")
                                         : k == Kind::browser ? QStringLiteral("browser")
                                                              : QStringLiteral("key")}});
  const PlayerAction action = command.kind == MediaCommand::toggle     ? PlayerAction::playPause
                              : command.kind == MediaCommand::next     ? PlayerAction::next
                              : command.kind == MediaCommand::previous ? PlayerAction::previous
                                                                       : PlayerAction::setPosition;
  bool sent = false;
  switch (k) {
    case Kind::player:
      // A seek does not go to a player from here; seek() sends the position itself.
      if (command.kind != MediaCommand::seek && sessions_ && !np.session.isEmpty()) {
        sessions_->send(np.session, action, 0, this, [](bool) {});
        sent = true;
      }
      break;
    case Kind::browser:
      if (np.session.isEmpty() || !sessions_) {
        // The browser publishes no media session: nothing can reach its tab but the guide.
        enableBrowserControl(np.source);
        break;
      }
      // The session is captured with the request, so a late answer cannot flip the state of a
      // track from another session that is shown by then.
      sessions_->send(np.session, action, command.seconds, this,
                      [this, command, session = np.session](bool ok) {
                        // The session answers without a state: a toggle it took flips what is shown.
                        if (!ok || command.kind != MediaCommand::toggle || !nowPlaying_ ||
                            nowPlaying_->session != session)
                          return;
                        nowPlaying_->playing = !nowPlaying_->playing;
                        Q_EMIT nowPlayingChanged();
                      });
      break;
    case Kind::key:
      // No desktop-wide media key can be sent here, so what is shown stays as it is.
      break;
  }
  // Only a command that went to a player may move what is shown before the player says so.
  if (command.kind == MediaCommand::toggle && sent && nowPlaying_) {
    // Flips the state without waiting for the answer; a later read that differs replaces it.
    nowPlaying_->playing = !nowPlaying_->playing;
    Q_EMIT nowPlayingChanged();
  }
}

void MediaStore::seek(double seconds) {
  if (!nowPlaying_) return;
  // A position that is no number or lies below zero becomes the start of the track.
  const double to = std::isnan(seconds) || seconds < 0 ? 0 : seconds;
  const Kind k = kind(*nowPlaying_);
  if (k == Kind::key) return;
  if (k == Kind::browser) {
    // Goes through control so that a browser without a session gets its guide, and the event is
    // tracked.
    control(MediaCommand::seekTo(to));
  } else if (sessions_) {
    sessions_->send(nowPlaying_->session, PlayerAction::setPosition, to, this, [](bool) {});
  }
  // Tested again because control can emit signals whose slots may have cleared the track.
  if (!nowPlaying_) return;
  nowPlaying_->position = to;
  // Position and time move together, as the time tells when that position held.
  positionTime_ = Clock::instance().uptime();
  Q_EMIT nowPlayingChanged();
}

void MediaStore::raise() {
  if (!nowPlaying_ || nowPlaying_->session.isEmpty() || !sessions_) return;
  sessions_->send(nowPlaying_->session, PlayerAction::raise, 0, this, [](bool) {});
}

// An id that is no known browser does nothing. Otherwise the collapse is asked for first and the
// guide only from the event queue, after the slots called directly for the collapse have returned.
void MediaStore::enableBrowserControl(const QString& bid) {
  const auto browser = MediaSources::browser(bid);
  if (!browser) return;
  Track::event(QStringLiteral("browser_guide"), {{QStringLiteral("browser"), browser->name}});
  Q_EMIT collapseRequested();
  QPointer<MediaStore> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, b = *browser]() {
        if (self) Q_EMIT self->guideRequested(b.bid, b.name);
      },
      Qt::QueuedConnection);
}

void MediaStore::browserEnabled(const QString& bid) {
  const auto browser = MediaSources::browser(bid);
  const QString name = browser ? browser->name : bid;
  Track::event(QStringLiteral("browser_control_on"), {{QStringLiteral("browser"), name}});
  // The signal goes out only when the id was in the blocked list, while the toast below is
  // announced either way.
  if (browserBlocked_.removeAll(bid) > 0) Q_EMIT browserBlockedChanged();
  Toast t;
  t.symbol = QStringLiteral("checkmark.circle.fill");
  t.tint = kGreen;
  t.title = L(QStringLiteral("Đã bật điều khiển {0}"), name);
  t.subtitle = L(QStringLiteral("Giờ notch điều khiển được nhạc trong tab"));
  Q_EMIT announce(t, false);
}
