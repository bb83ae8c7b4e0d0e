/*
 * Gathers the state of many stores into the view's one input structure and passes the view's
 * actions on to the model, a store or the desktop. Store signals lead to copy(), directly or
 * through nameMicApps(), and copy() rewrites the inputs as a whole instead of patching the part
 * that changed. The stores, the model and the view are held by QPointer, so one that is missing or
 * destroyed reads as null: its inputs go blank and its actions do nothing. Stores may be set
 * before or after attach(), since copy() returns early until there is a view.
 */
#include "notch/StoreFeed.h"

#include "analytics/Track.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "notch/LockPanel.h"
#include "notch/NotchView.h"
#include "platform/Launcher.h"
#include "platform/PhoneShare.h"
#include "platform/Workspace.h"
#include "store/AudioStore.h"
#include "store/CalendarStore.h"
#include "store/DeviceStore.h"
#include "store/MediaStore.h"
#include "store/Model.h"
#include "store/NotchState.h"
#include "store/SensorStore.h"
#include "store/ShelfStore.h"
#include "store/SystemStore.h"

#include <QColor>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

StoreFeed::StoreFeed(Model& model, QObject* parent) : QObject(parent), model_(&model) {}

// Call this once, on the main thread: every call adds its connections without dropping earlier
// ones.
void StoreFeed::attach(NotchView& view) {
  view_ = &view;
  Model* m = model_;
  // The loop works because these signals share one type, a Model member without arguments; a
  // signal with a parameter needs its own connect.
  for (auto signal :
       {&Model::itemsChanged, &Model::statesChanged, &Model::asksChanged, &Model::toastChanged,
        &Model::alertsChanged, &Model::limitsChanged, &Model::mirrorOnChanged, &Model::updatePendingChanged,
        &Model::browserBlockedChanged, &Model::loadChanged, &Model::dismissedEventsChanged})
    connect(m, signal, this, &StoreFeed::copy);
  // The timer and the shelf are read through the model in copy(), but their changes are announced
  // by the shelf store, so that is where to listen.
  for (auto signal :
       {&ShelfStore::timerEndChanged, &ShelfStore::timerTotalChanged, &ShelfStore::shelfChanged})
    connect(m->shelfStore(), signal, this, &StoreFeed::copy);
  // Closing the island puts the mirror away.
  connect(L10nNotifier::instance(), &L10nNotifier::changed, this, &StoreFeed::nameMicApps);
  // Goes through this class's own setMirrorOn and not the model's, so that the audio store also
  // learns that the mirror is off.
  connect(m->notchState(), &NotchState::expandedChanged, this, [this](bool open) {
    if (!open) setMirrorOn(false);
  });
  // fans_ is null here if setMachine has not run yet; setMachine hands the store over again, so
  // either order works.
  view.system()->setFanStore(fans_);
  copy();
  // Which system monitor is installed is read from the application folders, off the main thread.
  QPointer<StoreFeed> self(this);
  // The worker only carries the guarded pointer along. It is tested back on the main thread, where
  // this object lives and dies, so it cannot vanish between the test and the use.
  QThreadPool::globalInstance()->start([self] {
    const std::optional<QString> monitor = Launcher::systemMonitor();
    // The application object is the context because it gives the main thread without touching this
    // object, which may be gone by then.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, monitor] {
      if (!self) return;
      self->systemMonitor_ = monitor;
      self->copy();
    });
  });
}

// Safe to repeat at any time, as it reads current values and keeps no record of what changed.
// Optional inputs are reset before they are filled, otherwise a value whose source has ended would
// stay on show.
void StoreFeed::copy() {
  if (!model_ || !view_) return;
  const Model& m = *model_;
  IslandInputs& in = view_->edit();
  in.items = m.items();
  in.states = m.states();
  in.asks = m.asks();
  in.askErrors = m.askStore()->errors();
  in.toast = m.toast();
  in.alerts = m.alerts();
  in.limits = m.limits();
  in.timerEnd = m.timerEnd();
  in.timerTotal = m.timerTotal();
  in.shelf = m.shelf();
  in.mirrorOn = m.mirrorOn();
  in.updatePending = m.updatePending();
  in.browserBlocked = m.browserBlocked();
  in.systemMonitor = systemMonitor_;
  // Only the flash itself is cleared: authFlashAt keeps its last time and means something only
  // while authFlash is set.
  in.authFlash.reset();
  if (lock_ && lock_->authFlash()) {
    in.authFlash = lock_->authFlash()->first;
    in.authFlashAt = lock_->authFlash()->second;
  }
  in.events = calendar_ ? calendar_->visibleEvents() : QList<CalEvent>();
  in.load.reset();
  if (m.load()) in.load = qMakePair(m.load()->cpu, m.load()->memory);
  in.nowPlaying.reset();
  if (media_ && media_->hasNowPlaying()) {
    PlayingNow np;
    np.title = media_->title();
    np.artist = media_->artist();
    np.source = media_->source();
    np.appName = media_->appName();
    np.playing = media_->playing();
    np.position = media_->position();  // -1: unknown
    // A negative duration becomes 0, so -1 is passed on as 0, whereas position keeps its -1 as a
    // marker.
    np.duration = std::max(0.0, media_->duration());
    np.canSeek = media_->canSeek();
    if (!media_->artwork().isEmpty()) np.artwork = media_->artwork();
    in.nowPlaying = np;
  }
  // Reset outside the audio_ test, so that losing the audio store also clears the level, the call
  // and the sensors.
  in.level.reset();
  in.call.reset();
  in.sensors = {};
  if (audio_) {
    if (audio_->hasLevel()) {
      LevelInput level;
      level.kind = audio_->levelIsVolume() ? LevelInput::Kind::volume : LevelInput::Kind::brightness;
      level.value = audio_->levelValue();
      level.muted = audio_->levelMuted();
      in.level = level;
    }
    if (audio_->hasCall())
      in.call = CallInput{audio_->callApp(), audio_->callMuted(), audio_->callVideo(), audio_->callSince(),
                          audio_->callName()};
    // Uses the names cached by nameMicApps(); asking the store here would repeat the lookup on
    // every copy.
    in.sensors = SensorInput{micNames_, audio_->camera(), audio_->micMuted()};
  }
  in.battery = system_ ? system_->battery() : std::nullopt;
  in.deviceList = devices_ ? devices_->devices() : QList<Device>();
  in.devices = !in.deviceList.isEmpty();
  // The machine block starts from defaults, and the sensor and fan stores each fill their own
  // part, so one can be absent without hiding the other.
  in.machine = {};
  if (sensors_) {
    in.machine.thermals = sensors_->thermals();
    in.machine.thermalState = sensors_->thermalState();
  }
  if (fans_) {
    in.machine.fans = fans_->fans();
    in.machine.fanUnavailable = fans_->fanUnavailable();
    in.machine.fanBackend = fans_->backendPresent();
  }
}

// Only asks the model. The mirror is put away later, by the expandedChanged handler set up in
// attach().
void StoreFeed::setExpanded(bool open) {
  if (model_) model_->setExpanded(open);
}
void StoreFeed::reply(const AgentAsk& ask, const AskReply& reply) {
  if (model_) model_->reply(ask, reply);
}
void StoreFeed::showNextToast() {
  if (model_) model_->showNextToast();
}
// The window is asked for first and the pane chosen after it; an empty pane name leaves the choice
// of pane alone.
void StoreFeed::showSettings(const QString& pane) {
  if (!model_) return;
  model_->showSettings();
  if (!pane.isEmpty() && openPane) openPane(pane);
}
void StoreFeed::dismissAlert(const JobAlert& alert) {
  if (model_) model_->dismiss(alert);
}
void StoreFeed::openItem(const WatchItem& item) {
  if (model_) model_->open(item);
}
void StoreFeed::startTimer(int minutes) {
  if (model_) model_->startTimer(minutes);
}
void StoreFeed::extendTimer(int minutes) {
  if (model_) model_->extendTimer(minutes);
}
void StoreFeed::stopTimer() {
  if (!model_) return;
  Track::event(QStringLiteral("timer_stop"));
  model_->setTimerEnd(std::nullopt);
}
// Turning on and off take different model calls: openMirror() to show it, setMirrorOn(false) to
// hide it.
void StoreFeed::setMirrorOn(bool on) {
  if (model_) on ? model_->openMirror() : model_->setMirrorOn(false);
  if (audio_) audio_->setMirrorOn(on);  // the mirror's own camera use is not reported
}
void StoreFeed::pickShelfFiles(bool folders) {
  if (model_) model_->pickShelfFiles(folders);
}
void StoreFeed::quit() {
  QCoreApplication::quit();
}
void StoreFeed::openLink(const QUrl& url) {
  Workspace::system().openLink(url);
}
void StoreFeed::reveal(const QUrl& file) {
  Workspace::system().reveal(file);
}
void StoreFeed::revealAll(const QList<QUrl>& files) {
  Workspace::system().revealAll(files);
}
void StoreFeed::openEvent(const CalEvent& event) {
  // An event without an id of its own opens the calendar application instead.
  if (const auto url = event.calendarURL())
    Workspace::system().openCalendar(*url);
  else
    Workspace::system().openCalendarApp();
  // Both branches end here, so the island closes whichever way the calendar was opened.
  setExpanded(false);
}
void StoreFeed::receiveDrop(const QList<QUrl>& urls) {
  if (model_) model_->receiveDrop(urls);
}
void StoreFeed::setShelf(const QList<QUrl>& urls) {
  if (model_) model_->setShelf(urls);
}
void StoreFeed::dismissEvent(const QString& eventId) {
  if (model_) model_->dismiss(eventId);
}

// The old store is disconnected first, so it can no longer trigger copies, and passing the same
// store twice does not double its connections. Null is allowed and clears the card through the
// final copy().
void StoreFeed::setMedia(MediaStore* media) {
  if (media_) media_->disconnect(this);
  media_ = media;
  if (media_) {
    connect(media_, &MediaStore::nowPlayingChanged, this, &StoreFeed::copy);
    connect(media_, &MediaStore::artworkChanged, this, &StoreFeed::copy);
  }
  copy();
}

void StoreFeed::setCalendar(CalendarStore* calendar) {
  if (calendar_) calendar_->disconnect(this);
  calendar_ = calendar;
  if (calendar_) connect(calendar_, &CalendarStore::eventsChanged, this, &StoreFeed::copy);
  copy();
}

void StoreFeed::setPower(SystemStore* system) {
  if (system_) system_->disconnect(this);
  system_ = system;
  if (system_) connect(system_, &SystemStore::batteryChanged, this, &StoreFeed::copy);
  copy();
}

void StoreFeed::setLock(LockPanel* lock) {
  if (lock_) lock_->disconnect(this);
  lock_ = lock;
  if (lock_) connect(lock_, &LockPanel::flashChanged, this, &StoreFeed::copy);
  copy();
}

// Commands are matched by exact text, and an unknown one is ignored.
void StoreFeed::media(const QString& command) {
  if (!media_) return;
  if (command == u"toggle")
    media_->toggle();
  else if (command == u"next")
    media_->next();
  else if (command == u"previous")
    media_->previous();
  else if (command == u"raise")
    media_->raise();
  else if (command == u"enableControl")
    media_->enableBrowserControl(media_->source());
}

void StoreFeed::setAudio(AudioStore* audio) {
  if (audio_) audio_->disconnect(this);
  audio_ = audio;
  if (audio_) {
    for (auto signal : {&AudioStore::levelChanged, &AudioStore::callChanged})
      connect(audio_, signal, this, &StoreFeed::copy);
    // Goes to nameMicApps and not to copy, because the cached names must be renewed before the
    // inputs are filled; that method then copies by itself.
    connect(audio_, &AudioStore::sensorsChanged, this, &StoreFeed::nameMicApps);
  }
  nameMicApps();
}

// Names are looked up in the desktop entries when who records changes or the language does, not on
// every copy.
void StoreFeed::nameMicApps() {
  // Without an audio store the list is emptied, so names from a former store do not linger.
  micNames_ = audio_ ? audio_->micAppNames() : QStringList();
  copy();
}

void StoreFeed::seek(double seconds) {
  if (media_) media_->seek(seconds);
}

void StoreFeed::openFile(const QUrl& file) {
  Workspace::system().openFile(file);
}

void StoreFeed::setDragging(bool on) {
  if (model_) model_->notchState()->setDragging(on);
}

void StoreFeed::setPresenting(bool on) {
  if (!model_) return;
  // Read before the write below, since the hook must run only on the step from true to false.
  // Repeated calls with false do not fire it again.
  const bool was = model_->notchState()->presenting();
  model_->notchState()->setPresenting(on);
  if (was && !on && model_->presentingEnded) model_->presentingEnded();
}

void StoreFeed::toggleMute() {
  if (audio_) audio_->toggleMute();
}

void StoreFeed::openCallApp() {
  if (audio_) audio_->openCallApp();
}

void StoreFeed::openSystemMonitor() {
  // Empty until the background lookup has answered, and also when it found no monitor; both cases
  // do nothing.
  if (systemMonitor_) Launcher::openApp(*systemMonitor_);
}

// Only an entry that resolves to an installed id is started, and by that id, not by its path.
// Anything else is shown in the file manager.
void StoreFeed::launchEntry(const QUrl& entry) {
  if (const auto id = Launcher::installedEntryId(entry.toLocalFile()))
    Launcher::openApp(*id);
  else
    reveal(entry);
}

void StoreFeed::shareFiles(const QList<QUrl>& files) {
  // Without a phone link nothing would happen at all: say why, and how to get one.
  QPointer<StoreFeed> self(this);
  // The callback may outlive this object or its model, so both are checked before the toast is
  // announced.
  PhoneShare::send(files, [self] {
    if (!self || !self->model_) return;
    Toast t;
    t.symbol = QStringLiteral("exclamationmark.triangle.fill");
    t.tint = QColor(QStringLiteral("#FF9F0A"));
    t.title = L(QStringLiteral("Không có điện thoại nào sẵn sàng"));
    t.subtitle = L(QStringLiteral("Ghép điện thoại qua KDE Connect hoặc GSConnect để gửi file."));
    self->model_->announce(t, false);
  });
}

void StoreFeed::setMachine(DeviceStore* devices, SensorStore* sensors, FanStore* fans) {
  // The three types differ, so they are cast to QObject for one loop. All are released before any
  // is replaced, and each argument may be null.
  for (QObject* old :
       {static_cast<QObject*>(devices_), static_cast<QObject*>(sensors_), static_cast<QObject*>(fans_)})
    if (old) old->disconnect(this);
  devices_ = devices;
  sensors_ = sensors;
  fans_ = fans;
  if (devices_) connect(devices_, &DeviceStore::devicesChanged, this, &StoreFeed::copy);
  if (sensors_)
    for (auto signal : {&SensorStore::thermalsChanged, &SensorStore::thermalStateChanged})
      connect(sensors_, signal, this, &StoreFeed::copy);
  if (fans_)
    for (auto signal : {&FanStore::fansChanged, &FanStore::fanUnavailableChanged})
      connect(fans_, signal, this, &StoreFeed::copy);
  // The view's system part holds the fan store too, so it must be given the new one, or null,
  // together with this class.
  if (view_) view_->system()->setFanStore(fans_);
  copy();
}
