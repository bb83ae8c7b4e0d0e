#pragma once
#include "model/Toast.h"
#include "platform/AudioSystem.h"
#include "platform/MediaSessions.h"
#include "sensors/NowPlaying.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <optional>

class AppSettings;

// What plays now, the media controls and the browser-control guide's opener. Main thread only.
// Driven by the one-second tick: call tick() with the tick count (or refreshNowPlaying() on every
// second tick and clear() while the media module is off).
class MediaStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasNowPlaying READ hasNowPlaying NOTIFY nowPlayingChanged)
  Q_PROPERTY(QString source READ source NOTIFY nowPlayingChanged)
  Q_PROPERTY(QString appName READ appName NOTIFY nowPlayingChanged)
  Q_PROPERTY(QString title READ title NOTIFY nowPlayingChanged)
  Q_PROPERTY(QString artist READ artist NOTIFY nowPlayingChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY nowPlayingChanged)
  // Seconds; -1 when unknown. positionTime is the uptime in seconds at which position was read.
  Q_PROPERTY(double position READ position NOTIFY nowPlayingChanged)
  Q_PROPERTY(double positionTime READ positionTime NOTIFY nowPlayingChanged)
  Q_PROPERTY(double duration READ duration NOTIFY nowPlayingChanged)
  Q_PROPERTY(bool canSeek READ canSeek NOTIFY nowPlayingChanged)
  // A small PNG of the cover as a data: address, empty while there is none or it is loading.
  Q_PROPERTY(QUrl artwork READ artwork NOTIFY artworkChanged)
  Q_PROPERTY(QStringList browserBlocked READ browserBlocked NOTIFY browserBlockedChanged)
  // The current source is a browser that publishes no media session: offer the guide.
  Q_PROPERTY(bool offerBrowserControl READ offerBrowserControl NOTIFY browserBlockedChanged)

 public:
  MediaStore(MediaSessions* sessions, AudioSystem* audio, AppSettings& settings, QObject* parent = nullptr);

  const std::optional<NowPlaying>& nowPlaying() const { return nowPlaying_; }
  bool busy() const { return busy_; }
  // The last session read failed (the bus could not be asked); what was shown stays.
  bool readFailed() const { return readFailed_; }

  // The tick's media step: a refresh on every second tick while the module is on, else a clear.
  void tick(int ticks);
  void refreshNowPlaying();
  void clear();

  void control(const MediaCommand& command);
  Q_INVOKABLE void toggle() { control({MediaCommand::toggle}); }
  Q_INVOKABLE void next() { control({MediaCommand::next}); }
  Q_INVOKABLE void previous() { control({MediaCommand::previous}); }
  Q_INVOKABLE void seek(double seconds);
  // Brings the playing application forward, when its session can do so; otherwise nothing.
  Q_INVOKABLE void raise();
  // Asks for the guide that shows how the browser publishes its media session.
  Q_INVOKABLE void enableBrowserControl(const QString& bid);
  // The guide's completion: the browser now publishes its media.
  void browserEnabled(const QString& bid);

  bool hasNowPlaying() const { return nowPlaying_.has_value(); }
  QString source() const { return nowPlaying_ ? nowPlaying_->source : QString(); }
  QString appName() const { return nowPlaying_ ? nowPlaying_->appName : QString(); }
  QString title() const { return nowPlaying_ ? nowPlaying_->title.value_or(QString()) : QString(); }
  QString artist() const { return nowPlaying_ ? nowPlaying_->artist.value_or(QString()) : QString(); }
  bool playing() const { return nowPlaying_ && nowPlaying_->playing; }
  double position() const { return nowPlaying_ ? nowPlaying_->position.value_or(-1) : -1; }
  double positionTime() const { return positionTime_; }
  double duration() const { return nowPlaying_ ? nowPlaying_->duration.value_or(-1) : -1; }
  bool canSeek() const;
  QUrl artwork() const { return artwork_; }
  QStringList browserBlocked() const { return browserBlocked_; }
  bool offerBrowserControl() const { return nowPlaying_ && browserBlocked_.contains(nowPlaying_->source); }

 Q_SIGNALS:
  void nowPlayingChanged();
  void artworkChanged();
  void browserBlockedChanged();
  void announce(const Toast& toast, bool notify);
  // The notch should close (before the guide opens).
  void collapseRequested();
  // Open the browser-control guide for this browser; report success with browserEnabled().
  void guideRequested(const QString& bid, const QString& name);

 private:
  enum class Kind { player, browser, key };
  Kind kind(const NowPlaying& np) const;
  void setNowPlaying(const std::optional<NowPlaying>& np);
  void loadArtwork();

  QPointer<MediaSessions> sessions_;
  QPointer<AudioSystem> audio_;
  AppSettings& settings_;
  std::optional<NowPlaying> nowPlaying_;
  bool busy_ = false;
  bool readFailed_ = false;
  QSet<QString> lastAudible_;
  QStringList browserBlocked_;
  double positionTime_ = -1;
  std::optional<QUrl> artworkFor_;
  QUrl artwork_;
  QNetworkAccessManager* network_ = nullptr;
};
