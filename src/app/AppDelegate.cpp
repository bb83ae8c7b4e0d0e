#include "app/AppDelegate.h"
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "platform/FilePicker.h"
#include "platform/Launcher.h"
#include "settings/Requirement.h"
#include "sprites/Animations.h"
#include "store/AudioStore.h"
#include "store/SensorStore.h"
#include "watchers/RunningApps.h"

#include "agents/HookInstaller.h"

#include "agents/AskNotice.h"
#include "analytics/Track.h"
#include "app/Autostart.h"
#include "app/DemoChannel.h"
#include "app/GeometryDump.h"
#include "app/LinuxPermissions.h"
#include "app/MediaWiring.h"
#include "app/MemoryTrim.h"
#include "app/NotchPanel.h"
#include "app/NotchShell.h"
#include "app/PanelPointer.h"
#include "app/QmlModule.h"
#include "app/Scenarios.h"
#include "app/ShellWindows.h"
#include "app/SingleInstance.h"
#include "app/StartTrace.h"
#include "app/StatusMenu.h"
#include "app/SystemScenarios.h"
#include "app/SystemSources.h"
#include "l10n/L10n.h"
#include "model/BatteryState.h"
#include "notch/LockPanel.h"
#include "notch/NotchView.h"
#include "notch/StoreFeed.h"
#include "notch/cards/Icons.h"
#include "platform/AppLock.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Pointer.h"
#include "platform/ReadyFd.h"
#include "platform/Renderer.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/linux/DBusNotifications.h"
#include "platform/linux/SessionLock.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"
#include "store/DeviceStore.h"
#include "store/MediaStore.h"
#include "store/Model.h"
#include "store/RealSources.h"
#include "ui/badges/BadgesPane.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsViews.h"
#include "ui/settings/UpdaterLink.h"
#include "updater/Updater.h"
#include "watchers/AuthWatch.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>
#include <cstdio>

namespace {
// One QML engine for the process, gone with the application object. Making and dropping engines
// repeatedly races with the engine's loader thread in this Qt version.
QQmlEngine& appEngine() {
  static QPointer<QQmlEngine> engine;
  if (!engine) {
    engine = new QQmlEngine(QCoreApplication::instance());
    QmlModule::prepare(*engine);
  }
  return *engine;
}

// The desktop as the store sees it: running applications by desktop-file id, opening them, and
// the file picker of the shelf and the pet sprites' pose.
class AppDesktop final : public Desktop {
 public:
  // Matches against the table the store's tick reads, once it has read one.
  void followTable(const std::shared_ptr<ProcessPass>& pass) {
    apps_ = RunningApps::Reader({}, {}, passTable(pass));
  }
  QList<RunningApp> runningApps() override { return apps_.read(Clock::instance().now()); }
  bool openApp(const QString& desktopId) override { return Launcher::openApp(desktopId); }
  void pickFiles(const QString& prompt, std::function<void(QList<QUrl>)> done, bool folders) override {
    FilePicker::pick(prompt, std::move(done), folders);
  }
  void setPetPose(int pose) override { Animations::setPetPose(pose); }

 private:
  RunningApps::Reader apps_;
};

// The tick's module steps: the system stores' modules and temperatures, and the fans. Now playing
// has no reader yet. The fans may be gone first at quit.
class AppModuleSteps final : public SystemSteps {
 public:
  AppModuleSteps(SystemStores* system, FanStore* fans) : SystemSteps(system), fans_(fans) {}
  void fans(const QDateTime& now, bool force) override {
    if (fans_) fans_->updateFans(now, force);
  }
  // What plays is read once the media readers exist (they start with the panel).
  void setMedia(MediaStore* media) { media_ = media; }
  void refreshNowPlaying() override {
    if (media_) media_->refreshNowPlaying();
  }
  void clearNowPlaying() override {
    if (media_) media_->clear();
  }

 private:
  QPointer<FanStore> fans_;
  QPointer<MediaStore> media_;
};
}  // namespace

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      sync_(SyncStore::forApp()),
      model_(std::make_unique<Model>(
          [this] {
            auto desktop = std::make_shared<AppDesktop>();
            StoreSources sources = realSources({}, desktop);
            desktop->followTable(sources.processes);
            sources.sync = sync_->port();
            return sources;
          }(),
          nullptr, Model::FirstTick::afterFirstFrame)),
      systemStores_(std::make_unique<SystemStores>(
          *model_, options_.systemSources ? options_.systemSources() : liveSystemSources())),
      settings_(AppSettings::shared()) {
  Updater::Config updates;
  updates.feedProgram = options_.updateFetcher;
  updater_ = new Updater(updates, this);
  updater = updater_;
  systemStores_->plug();
  plugFans();
  moduleSteps_ = std::make_shared<AppModuleSteps>(systemStores_.get(), fans_);
  model_->setModuleSteps(moduleSteps_);
  Icons::followAccent(settings_);
  authWatch_ = new AuthWatch({}, this);
  LockPanel::Hooks hooks;
  hooks.lockScreen = [this] { return settings_.lockScreen(); };
  hooks.lockAuth = [this] { return settings_.lockAuth(); };
  hooks.closeNotch = [this] { model_->setExpanded(false); };
  hooks.startWatch = [this] { authWatch_->start(); };
  hooks.stopWatch = [this] { authWatch_->stop(); };
  hooks.announce = [this](const Toast& t, bool notify) { model_->announce(t, notify); };
  hooks.playSound = [](SoundEvent e) { Sounds::play(e); };
  hooks.log = [](const QString& line) { appLog(QStringLiteral("lock.log"), line); };
  hooks.makePanel = [this] { makeLockPanel(); };
  hooks.showPanel = [this](bool shown) { return showLockPanel(shown); };
  hooks.raisePanel = [this] {
    if (lockWindow_) lockWindow_->raise();
  };
  lock_ = new LockPanel(std::move(hooks), this);
  QPointer<LockPanel> lock(lock_);
  authWatch_->onEvent = [lock](const AuthEvent& e) {
    if (lock) lock->attempt(e);
  };

  DemoDriver::Hooks demo;
  demo.setExpanded = [this](bool v) { model_->setExpanded(v); };
  demo.announce = [this](const Toast& t, bool notify) { model_->announce(t, notify); };
  demo.asks = [this] { return model_->asks(); };
  demo.reply = [this](const AgentAsk& ask, const AskReply& r) { model_->reply(ask, r); };
  demo.simulateAuth = [this](const AuthEvent& e) { lock_->simulate(e); };
  // The plug scenarios show the machine's own charge where it has a battery.
  demo.batteryPercent = []() -> std::optional<int> {
    const auto battery = BatteryState::read();
    return battery ? std::optional<int>(battery->percent) : std::nullopt;
  };
  demo.showOnboarding = [this] { showOnboarding(); };
  demo.showSettingsTall = [this] { settingsTall(); };
  demo.other = [this](Scenario s) {
    if (media_ && media_->demo(s)) return;
    if (SystemScenarios::run(s, *model_, *systemStores_, Clock::instance().now())) return;
    appLog(QStringLiteral("app.log"), QStringLiteral("scenario %1 has nothing to act on").arg(int(s)));
  };
  driver_ = std::make_unique<DemoDriver>(std::move(demo));
}

AppDelegate::~AppDelegate() {
  // Windows and views go before the engine that made them, the store last.
  delete windows_;
  windows_ = nullptr;
  delete settingsViews_;
  settingsViews_ = nullptr;
  delete shell_;
  shell_ = nullptr;
  view_.reset();
  delete panel_;
  panel_ = nullptr;
  lockContent_.reset();
  delete lockWindow_;
  lockWindow_ = nullptr;
  model_->dragEnded = [] {};
  model_->presentingEnded = [] {};
  model_->showSettings = [] {};
  if (options_.demo) Requirement::setFanBackendProbe({});
}

void AppDelegate::createPanel() {
  engine_ = &appEngine();
  StartTrace::mark("engine");
  notch_ = model_->notchState();
  SystemStores* system = systemStores_.get();
  media_ = new MediaWiring(
      *model_, *engine_, [system] { return system->brightness(); },
      [system] { system->devices().scanDevices(); }, this);
  static_cast<AppModuleSteps*>(moduleSteps_.get())->setMedia(&media_->media());
  systemStores_->setSensorSample([a = QPointer<AudioStore>(&media_->audio())] {
    if (a) a->sampleSensors();
  });
  StartTrace::mark("media");
  panel_ = new NotchPanel();
  feed_ = new StoreFeed(*model_, this);
  island_ = new NotchView(settings_, *feed_, {}, this);
  feed_->attach(*island_);
  feed_->setMedia(&media_->media());
  feed_->setAudio(&media_->audio());
  feed_->setMachine(&systemStores_->devices(), &systemStores_->sensors(), fans_);
  feed_->setCalendar(&systemStores_->calendar());
  if (sync_) sync_->setMachine(&systemStores_->system(), &systemStores_->sensors(), fans_);
  StartTrace::mark("island view-model");
  QQmlComponent component(engine_, QmlModule::url(QStringLiteral("NotchPlaceholder.qml")));
  view_.reset(
      component.createWithInitialProperties({{QStringLiteral("state"), QVariant::fromValue(notch_)},
                                             {QStringLiteral("view"), QVariant::fromValue(island_)}}));
  if (auto* item = qobject_cast<QQuickItem*>(view_.get()))
    panel_->setContent(item);
  else
    appLog(QStringLiteral("app.log"), QStringLiteral("notch view failed: %1").arg(component.errorString()));
  StartTrace::mark("island QML");
  GeometryDump::attachIfAsked(panel_, this);
  // Under XWayland the X server's pointer freezes once it leaves the island's window.
  PointerSource* pointer = &PointerSource::system();
  if (NotchPanel::underXWayland()) pointer = panelPointer_ = new PanelPointer(panel_, this);
  shell_ = new NotchShell(*notch_, *panel_, ScreenSource::system(), *pointer);
  shell_->playSound = [](const QString& e) {
    Sounds::play(e == QLatin1String("open") ? SoundEvent::open : SoundEvent::close);
  };
  shell_->dragEnded = [this] { model_->dragEnded(); };
  // A fan slider dragged past the outline holds the panel open; its end looks at the pointer again.
  shell_->heldByDrag = [f = QPointer<FanStore>(fans_)] { return f && f->dragging(); };
  if (fans_)
    connect(fans_, &FanStore::dragEnded, shell_,
            [s = shell_] { s->localMouse(HoverController::Mouse::Moved); });
  panel_->onLocalMouse = [s = QPointer<NotchShell>(shell_)](HoverController::Mouse m) {
    if (s) s->localMouse(m);
  };
  auto applyHover = [this] {
    shell_->hover().setClickMode(settings_.expandMode() == ExpandMode::click);
    shell_->hover().setHoverDelay(settings_.hoverDelay());
  };
  applyHover();
  connect(&settings_, &AppSettings::expandModeChanged, this, applyHover);
  connect(&settings_, &AppSettings::hoverDelayChanged, this, applyHover);
}

void AppDelegate::wireStore() {
  QPointer<AppDelegate> self(this);
  connect(notch_, &NotchState::layoutNeeded, this, &AppDelegate::layout);
  auto pointerAgain = [self] {
    if (self && self->shell_) self->shell_->localMouse(HoverController::Mouse::Moved);
  };
  model_->dragEnded = pointerAgain;
  model_->presentingEnded = pointerAgain;
  model_->showSettings = [self] {
    if (self) self->showSettings();
  };
}

// The lock-screen copy of the island in a window of its own, fed like the island, with the attempt
// flashes. Made when the lock screen shows it; released when it hides (at the unlock).
void AppDelegate::makeLockPanel() {
  if (lockWindow_ || !engine_ || !options_.lockWindow) return;
  lockFeed_ = new StoreFeed(*model_, this);
  lockView_ = new NotchView(settings_, *lockFeed_, {}, this);
  lockView_->setLockScreen(true);
  lockFeed_->attach(*lockView_);
  lockFeed_->setCalendar(&systemStores_->calendar());
  lockFeed_->setMachine(&systemStores_->devices(), &systemStores_->sensors(), fans_);
  lockFeed_->setPower(&systemStores_->system());
  if (media_) {
    lockFeed_->setMedia(&media_->media());
    lockFeed_->setAudio(&media_->audio());
  }
  lockFeed_->setLock(lock_);
  lockWindow_ = new NotchPanel();
  lockWindow_->setTitle(QStringLiteral("Quillmaren lock screen"));
  QQmlComponent component(engine_, QmlModule::url(QStringLiteral("NotchPlaceholder.qml")));
  lockContent_.reset(component.createWithInitialProperties(
      {{QStringLiteral("state"), QVariant::fromValue<NotchState*>(nullptr)},
       {QStringLiteral("view"), QVariant::fromValue(lockView_)}}));
  if (auto* item = qobject_cast<QQuickItem*>(lockContent_.get()))
    lockWindow_->setContent(item);
  else
    appLog(QStringLiteral("lock.log"),
           QStringLiteral("lock panel view failed: %1").arg(component.errorString()));
}

// Shown with the notch panel's frame while locked; hidden otherwise. X11 has no layer above a
// screen locker: where the locker covers the screen the window is behind it.
std::pair<bool, QRect> AppDelegate::showLockPanel(bool shown) {
  if (shown && !lockWindow_) makeLockPanel();
  if (!lockWindow_) return {false, QRect()};
  if (shown && panel_) {
    lockWindow_->placePanel(panel_->panelFrame(), panel_->contentSize(), panel_->islandTop());
    lockWindow_->show();
    lockWindow_->raise();
    return {lockWindow_->isVisible(), lockWindow_->geometry()};
  }
  lockWindow_->hide();
  const QRect frame = lockWindow_->geometry();
  releaseLockPanel();
  return {false, frame};
}

// The hidden copy goes with its view-model and feed; the next lock makes them again.
void AppDelegate::releaseLockPanel() {
  if (!lockWindow_) return;
  connect(lockWindow_, &QObject::destroyed, this, [this] { MemoryTrim::afterRelease(engine_); });
  if (QObject* content = lockContent_.release()) content->deleteLater();
  lockWindow_->deleteLater();
  lockView_->deleteLater();
  lockFeed_->deleteLater();
  lockWindow_ = nullptr;
  lockView_ = nullptr;
  lockFeed_ = nullptr;
}

void AppDelegate::layout() {
  if (shell_) shell_->layout();
}

void AppDelegate::observeScreens() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  auto watch = [this](QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, &AppDelegate::layout);
    connect(s, &QScreen::availableGeometryChanged, this, &AppDelegate::layout);
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  connect(app, &QGuiApplication::screenAdded, this, [this, watch](QScreen* s) {
    watch(s);
    layout();
  });
  connect(app, &QGuiApplication::screenRemoved, this, &AppDelegate::layout);
  connect(app, &QGuiApplication::primaryScreenChanged, this, &AppDelegate::layout);
}

void AppDelegate::wireUpdater() {
  QPointer<Model> model(model_.get());
  updater_->pendingChanged = [model](bool pending) {
    if (model) model->setUpdatePending(pending);
  };
  updater_->start([model](const UpdateManifest& m) {
    if (model) model->announce(updateToast(m.version), false);
  });
}

Toast AppDelegate::updateToast(const QString& version) {
  Toast t;
  t.symbol = QStringLiteral("arrow.down.circle.fill");
  t.tint = QColor(QStringLiteral("#007AFF"));
  t.title = L(QStringLiteral("Có bản mới {0}"), version);
  t.action = L(QStringLiteral("Bảng điều khiển"));
  t.pane = QStringLiteral("overview");
  return t;
}

void AppDelegate::installUpdate(std::function<void(const QString& kind, const QString& text)> ended) {
  auto tell = [ended](const QString& kind, const QString& text) {
    if (ended) ended(kind, text);
  };
  QPointer<Updater> u(updater_);
  updater_->checkForUpdate([u, tell](const Updater::CheckResult& r) {
    if (!u) return tell(QStringLiteral("refused"), QStringLiteral("the application is quitting"));
    if (const auto* e = std::get_if<UpdateError>(&r)) return tell(QStringLiteral("refused"), e->text());
    if (!std::get<std::optional<UpdateManifest>>(r)) return tell(QStringLiteral("none"), QString());
    u->install([tell](std::optional<UpdateError> e) {
      if (e)
        tell(QStringLiteral("refused"), e->text());
      else
        tell(QStringLiteral("installed"), QString());
    });
  });
}

void AppDelegate::launch() {
  // What an earlier update left beside the installation, unless its swap is still running.
  Updater::removeLeftoversAtLaunch();
  createPanel();
  StartTrace::mark("panel");
  wireStore();
  wireUpdater();
  windows_ = new ShellWindows(*engine_, *notch_, this);
  windows_->islandScreen = [p = QPointer<NotchPanel>(panel_)]() -> QScreen* {
    return p ? p->screen() : nullptr;
  };
  feed_->openPane = [w = QPointer<ShellWindows>(windows_)](const QString& pane) {
    if (w) Q_EMIT w->openPane(pane);
  };

  StartTrace::mark("updater, windows");
  layout();
  StartTrace::mark("layout");
  // For measuring the start: one line on standard output once the island is first drawn.
  if (qEnvironmentVariableIsSet("QUILLMAREN_MARK_FIRST_FRAME")) {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(panel_, &QQuickWindow::frameSwapped, this, [once] {
      QObject::disconnect(*once);
      StartTrace::mark("first frame");
      std::fputs("quillmaren: first island frame\n", stdout);
      std::fflush(stdout);
    });
  }
  // What the island's first frame does not need waits for it: the store's first tick (the installed
  // agents, the process scan) and its large stored files, and the desktop services below.
  connect(panel_, &QQuickWindow::frameSwapped, this, &AppDelegate::firstFrameDrawn, Qt::SingleShotConnection);
  // Without a frame (no expose ever comes) they start a second later all the same.
  Scheduler::instance().after(1.0, this, [this] { firstFrameDrawn(); });
  afterFirstFrame([this] {
    model_->readStoredLater();
    StartTrace::mark("stored files read");
    if (sync_) sync_->hub().readStored();
    StartTrace::mark("sync records read");
  });
  panel_->show();
  StartTrace::mark("shown");

  if (!options_.executable.isEmpty()) {
    if (const auto error = Autostart::registerOnce(options_.executable, Paths::home()))
      std::fprintf(stderr, "Quillmaren: login item failed: %s\n", qPrintable(*error));
  }

  observeScreens();
  shell_->watchPointer();

  // Open and close: sound and pass-through (repeats and the first value are skipped there).
  connect(notch_, &NotchState::expandedChanged, shell_,
          [s = shell_](bool v) { s->hover().expandedChanged(v); });

  if (options_.systemServices) afterFirstFrame([this] { startSystemServices(); });

  demo_ = new DemoChannel(options_.demo, this);
  demo_->onScenario = [this](const std::optional<QString>& name) { runScenario(name); };
  if (demo_->start()) appLog(QStringLiteral("app.log"), QStringLiteral("demonstration channel listening"));

  lock_->setUp();
  if (!settings_.onboardingDone()) showOnboarding();
}

void AppDelegate::afterFirstFrame(std::function<void()> work) {
  if (framed_) return work();
  afterFrame_.push_back(std::move(work));
}

void AppDelegate::firstFrameDrawn() {
  if (std::exchange(framed_, true)) return;
  for (auto& work : std::exchange(afterFrame_, {})) work();
  StartTrace::mark("after-frame work started");
  // Where the benchmark reads the resident memory after start.
  if (StartTrace::on())
    Scheduler::instance().after(5.0, this, [] { StartTrace::mark("5 s after the first frame"); });
}

// The tray, the session lock and the ask notice.
void AppDelegate::startSystemServices() {
  {
    StatusMenu::Actions actions;
    actions.showSettings = [this] { showSettings(); };
    actions.showOnboarding = [this] { showOnboarding(); };
    actions.startTimer = [this](int minutes) { model_->startTimer(minutes); };
    actions.stopTimer = [this] {
      Track::event(QStringLiteral("timer_stop"));
      model_->setTimerEnd(std::nullopt);
    };
    actions.quit = [] { QCoreApplication::quit(); };
    status_ = new StatusMenu(TrayHost::system(), std::move(actions), this);
    // Never built inside the change notice itself.
    auto menuIcon = [this] {
      QMetaObject::invokeMethod(
          this, [this] { status_->update(settings_.menuBarIcon()); }, Qt::QueuedConnection);
    };
    menuIcon();
    connect(&settings_, &AppSettings::menuBarIconChanged, this, menuIcon);
    StartTrace::mark("tray");

    session_ = new SessionLock(this);
    connect(session_, &SessionLock::lockChanged, lock_, &LockPanel::screenLocked);
    connect(session_, &SessionLock::woke, lock_, &LockPanel::woke);
    session_->start();
    StartTrace::mark("session lock");

    askNotice_ = new AskNotice(this);
    connect(askNotice_, &AskNotice::askPosted, this, [this] { model_->refreshAsks(); });
    askNotice_->start();
  }
}

// The settings window's and the wizard's view-models (with the badge pane's two island previews)
// are made when one of those windows is first asked for, not at start.
void AppDelegate::createSettingsViews() {
  if (settingsViews_ || !windows_) return;
  permissionSystem_ = std::make_unique<LinuxPermissions>(
      options_.executable.isEmpty() ? AgentAsks::executablePath() : options_.executable);
  permissions_ = new Permissions(*permissionSystem_, this);
  permissions = permissions_;
  if (media_) {
    // The browsers' rows read the media sessions the island follows, and ask through its guide.
    permissionSystem_->setSessions(media_->sessions());
    permissions_->enableBrowser = [media = QPointer<MediaStore>(&media_->media())](const QString& bid) {
      if (media) media->enableBrowserControl(bid);
    };
  }
  agentHooks_ = new AgentHooks(this);
  storeLink_ = new StoreLink(model_.get(), this);
  agentHooks_->setStore(storeLink_);
  updaterLink_ = new UpdaterLink(*updater_, this);
  settingsViews_ = new SettingsViews(*permissions_, *agentHooks_, *storeLink_, updaterLink_,
                                     Updater::shortVersion(), this);
  settingsViews_->setFans(fans_);
  // The lock screen's preview shows what the lock screen's island would: the machine's sources too.
  if (StoreFeed* lock = settingsViews_->badges()->lockFeed()) {
    lock->setPower(&systemStores_->system());
    lock->setMachine(&systemStores_->devices(), &systemStores_->sensors(), fans_);
    lock->setCalendar(&systemStores_->calendar());
    if (media_) {
      lock->setMedia(&media_->media());
      lock->setAudio(&media_->audio());
    }
  }
  if (sync_) settingsViews_->root()->setSyncHub(&sync_->hub());
  windows_->settingsViews.insert(QStringLiteral("views"), QVariant::fromValue(settingsViews_));
  windows_->makeGuide = [this]() -> QObject* {
    auto* guide = new OnboardingView(*permissions_, *agentHooks_, storeLink_);
    guide->setFanControl(fans_ ? fans_->control() : nullptr);
    return guide;
  };
  connect(settingsViews_->root(), &SettingsRoot::showOnboarding, this, &AppDelegate::showOnboarding);
  if (!settingsPane_.isEmpty()) settingsViews_->root()->setPane(settingsPane_);
  // Once no window and no wizard uses them, they go; the next window makes them again.
  windows_->released = [self = QPointer<AppDelegate>(this)] {
    QMetaObject::invokeMethod(
        self,
        [self] {
          if (self && self->windows_ && self->windows_->idle()) self->releaseSettingsViews();
        },
        Qt::QueuedConnection);
  };
}

void AppDelegate::releaseSettingsViews() {
  if (!settingsViews_) return;
  // The window made again opens on the pane it was left on.
  settingsPane_ = settingsViews_->root()->pane();
  windows_->settingsViews.clear();
  windows_->makeGuide = {};
  windows_->released = {};
  delete settingsViews_;
  settingsViews_ = nullptr;
  delete updaterLink_;
  updaterLink_ = nullptr;
  delete agentHooks_;
  agentHooks_ = nullptr;
  delete storeLink_;
  storeLink_ = nullptr;
  delete permissions_;
  permissions_ = nullptr;
  permissionSystem_.reset();
  MemoryTrim::afterRelease(engine_);
}

void AppDelegate::reopen() {
  showSettings();
}

void AppDelegate::showSettings() {
  // A quiet check when the last attempt is at least a minute old.
  if (updater_->lastAttempt().secsTo(QDateTime::currentDateTimeUtc()) >= 60) updater_->check(false);
  Q_EMIT settingsOpening();
  createSettingsViews();
  if (windows_) windows_->showSettings();
}

void AppDelegate::showOnboarding() {
  createSettingsViews();
  if (windows_) windows_->showOnboarding();
}

void AppDelegate::settingsTall() {
  showSettings();
  QWindow* w = windows_ ? windows_->settingsWindow() : nullptr;
  if (!w || !w->screen()) return;
  const QRect visible = w->screen()->availableGeometry();
  w->setGeometry(w->x(), visible.y(), w->width(), visible.height());
}

void AppDelegate::runScenario(const std::optional<QString>& name) {
  // The settings window, the wizard and the watch list read the same channel for their own texts.
  if (name) createSettingsViews();
  if (name && settingsViews_) {
    settingsViews_->debug(*name);
    if (QWindow* wizard = windows_ ? windows_->onboardingWindow() : nullptr)
      if (auto* guide = qobject_cast<OnboardingView*>(wizard->property("guide").value<QObject*>()))
        guide->debugJump(*name);
  }
  driver_->run(name);
}

void AppDelegate::openFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.suffix().toLower() != QLatin1String("notchsounds")) continue;
    const QString pack = info.completeBaseName();
    Toast t;
    if (const auto error = settings_.importSounds(info.absoluteFilePath())) {
      t.symbol = QStringLiteral("speaker.slash.fill");
      t.tint = QColor(QStringLiteral("#FF3B30"));
      t.title = L(QStringLiteral("Không nhập được gói âm thanh"));
      t.subtitle = *error;
    } else {
      t.symbol = QStringLiteral("speaker.wave.2.fill");
      t.tint = QColor(QStringLiteral("#34C759"));
      t.title = L(QStringLiteral("Đã dùng gói âm thanh"));
      t.subtitle = pack;
      t.event = SoundEvent::taskDone;
    }
    model_->announce(t, false);
  }
}

void AppDelegate::plugFans() {
  // Hardware fans where hwmon has them; the simulated machine in the demonstration, which then
  // counts as the fan backend everywhere (the settings' fan page, the wizard).
  if (options_.demo) Requirement::setFanBackendProbe([] { return true; });
  fans_ = FanStore::makeDefault(options_.demo, this);
  QPointer<FanStore> fans(fans_);
  connect(&systemStores_->sensors(), &SensorStore::thermalsRead, fans_,
          [fans](const QList<ThermalReading>& readings) {
            if (fans) fans->thermalsRead(readings);
          });
  // Temperatures are read faster while a fan is not automatic, not merely while control is on.
  systemStores_->fanControlled = [fans] {
    return fans && fans->control() && FanChoiceCoding::needsControl(fans->control()->choices());
  };
  connect(fans_, &FanStore::announce, this, [this](const Toast& t) { model_->announce(t, false); });
  restoreFans = [fans] {
    if (fans && fans->control()) fans->control()->restoreAutomaticAndClose();
  };
}

void AppDelegate::quit() {
  if (restoreFans) restoreFans();
}

namespace AppDelegateRun {

std::optional<int> refuseWithoutX11(int argc, char** argv) {
  NotchPanel::preferX11();
  const QString why = NotchPanel::cannotRun();
  if (why.isEmpty()) return std::nullopt;
  // Never an ordinary window that the compositor places and that takes the focus: say why, once.
  QCoreApplication core(argc, argv);
  std::fprintf(stderr, "quillmaren: %s\n", qPrintable(why));
  appLog(QStringLiteral("app.log"), why);
  DBusNotifications::postNow(
      L(QStringLiteral("Quillmaren cần XWayland")),
      L(QStringLiteral("Trong phiên Wayland, đảo chỉ chạy qua XWayland. Hãy cài XWayland "
                       "(gói xwayland) rồi mở lại Quillmaren.")),
      3000);
  return 1;
}

int run(int argc, char** argv, const std::function<void()>& connected) {
  NotchPanel::preferX11();
  // The windows' controls draw from the palette the views set (light or dark, as the desktop says):
  // the Fusion style, named in resources/qtquickcontrols2.conf rather than through QQuickStyle, so
  // that the controls library loads with the first control shown, not at start.
  QGuiApplication app(argc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QGuiApplication::setApplicationName(QStringLiteral("Quillmaren"));
  QGuiApplication::setApplicationVersion(QStringLiteral(QM_VERSION));
  if (connected) connected();
  StartTrace::mark("application object");
  // Connected before any window exists, so every rebuilt view already reads the new locale.
  L10n::applyLocale();
  QObject::connect(L10nNotifier::instance(), &L10nNotifier::changed, &app, [] { L10n::applyLocale(); });

  const QStringList args = QCoreApplication::arguments();
  QStringList files;
  for (qsizetype i = 1; i < args.size(); ++i)
    if (!args[i].startsWith(QLatin1String("--"))) files << QFileInfo(args[i]).absoluteFilePath();

  StartTrace::mark("locale");
  SingleInstance instance;
  const bool owned = instance.claim();
  switch (SingleInstance::decide(SingleInstance::busUp(), owned, appIsRunning())) {
    case SingleInstance::Decision::HandOver:
      if (SingleInstance::handOver(files)) return 0;
      std::fprintf(stderr, "quillmaren: another instance runs but did not answer\n");
      return 1;
    case SingleInstance::Decision::Leave:
      std::fprintf(stderr, "quillmaren: already running\n");
      return 0;
    case SingleInstance::Decision::Run:
      break;
  }
  StartTrace::mark("single instance");
  // Held for the whole run, so that the hook sees the application.
  if (!holdAppLock())
    appLog(QStringLiteral("app.log"),
           QStringLiteral("could not take the application lock: agent hooks will not see the application"));

  // Without a GPU driver OpenGL would be drawn by a software rasteriser that costs several times the
  // memory of Qt Quick's own software renderer.
  const RendererChoice renderer = Renderer::choose(Renderer::probe());
  if (renderer.renderer == SceneRenderer::software)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  appLog(QStringLiteral("app.log"),
         QStringLiteral("renderer: %1 (%2)")
             .arg(renderer.renderer == SceneRenderer::software ? QStringLiteral("software")
                                                               : QStringLiteral("default"),
                  renderer.reason));
  StartTrace::mark("renderer");
  AppDelegate::Options options;
  options.demo = Scenarios::demoEnabled(args);
  options.executable = AgentAsks::executablePath();
  // A daily check would otherwise keep the TLS libraries resident for the rest of the day.
  options.updateFetcher = QCoreApplication::applicationFilePath();
  AppDelegate delegate(options);
  StartTrace::mark("delegate");
  instance.onShowSettings = [&delegate] { delegate.reopen(); };
  instance.onInstallUpdate = [&delegate](std::function<void(const SingleInstance::UpdateOutcome&)> answer) {
    delegate.installUpdate([answer](const QString& kind, const QString& text) { answer({kind, text}); });
  };
  instance.onOpenFiles = [&delegate](const QStringList& paths) { delegate.openFiles(paths); };
  delegate.launch();
  StartTrace::mark("launched");
  delegate.openFiles(files);
  // Descriptors asked every tick are read only once this loop saw something come on them.
  ReadyFd::setLoopRuns(true);
  const int status = QGuiApplication::exec();
  ReadyFd::setLoopRuns(false);
  delegate.quit();
  return status;
}

}  // namespace AppDelegateRun
