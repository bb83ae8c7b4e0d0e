/*
 * Tracks whether the user's session is locked by merging D-Bus signals with logind's LockedHint
 * property. start() subscribes to the screen savers and to logind, then looks up the session
 * asynchronously: findSession() asks for it directly, listSessions() is the fallback, and follow()
 * subscribes to the session found. Lock reports from these sources end in report(), which holds
 * the state and emits lockChanged() only when it changes. While a followed session is locked, a
 * timer keeps calling readLockedHint(), so that a lost unlock signal is made up for.
 */
#include "platform/linux/SessionLock.h"

#include <unistd.h>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QSet>
#include <QTimer>

#include "platform/Files.h"

namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kCallTimeoutMs = 2000;

// GNOME's screen saver never emits the freedesktop signal; each desktop has its own name.
const char* const kScreenSavers[] = {"org.gnome.ScreenSaver", "org.cinnamon.ScreenSaver",
                                     "org.mate.ScreenSaver", "org.xfce.ScreenSaver",
                                     "org.freedesktop.ScreenSaver"};
}  // namespace

// Looks through the numeric folders of procRoot, one per process, and compares the program name in
// each stat file with the known lockers. Processes that end during the walk merely give no stat
// and are passed over.
bool SessionLock::lockerRunning(const QString& procRoot) {
  static const QSet<QString> lockers = {"i3lock",  "swaylock",     "xsecurelock",  "slock",
                                        "xlock",   "xscreensaver", "light-locker", "betterlockscreen",
                                        "gtklock", "hyprlock"};
  const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool number = false;
    pid.toUInt(&number);
    if (!number) continue;
    // The name stands in brackets in stat (comm is not in every fixture tree).
    const auto stat = readRegularFile(procRoot + "/" + pid + "/stat", 4096);
    if (!stat) continue;
    // The last closing bracket is taken because a program name may itself contain brackets. In
    // "1234 (i3lock) S" open is 5 and close is 12, so the 6 characters from index 6 are the name.
    const qsizetype open = stat->indexOf('('), close = stat->lastIndexOf(')');
    if (open >= 0 && close > open &&
        lockers.contains(QString::fromUtf8(stat->mid(open + 1, close - open - 1))))
      return true;
  }
  return false;
}

SessionLock::SessionLock(QObject* parent) : QObject(parent) {
  recheck_ = new QTimer(this);
  recheck_->setInterval(kRecheckMs);
  connect(recheck_, &QTimer::timeout, this, &SessionLock::readLockedHint);
}
SessionLock::~SessionLock() = default;

void SessionLock::report(bool locked) {
  // Done before the check for repeats, so a repeated lock report restarts the wait although no
  // signal goes out. Without a session path there is no hint to ask for; a lock reported that
  // early gets its timer from the reply to the read that follow() makes.
  if (locked && !sessionPath_.isEmpty())
    recheck_->start();
  else
    recheck_->stop();
  if (locked == locked_) return;
  locked_ = locked;
  Q_EMIT lockChanged(locked);
}

void SessionLock::onScreenSaverActive(bool active) {
  report(active);
}
void SessionLock::onSessionLock() {
  report(true);
}
void SessionLock::onSessionUnlock() {
  report(false);
}
void SessionLock::onPrepareForSleep(bool sleeping) {
  // logind sends true before the machine sleeps and false after it has resumed; only the second is
  // a wake.
  if (!sleeping) Q_EMIT woke(QStringLiteral("PrepareForSleep"));
}

void SessionLock::onSessionProperties(const QString& iface, const QVariantMap& changed,
                                      const QStringList& invalidated) {
  // PropertiesChanged is sent for whichever interface of the object changed, so others are dropped
  // here.
  if (iface != kSession) return;
  if (changed.contains(QStringLiteral("LockedHint"))) {
    hintKnown_ = true;
    report(changed.value(QStringLiteral("LockedHint")).toBool());
  } else if (invalidated.contains(QStringLiteral("LockedHint"))) {
    // An invalidated property is announced by name without its new value, which therefore has to
    // be fetched.
    readLockedHint();
  }
}

bool SessionLock::start() {
  return start(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
}

bool SessionLock::start(const QDBusConnection& system, const QDBusConnection& session) {
  bool any = false;
  if (session.isConnected()) {
    QDBusConnection bus = session;
    // Any sender and path: desktops publish their screen saver at differing paths.
    for (const char* iface : kScreenSavers)
      any |= bus.connect(QString(), QString(), QString::fromLatin1(iface), QStringLiteral("ActiveChanged"),
                         this, SLOT(onScreenSaverActive(bool)));
  }
  // Kept because the session lookup and each later hint read go through this connection.
  system_ = system;
  if (system_.isConnected()) {
    any |= system_.connect(kLogin1, kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this,
                           SLOT(onPrepareForSleep(bool)));
    // Only sends the question: the session path is still empty when start() returns, and
    // sessionFound() tells when it is set.
    findSession();
  }
  return any;
}

// This session: by XDG_SESSION_ID, else by our process, else the user's own session in the list
// (programs started by the session manager may belong to no session of their own).
void SessionLock::findSession() {
  const QString id = qEnvironmentVariable("XDG_SESSION_ID");
  QDBusMessage call =
      id.isEmpty()
          ? QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kManager, QStringLiteral("GetSessionByPID"))
          : QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kManager, QStringLiteral("GetSession"));
  if (id.isEmpty())
    call << quint32(::getpid());
  else
    call << id;
  // The watcher is a child of this object, and the lambda is tied to it too, so a reply arriving
  // after destruction calls nothing.
  auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QDBusObjectPath> reply = *w;
    // An error also covers a timeout and an absent logind, not just an unknown session.
    if (reply.isError())
      listSessions();
    else
      follow(reply.value().path());
  });
}

void SessionLock::listSessions() {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kManager, QStringLiteral("ListSessions"));
  auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage reply = w->reply();
    // With no list there is no session to follow, and lock reports are left to the screen savers.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // a(susso): id, uid, user name, seat, path. A session on a seat is the graphical one.
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    QString best;
    bool bestOnSeat = false;
    arg.beginArray();
    while (!arg.atEnd()) {
      QString sid, name, seat;
      quint32 uid = 0;
      QDBusObjectPath path;
      arg.beginStructure();
      // Fields must be read in the order of the signature, and all five even when the entry is
      // then skipped.
      arg >> sid >> uid >> name >> seat >> path;
      arg.endStructure();
      if (uid != ::getuid()) continue;
      const bool onSeat = !seat.isEmpty();
      // The first session of this user is taken, and replaced only by the first one on a seat.
      // With seats "", "seat0", "seat1" the second entry wins.
      if (best.isEmpty() || (onSeat && !bestOnSeat)) {
        best = path.path();
        bestOnSeat = onSeat;
      }
    }
    arg.endArray();
    if (!best.isEmpty()) follow(best);
  });
}

void SessionLock::follow(const QString& path) {
  // Set first, since readLockedHint() returns at once on an empty path. The hint is read last,
  // after the subscriptions, so that a change in between arrives as a signal instead of being
  // missed.
  sessionPath_ = path;
  system_.connect(kLogin1, path, kSession, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
  system_.connect(kLogin1, path, kSession, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
  system_.connect(kLogin1, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onSessionProperties(QString, QVariantMap, QStringList)));
  Q_EMIT sessionFound(path);
  readLockedHint();
}

void SessionLock::readLockedHint() {
  if (sessionPath_.isEmpty()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kLogin1, sessionPath_, kProperties, QStringLiteral("Get"));
  call << kSession << QStringLiteral("LockedHint");
  auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QDBusVariant> reply = *w;
    if (reply.isError()) {
      // A failed read says nothing about the lock, so the state stays and the question is repeated
      // later.
      if (locked_) recheck_->start();
      return;
    }
    const bool hint = reply.value().variant().toBool();
    // Only a true hint proves that logind keeps it; false may just mean that nobody sets it. Say a
    // signal reported a lock and i3lock runs: the hint reads false, hintKnown_ stays false, and
    // the session remains locked until a recheck no longer finds the process.
    if (hint) hintKnown_ = true;
    // Where logind keeps the hint for this session, it decides (a missed Unlock included). Where it
    // does not (xss-lock with i3lock or swaylock), a lock that a signal reported lasts while a
    // screen locker runs.
    if (hint || hintKnown_)
      report(hint);
    else if (locked_ && !lockerRunning(procRoot_))
      report(false);
    else if (locked_)
      recheck_->start();
  });
}
