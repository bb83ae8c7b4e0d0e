#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/Toast.h"
#include "store/SyncStore.h"
#include "store/SystemStores.h"

class AgentHooks;
class AppSettings;
class LinuxPermissions;
class Permissions;
class SettingsViews;
class StoreLink;
class AskNotice;
class AuthWatch;
class DemoChannel;
class DemoDriver;
class LockPanel;
class Model;
class MediaWiring;
class ModuleSteps;
class NotchPanel;
class PanelPointer;
class NotchState;
class NotchShell;
class QQmlEngine;
class SessionLock;
class ShellWindows;
class StatusMenu;
class SystemStores;
class FanStore;
class Updater;
class UpdaterLink;

// The running desktop application: owns the central store and the long-lived services, creates the
// notch panel, wires the store's callbacks, and reacts to screens, settings, session lock, wake,
// the ask notice and (only when opted in) the demonstration channel.
class AppDelegate : public QObject {
  Q_OBJECT
 public:
  struct Options {
    bool demo = false;           // listen for demonstration scenarios
    QString executable;          // for the login item; empty: none is registered
    bool systemServices = true;  // tray, session lock, ask notice (tests turn them off)
    bool lockWindow = true;      // the lock-screen panel's window
    QString updateFetcher;       // the program that fetches the update feed apart; empty: in process
    // The device, sensor and calendar sources; unset: the machine's own (tests hand in fixtures).
    std::function<SystemStores::Sources()> systemSources;
  };

  explicit AppDelegate(Options options, QObject* parent = nullptr);
  ~AppDelegate() override;

  // The launch sequence; run once, with a GUI application object in place.
  void launch();
  // Reopening the running application.
  void reopen();
  // Files opened with the application: sound packs are imported, anything else is skipped.
  void openFiles(const QStringList& paths);
  void showSettings();
  void showOnboarding();
  // Another process asked this one to install the offered update (it quits for the swap). `ended`
  // says how it went: "installed", "none" (nothing newer) or "refused" with the reason.
  void installUpdate(std::function<void(const QString& kind, const QString& text)> ended = {});
  // Quitting: fans forced by the fan controller go back to automatic, when there is one.
  void quit();
  FanStore* fans() const { return fans_; }
  // One demonstration scenario (the channel calls this only when opted in).
  void runScenario(const std::optional<QString>& name);

  Model& model() { return *model_; }
  SyncStore* syncStore() { return sync_.get(); }
  // The media and audio stores; made with the panel.
  MediaWiring* media() { return media_; }
  LockPanel& lock() { return *lock_; }
  NotchPanel* panel() const { return panel_; }
  NotchShell* shell() const { return shell_; }
  // The island's view-model, and the lock-screen copy's (made at the first lock with the setting on).
  class NotchView* island() const {
    return island_;
  }
  class NotchView* lockIsland() const {
    return lockView_;
  }
  NotchPanel* lockWindow() const { return lockWindow_; }
  ShellWindows* windows() const { return windows_; }
  StatusMenu* statusMenu() const { return status_; }
  DemoChannel* demo() const { return demo_; }
  Updater& selfUpdater() { return *updater_; }
  // The new-version toast the updater's announcement shows.
  static Toast updateToast(const QString& version);

 Q_SIGNALS:
  // Every request to show the settings window, before it shows (also when it is open already): the
  // updater starts its unprompted check here when its last attempt is a minute old or more.
  void settingsOpening();

 public:
  // Services built elsewhere; null until they exist, and every use checks.
  QPointer<QObject> permissions;
  QPointer<QObject> updater;
  std::function<void()> restoreFans;
  SystemStores* systemStores() const {
    return systemStores_.get();
  }  // the fan controller's return to automatic, when one exists

 private:
  void plugFans();
  void layout();
  void createPanel();
  void wireStore();
  void wireUpdater();
  void observeScreens();
  void settingsTall();
  void makeLockPanel();
  std::pair<bool, QRect> showLockPanel(bool shown);
  void releaseLockPanel();

  Options options_;
  std::unique_ptr<SyncStore> sync_;  // before the store, which starts it
  std::unique_ptr<Model> model_;
  Updater* updater_ = nullptr;  // lives as long as the delegate
  UpdaterLink* updaterLink_ = nullptr;
  // Devices, sensors, battery, network and calendar beside the store (made after it, gone before).
  std::unique_ptr<SystemStores> systemStores_;
  FanStore* fans_ = nullptr;
  AppSettings& settings_;
  AuthWatch* authWatch_ = nullptr;
  LockPanel* lock_ = nullptr;
  QQmlEngine* engine_ = nullptr;  // one per process, see appEngine()
  NotchState* notch_ = nullptr;   // the store's
  NotchPanel* panel_ = nullptr;   // owned
  MediaWiring* media_ = nullptr;
  std::shared_ptr<ModuleSteps> moduleSteps_;  // the application's, see AppDelegate.cpp
  class StoreFeed* feed_ = nullptr;
  class StoreFeed* lockFeed_ = nullptr;
  class NotchView* lockView_ = nullptr;
  NotchPanel* lockWindow_ = nullptr;  // owned
  std::unique_ptr<QObject> lockContent_;
  class NotchView* island_ = nullptr;
  std::unique_ptr<QObject> view_;
  NotchShell* shell_ = nullptr;
  PanelPointer* panelPointer_ = nullptr;  // under XWayland: hover from the panel's own crossings
  ShellWindows* windows_ = nullptr;
  StatusMenu* status_ = nullptr;
  SessionLock* session_ = nullptr;
  AskNotice* askNotice_ = nullptr;
  DemoChannel* demo_ = nullptr;
  std::unique_ptr<DemoDriver> driver_;
  // The settings window's and the wizard's services, made with the first of those windows.
  std::unique_ptr<LinuxPermissions> permissionSystem_;
  Permissions* permissions_ = nullptr;
  AgentHooks* agentHooks_ = nullptr;
  StoreLink* storeLink_ = nullptr;
  SettingsViews* settingsViews_ = nullptr;
  void createSettingsViews();
  // The view-models go once no window uses them; the pane shown last is kept for the next window.
  void releaseSettingsViews();
  QString settingsPane_;
  // Work put off until the island's first frame is drawn (at once when it has been).
  void afterFirstFrame(std::function<void()> work);
  void firstFrameDrawn();
  void startSystemServices();
  bool framed_ = false;
  std::vector<std::function<void()>> afterFrame_;
};

namespace AppDelegateRun {
// In a session where the island cannot run (Wayland without XWayland, or the Wayland platform
// forced), says why on standard error, in the log and in one notification, and gives the exit
// status; nothing where it can run.
std::optional<int> refuseWithoutX11(int argc, char** argv);
// The desktop application from the process entry: single instance, application lock, the
// delegate and the event loop. Returns the exit status. `connected` runs once the application
// object has its own connection to the display.
int run(int argc, char** argv, const std::function<void()>& connected = {});
}  // namespace AppDelegateRun
