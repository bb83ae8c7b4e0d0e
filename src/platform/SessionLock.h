#pragma once
#include <QObject>
#include <QString>

// Lock, unlock and wake of the user's session. On Linux: the screen saver's ActiveChanged on the
// session bus, logind's Lock and Unlock of this session and its PrepareForSleep on the system bus.
// Either bus may be missing; then its reports simply never come.
class SessionLock : public QObject {
  Q_OBJECT
 public:
  explicit SessionLock(QObject* parent = nullptr);
  ~SessionLock() override;

  // Subscribes to whatever of the above is reachable; true when at least one bus was.
  bool start();

  // Reports of a source, exposed so that tests drive them without a bus. Repeats of the state are
  // not passed on (the screen saver and logind often report the same lock).
  void report(bool locked);

 Q_SIGNALS:
  void lockChanged(bool locked);
  // The machine resumed from sleep; `what` names the report ("PrepareForSleep").
  void woke(const QString& what);

 private Q_SLOTS:
  void onScreenSaverActive(bool active);
  void onSessionLock();
  void onSessionUnlock();
  void onPrepareForSleep(bool sleeping);

 private:
  bool locked_ = false;
};
