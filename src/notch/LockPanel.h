#pragma once
#include "model/SoundEvent.h"
#include "model/Toast.h"
#include "platform/Scheduler.h"
#include "watchers/AuthWatch.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRect>
#include <functional>
#include <optional>

// The lock state of the session and what the notch makes of it: unlock attempts seen while locked
// flash for a moment, failures are counted and summed up in a toast after the unlock. The lock
// panel is an ordinary always-on-top window shown while locked: most X11 lockers cover it (their
// own window is on top), some leave the desktop visible and it shows there.
class LockPanel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
  Q_PROPERTY(QString flash READ flash NOTIFY flashChanged)
  Q_PROPERTY(int failedCount READ failedCount NOTIFY failedUnlocksChanged)
  Q_PROPERTY(double alpha READ alpha NOTIFY alphaChanged)
 public:
  static constexpr double kFlashSeconds = 1.8;

  struct Hooks {
    std::function<bool()> lockScreen;  // setting: show the notch while locked
    std::function<bool()> lockAuth;    // setting: watch unlock attempts
    std::function<void()> closeNotch;
    std::function<void()> startWatch;  // does nothing while the watch runs
    std::function<void()> stopWatch;
    std::function<void(const Toast&, bool notify)> announce;
    std::function<void(SoundEvent)> playSound;
    std::function<void(const QString&)> log;  // lines of "lock.log"
    // The panel's window: made once; shown or hidden with the notch panel's frame (answers whether
    // it is visible and its frame); brought above the others again.
    std::function<void()> makePanel;
    std::function<std::pair<bool, QRect>(bool shown)> showPanel;
    std::function<void()> raisePanel;
  };
  static constexpr double kRaiseEvery = 2.0;

  explicit LockPanel(Hooks hooks, QObject* parent = nullptr);
  ~LockPanel() override;

  // A lock or unlock was reported; a repeated lock (wake while locked) keeps the failures.
  void screenLocked(bool locked);
  // The machine woke (what names the signal): applies the lock again while locked.
  void woke(const QString& what);
  // An attempt reported by the unlock watch.
  void attempt(const AuthEvent& event);
  // A demonstration attempt: flash and sound only, the failures are not touched.
  void simulate(const AuthEvent& event);
  // The lock-screen setting may have been switched on: the panel is made at the next lock.
  void setUp();

  bool locked() const { return locked_; }
  bool panelExists() const { return panelExists_; }
  double alpha() const { return alpha_; }
  const QList<QDateTime>& failedUnlocks() const { return failedUnlocks_; }
  int failedCount() const { return int(failedUnlocks_.size()); }
  // The latest attempt while it flashes: "failed", "touch", "success", or empty.
  QString flash() const;
  const std::optional<std::pair<AuthEvent, QDateTime>>& authFlash() const { return authFlash_; }

  // The summary shown after an unlock that followed failed attempts; times in local time.
  static Toast unlockToast(const QList<QDateTime>& failed);

 Q_SIGNALS:
  void lockedChanged();
  void flashChanged();
  void failedUnlocksChanged();
  void alphaChanged();

 private:
  void watchUnlocks(bool locked, bool wasLocked);
  void startFlash(const AuthEvent& event);
  void log(const QString& line) const;

  Hooks hooks_;
  bool locked_ = false;
  bool panelExists_ = false;
  double alpha_ = 0;
  QList<QDateTime> failedUnlocks_;
  std::optional<std::pair<AuthEvent, QDateTime>> authFlash_;
  quint64 raiseTimer_ = 0;
};
