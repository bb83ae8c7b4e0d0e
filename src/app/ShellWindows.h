#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWindow>
#include <functional>
#include <optional>

class NotchState;
class QQmlEngine;
class QScreen;

// The settings and onboarding windows: each made when first asked for and brought forward on every
// request. A window left closed for kReleaseAfter seconds is released with its QML and made again
// when next asked for (the wizard keeps its view-model, so it comes back on the same page).
// Their panes come from the settings subsystem and fill each window's content slot.
class ShellWindows : public QObject {
  Q_OBJECT
 public:
  ShellWindows(QQmlEngine& engine, NotchState& store, QObject* parent = nullptr);
  ~ShellWindows() override;

  void showSettings();
  void showOnboarding();
  // The wizard was left: "close", "phone" (settings on the phone pane) or "notch" (open the notch).
  void finishOnboarding(const QString& exit);

  static constexpr double kReleaseAfter = 60;

  QWindow* settingsWindow() const { return settings_; }
  QWindow* onboardingWindow() const { return onboarding_; }

  // Runs on every showSettings, before the window shows (the updater's check lives there).
  std::function<void()> beforeSettings;
  // The settings window's view-models, handed to it when it is made.
  QVariantMap settingsViews;
  // A fresh wizard view-model for each wizard window (the window takes it over).
  std::function<QObject*()> makeGuide;
  // The screen that shows the island: new windows open in its middle.
  std::function<QScreen*()> islandScreen;
  // Runs after a window was released (its QML is gone).
  std::function<void()> released;
  // No window and no wizard view-model exists: what only they use may go too.
  bool idle() const { return !settings_ && !onboarding_ && !guide_; }

  // Gives a new window of ours the application's picture and centres it on `screen`, so that it
  // opens there even when no window manager places it.
  static void dress(QWindow* w, QScreen* screen);

 Q_SIGNALS:
  // Asks the settings window to show a pane; sent one turn after the window is shown.
  void openPane(const QString& pane);

 private Q_SLOTS:
  void onOnboardingFinished(const QString& exit) { finishOnboarding(exit); }
  // The wizard's fan switch: the settings window on its fan pane.
  void onGuidePane(const QString& pane);

 private:
  QWindow* create(const QString& file, const QVariantMap& properties);
  static void bringForward(QWindow* w);
  // Releases `w` once it has stayed hidden for kReleaseAfter seconds.
  void releaseWhenHidden(QPointer<QWindow>& slot);
  void releasedWindow();

  QQmlEngine& engine_;
  NotchState& store_;
  QPointer<QWindow> settings_;
  QPointer<QWindow> onboarding_;
  QPointer<QObject> guide_;
};
