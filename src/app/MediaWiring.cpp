#include "app/MediaWiring.h"
#include "app/MemoryTrim.h"

#include "app/ShellWindows.h"

#include "app/QmlModule.h"
#include "platform/Launcher.h"
#include "platform/Scheduler.h"
#include "platform/linux/mpris/MprisSessions.h"
#include "platform/linux/pulse/PulseAudioSystem.h"
#include "sensors/NowPlaying.h"
#include "settings/AppSettings.h"
#include "store/AudioStore.h"
#include "store/MediaStore.h"
#include "store/Model.h"
#include "ui/BrowserGuide.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

MediaWiring::MediaWiring(Model& model, QQmlEngine& engine, std::function<std::optional<double>()> brightness,
                         std::function<void()> scanDevices, QObject* parent)
    : QObject(parent), model_(&model), engine_(engine) {
  sessions_ = new MprisSessions(QDBusConnection::sessionBus(), 1500, this);
  sound_ = new PulseAudioSystem(this);
  media_ = new MediaStore(sessions_, sound_, AppSettings::shared(), this);
  audio_ =
      new AudioStore(sound_, AppSettings::shared(), QStringLiteral("/proc"), QStringLiteral("/dev"), this);

  // The store's tick reads what plays through the application's module steps. The sensor sample
  // of every second is run by the system stores (between the tick and the system checks); the
  // volume follows the sound server's events, a display brightness is polled.
  audio_->startLevelTimer(std::move(brightness), AudioStore::LevelPoll::onChange);
  if (scanDevices) connect(audio_, &AudioStore::devicesRescanRequested, this, std::move(scanDevices));

  connect(media_, &MediaStore::announce, this, [this](const Toast& t, bool notify) {
    if (model_) model_->announce(t, notify);
  });
  connect(audio_, &AudioStore::announce, this, [this](const Toast& t, bool notify) {
    if (model_) model_->announce(t, notify);
  });
  // The island reads the blocked browsers from the central store.
  connect(media_, &MediaStore::browserBlockedChanged, this, [this] {
    if (model_) model_->setBrowserBlocked(media_->browserBlocked());
  });
  auto collapse = [this] {
    if (model_) model_->setExpanded(false);
  };
  connect(media_, &MediaStore::collapseRequested, this, collapse);
  connect(audio_, &AudioStore::collapseRequested, this, collapse);
  connect(audio_, &AudioStore::openAppRequested, this, [this](const QString& id) { open(id); });
  connect(media_, &MediaStore::guideRequested, this,
          [this](const QString& bid, const QString& name) { showGuide(bid, name); });
}

MediaWiring::~MediaWiring() {
  guideWindow_.reset();
}

// Brings an application forward by its desktop-file id (a start, when it does not run).
void MediaWiring::open(const QString& id) {
  Launcher::openApp(id);
}

// One guide window at a time: a new request replaces the open one.
void MediaWiring::showGuide(const QString& bid, const QString& name, bool report) {
  guideWindow_.reset();
  delete guide_;
  QPointer<MediaStore> media(media_);
  guide_ = new BrowserGuide(
      {bid, name}, sessions_,
      [media, bid, report] {
        if (media && report) media->browserEnabled(bid);
      },
      this);
  // The browser's own session raises its window; without one the browser is started.
  connect(guide_, &BrowserGuide::openRequested, this, [this](const QString& id) {
    sessions_->read(this, [this, id](MediaSessionsRead read) {
      for (const MediaSession& s : read.sessions)
        if (s.desktopEntry == id && s.canRaise)
          return sessions_->send(s.service, PlayerAction::raise, 0, this, {});
      open(id);
    });
  });
  QQmlComponent component(&engine_, QmlModule::url(QStringLiteral("BrowserGuideWindow.qml")));
  auto* window = qobject_cast<QQuickWindow*>(
      component.createWithInitialProperties({{QStringLiteral("guide"), QVariant::fromValue(guide_)}}));
  if (!window) return;
  guideWindow_.reset(window);
  // Closed (by the guide or by the person), it goes with its guide.
  connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
    if (!visible && guideWindow_.get() == window) releaseGuide();
  });
  ShellWindows::dress(window, window->screen());
  window->show();
  window->raise();
  window->requestActivate();
  guide_->start();
}

void MediaWiring::releaseGuide() {
  QQuickWindow* window = guideWindow_.release();
  connect(window, &QObject::destroyed, this, [this] { MemoryTrim::afterRelease(&engine_); });
  window->deleteLater();
  if (guide_) guide_->deleteLater();
  guide_ = nullptr;
}

bool MediaWiring::demo(Scenario s) {
  switch (s) {
    case Scenario::Call:
      audio_->setDebugSensors(SensorState{{QStringLiteral("Zoom")}, true, false});
      return true;
    case Scenario::Mic:
      audio_->setDebugSensors(SensorState{{QStringLiteral("org.gnome.SoundRecorder")}, false, false});
      return true;
    case Scenario::NoSensor:
      audio_->setDebugSensors(std::nullopt);
      return true;
    case Scenario::Guide:
      if (const auto b = MediaSources::browser(QStringLiteral("google-chrome")))
        showGuide(b->bid, b->name, false);
      return true;
    default:
      return false;
  }
}
