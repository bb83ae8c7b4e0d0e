#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QTimer;

// Lock, unlock and wake of the user's session. On Linux, in this order of trust: logind's LockedHint
// of this session (set by GNOME, KDE and most lockers), logind's Lock and Unlock signals, and the
// desktops' screen savers' ActiveChanged (GNOME, Cinnamon, MATE, Xfce, freedesktop), plus logind's
// PrepareForSleep. Either bus may be missing; then its reports simply never come.
class SessionLock : public QObject {
  Q_OBJECT
 public:
  explicit SessionLock(QObject* parent = nullptr);
  ~SessionLock() override;

  // Subscribes to whatever of the above is reachable; true when at least one bus was.
  bool start();
  // The same on given buses (tests run logind on a private bus).
  bool start(const QDBusConnection& system, const QDBusConnection& session);

  // Reports of a source, exposed so that tests drive them without a bus. Repeats of the state are
  // not passed on (the screen saver and logind often report the same lock).
  void report(bool locked);
  bool locked() const { return locked_; }
  // The logind session followed ("" until found).
  QString sessionPath() const { return sessionPath_; }

  // How often the lock hint is read again while locked, so that a missed unlock never keeps the
  // session "locked" for good.
  static constexpr int kRecheckMs = 5000;
  // A screen locker program runs (i3lock, swaylock, …) in the given /proc.
  static bool lockerRunning(const QString& procRoot);
  void setProcRoot(const QString& root) { procRoot_ = root; }

 Q_SIGNALS:
  void lockChanged(bool locked);
  // The machine resumed from sleep; `what` names the report ("PrepareForSleep").
  void woke(const QString& what);
  // The logind session was found and is followed.
  void sessionFound(const QString& path);

 private Q_SLOTS:
  void onScreenSaverActive(bool active);
  void onSessionLock();
  void onSessionUnlock();
  void onPrepareForSleep(bool sleeping);
  void onSessionProperties(const QString& iface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  void findSession();
  void listSessions();
  void follow(const QString& path);
  void readLockedHint();

  bool locked_ = false;
  bool hintKnown_ = false;  // logind keeps LockedHint for this session: trust it over signals
  QDBusConnection system_{QString()};
  QString sessionPath_;
  QTimer* recheck_ = nullptr;
  QString procRoot_ = QStringLiteral("/proc");
};
