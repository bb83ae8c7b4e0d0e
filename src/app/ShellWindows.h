#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <functional>

class NotchState;
class QQmlEngine;

// The settings and onboarding windows: each made once and brought forward on every request.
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

  QWindow* settingsWindow() const { return settings_; }
  QWindow* onboardingWindow() const { return onboarding_; }

  // Runs on every showSettings, before the window shows (the updater's check lives there).
  std::function<void()> beforeSettings;

 Q_SIGNALS:
  // Asks the settings window to show a pane; sent one turn after the window is shown.
  void openPane(const QString& pane);

 private Q_SLOTS:
  void onOnboardingFinished(const QString& exit) { finishOnboarding(exit); }

 private:
  QWindow* create(const QString& file);
  static void bringForward(QWindow* w);

  QQmlEngine& engine_;
  NotchState& store_;
  QPointer<QWindow> settings_;
  QPointer<QWindow> onboarding_;
};
