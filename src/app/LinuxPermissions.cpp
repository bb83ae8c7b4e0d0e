/*
 * Reports what the desktop lets the application do (calendar files, notifications, player control,
 * camera, login item) and opens the places where some of it is changed. Files and cameras are
 * judged by opening and closing them, notifications and players by asynchronous D-Bus calls that
 * end in a `done` callback. That callback can also run before the method returns, for instance
 * when the bus is not connected, so callers must be ready for both. Player, install and launch
 * checks share the targets() table. mediaEntries() needs setSessions() to have been called first.
 */
#include "app/LinuxPermissions.h"

#include "app/Autostart.h"
#include "l10n/L10n.h"
#include "platform/DesktopEntries.h"
#include "platform/Files.h"
#include "platform/Launcher.h"
#include "platform/MediaSessions.h"
#include "platform/Workspace.h"
#include "platform/linux/LocalCalendarFiles.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace {
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kMprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");

// Opens the path the way reading it would: a folder for listing, a file for reading. Anything
// else (a link to nothing, a device, a pipe) cannot hold calendars.
bool readablePlace(const QString& path) {
  const QFileInfo info(path);
  // O_NONBLOCK keeps the open from waiting should the path have become a pipe since QFileInfo
  // looked; O_DIRECTORY makes it fail should a folder have been replaced by something else.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (info.isDir())
    flags |= O_DIRECTORY;
  else if (!info.isFile())
    return false;
  const int fd = ::open(QFile::encodeName(path).constData(), flags);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Calls `done` with the best answer once every player has answered or timed out.
struct Answers {
  // Must hold the number of calls before the first answer arrives: each answer takes one off, and
  // the one that reaches 0 reports.
  int waiting = 0;
  PermState best = PermState::needsApp;
  std::function<void(PermState)> done;
  void arrive(PermState s) {
    // Granted beats denied and denied beats needsApp, in whatever order they arrive: denied,
    // granted, needsApp ends as granted.
    if (s == PermState::granted || (s == PermState::denied && best != PermState::granted)) best = s;
    if (--waiting == 0 && done) std::exchange(done, nullptr)(best);
  }
};
}  // namespace

void LinuxPermissions::setSessions(MediaSessions* sessions) {
  sessions_ = sessions;
}

// Asks the bus daemon whether the notification name has an owner, which starts no service; an
// error or a timeout counts as no server. Watcher and handler are both tied to `context`, so
// `done` does not run once that object is destroyed.
void LinuxPermissions::notificationServer(QObject* context, std::function<void(bool)> done) {
  QDBusConnection bus = bus_;
  if (!bus.isConnected()) {
    done(false);
    return;
  }
  QDBusMessage m = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  m << QStringLiteral("org.freedesktop.Notifications");
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, kBusTimeoutMs), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [done = std::move(done)](QDBusPendingCallWatcher* w) {
                     QDBusPendingReply<bool> reply = *w;
                     w->deleteLater();
                     done(!reply.isError() && reply.value());
                   });
}

CalendarAccess LinuxPermissions::calendarIn(const QStringList& places) {
  CalendarAccess out;
  for (const QString& p : places) {
    const QFileInfo info(p);
    // A link whose target is gone fails exists() but is still a link; it is kept, so that it
    // counts as denied rather than absent.
    if (!info.exists() && !info.isSymLink()) continue;
    if (readablePlace(p)) {
      // The folder is the first readable place, replacing an unreadable one noted earlier.
      // Unreadable, readable, readable gives granted, the second place and a count of 2.
      if (out.state != PermState::granted) out.folder = p;
      out.state = PermState::granted;
      ++out.readable;
    } else if (out.state == PermState::notAsked) {
      out.state = PermState::denied;
      out.folder = p;
    }
  }
  return out;
}

CalendarAccess LinuxPermissions::calendar() {
  return calendarIn(LocalCalendarFiles::places());
}

bool LinuxPermissions::showFolder(const QString& path) {
  return Workspace::system().reveal(QUrl::fromLocalFile(path));
}

// Each row holds the id, the desktop entry ids in order of preference, the MPRIS player names, and
// whether other applications use the same player name. A row with empty lists is never found
// installed, and automation() answers needsApp for it.
const QList<LinuxPermissions::Target>& LinuxPermissions::targets() {
  const QStringList chromium{QStringLiteral("chromium")};
  static const QList<Target> list{
      {QStringLiteral("com.spotify.client"),
       {QStringLiteral("spotify"), QStringLiteral("com.spotify.Client")},
       {QStringLiteral("spotify")},
       false},
      {QStringLiteral("com.apple.Music"), {}, {}, false},
      {QStringLiteral("com.google.Chrome"),
       {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
       chromium,
       true},
      {QStringLiteral("com.apple.Safari"), {}, {}, false},
      {QStringLiteral("com.microsoft.edgemac"),
       {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.Edge")},
       chromium,
       true},
      {QStringLiteral("com.brave.Browser"),
       {QStringLiteral("brave-browser"), QStringLiteral("com.brave.Browser")},
       chromium,
       true},
      {QStringLiteral("company.thebrowser.Browser"), {}, {}, false},
  };
  return list;
}

// "org.mpris.MediaPlayer2.chromium.instance42" is a session of a player named "chromium".
static bool namedFor(const LinuxPermissions::Target& target, const QString& service) {
  if (!service.startsWith(kMprisPrefix)) return false;
  const QString rest = service.mid(kMprisPrefix.size());
  // The dot is part of the match, so that a longer player name that merely begins with "chromium"
  // is not taken for it.
  return std::any_of(target.playerNames.begin(), target.playerNames.end(),
                     [&](const QString& n) { return rest == n || rest.startsWith(n + u'.'); });
}

// The bus name alone cannot tell the three "chromium" rows apart, so the player's desktop entry
// decides when it gives one: "google-chrome.desktop" is cut to "google-chrome" and fits only the
// Chrome row. Without an entry, an unshared name such as "spotify" is accepted and a shared one is
// refused.
bool LinuxPermissions::isTargets(const Target& target, const QString& service, const QString& desktopEntry) {
  if (!namedFor(target, service)) return false;
  QString entry = desktopEntry;
  if (entry.endsWith(QLatin1String(".desktop"))) entry.chop(8);
  if (!entry.isEmpty()) return target.desktopIds.contains(entry);
  return !target.sharedName;
}

// The first id with a desktop entry wins, so "spotify" is preferred to "com.spotify.Client" when
// both are present.
std::optional<QString> LinuxPermissions::installedEntry(const QString& target) const {
  for (const Target& t : targets())
    if (t.id == target)
      for (const QString& id : t.desktopIds)
        if (DesktopEntries::find(id)) return id;
  return std::nullopt;
}

bool LinuxPermissions::targetInstalled(const QString& target) {
  return installedEntry(target).has_value();
}

bool LinuxPermissions::launchTarget(const QString& target) {
  const auto entry = installedEntry(target);
  return entry && Launcher::openApp(*entry);
}

// Works in two rounds: ListNames finds the target's running sessions, then each is asked for its
// DesktopEntry property. One session that answers and proves to be the target's gives granted;
// failing that, one that refuses access gives denied; anything else is needsApp.
void LinuxPermissions::automation(const QString& target, QObject* context,
                                  std::function<void(PermState)> done) {
  const auto t =
      std::find_if(targets().begin(), targets().end(), [&](const Target& x) { return x.id == target; });
  if (t == targets().end() || t->playerNames.isEmpty() || !bus_.isConnected()) {
    done(PermState::needsApp);
    return;
  }
  QDBusMessage list = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(list, kBusTimeoutMs), context);
  // The handler runs after this method has returned, so it keeps its own copies of the bus and the
  // target; it is mutable so that `done` can be moved on.
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, context,
      [bus = bus_, target = *t, context, done = std::move(done)](QDBusPendingCallWatcher* w) mutable {
        QDBusPendingReply<QStringList> names = *w;
        w->deleteLater();
        QStringList players;
        // A failed ListNames leaves the list empty, and so ends as needsApp too.
        if (!names.isError())
          for (const QString& n : names.value())
            if (namedFor(target, n)) players << n;
        // Not running: its state shows only while it runs.
        if (players.isEmpty()) {
          done(PermState::needsApp);
          return;
        }
        // Asking the player itself: an answer in time is a player that takes commands from us.
        auto answers = std::make_shared<Answers>();
        // Every reply handler shares this object, which keeps it alive until the last reply. The
        // timeout on each call makes a silent player count down as well.
        answers->waiting = int(players.size());
        answers->done = std::move(done);
        for (const QString& service : std::as_const(players)) {
          QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                          kProperties, QStringLiteral("Get"));
          m << QStringLiteral("org.mpris.MediaPlayer2") << QStringLiteral("DesktopEntry");
          // A player that quit after ListNames must not be started again just by being asked.
          m.setAutoStartService(false);
          auto* call = new QDBusPendingCallWatcher(bus.asyncCall(m, kBusTimeoutMs), context);
          QObject::connect(call, &QDBusPendingCallWatcher::finished, context,
                           [answers, target, service](QDBusPendingCallWatcher* c) {
                             QDBusPendingReply<QDBusVariant> reply = *c;
                             c->deleteLater();
                             // An answer alone is not enough: a running Brave also matches
                             // "chromium", but its desktop entry makes it needsApp when the target
                             // is Chrome.
                             if (!reply.isError())
                               answers->arrive(isTargets(target, service, reply.value().variant().toString())
                                                   ? PermState::granted
                                                   : PermState::needsApp);
                             else
                               answers->arrive(reply.error().type() == QDBusError::AccessDenied
                                                   ? PermState::denied
                                                   : PermState::needsApp);
                           });
        }
      });
}

QList<Browser> LinuxPermissions::browsers() {
  return MediaSources::installed();
}

// nullopt means the sessions could not be read, while an empty list means the read worked and
// found none. There is one entry per session, so the same application can appear twice.
void LinuxPermissions::mediaEntries(QObject* context, std::function<void(std::optional<QStringList>)> done) {
  if (!sessions_) {
    done(std::nullopt);
    return;
  }
  sessions_->read(context, [done = std::move(done)](const MediaSessionsRead& read) {
    if (read.failed) return done(std::nullopt);
    QStringList entries;
    for (const MediaSession& s : read.sessions) entries << s.desktopEntry;
    done(entries);
  });
}

PermState LinuxPermissions::cameraIn(const QString& devFolder) {
  // QDir::System is what lists device nodes; QDir::Files alone would leave them out.
  const QStringList devices =
      QDir(devFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
  // No device at all is notAsked; denied is kept for devices that exist when none of them opens.
  if (devices.isEmpty()) return PermState::notAsked;
  for (const QString& d : devices) {
    // Non-blocking and closed at once: only whether this user may open it.
    const int fd =
        ::open(QFile::encodeName(devFolder + u'/' + d).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return PermState::granted;
    }
  }
  return PermState::denied;
}

PermState LinuxPermissions::camera() {
  return cameraIn(QStringLiteral("/dev"));
}

bool LinuxPermissions::loginItem() {
  return Autostart::registered();
}

// Writes the entry whenever asked, without the installed-prefix and once-only conditions of
// registerOnce(). Turning it off deletes the file, after which loginItem() answers false.
void LinuxPermissions::setLoginItem(bool on) {
  const QString path = Autostart::entryPath();
  if (on) {
    // The autostart folder may not exist yet, and the entry cannot be written without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomic(path, Autostart::entry(executable_));
  } else {
    QFile::remove(path);
  }
}

// The desktop is matched by substring, since XDG_CURRENT_DESKTOP can be a list: "ubuntu:GNOME"
// with "notifications" gives gnome-control-center notifications. `found` is passed in, so the
// choice does not depend on the programs of this machine.
std::optional<QStringList> LinuxPermissions::panelCommand(const QString& desktop, const QString& panel,
                                                          const std::function<bool(const QString&)>& found) {
  if (panel.isEmpty()) return std::nullopt;
  const QString d = desktop.toUpper();
  if ((d.contains(QLatin1String("GNOME")) || d.contains(QLatin1String("UNITY"))) &&
      found(QStringLiteral("gnome-control-center")))
    return QStringList{QStringLiteral("gnome-control-center"), panel};
  // Here only "notifications" has a counterpart; another panel name gives nullopt under KDE.
  if (d.contains(QLatin1String("KDE")) && found(QStringLiteral("systemsettings")) &&
      panel == QLatin1String("notifications"))
    return QStringList{QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")};
  return std::nullopt;
}

// True means that the settings program was started, not that it showed the panel.
bool LinuxPermissions::openPanel(const QString& panel) {
  const auto command =
      panelCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), panel,
                   [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
  if (!command) return false;
  // A settings window of its own: started detached, it outlives nothing of ours.
  return QProcess::startDetached(command->first(), command->mid(1));
}
