#include "app/LinuxPermissions.h"

#include "app/Autostart.h"
#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

void LinuxPermissions::notificationServer(QObject* context, std::function<void(bool)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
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

PermState LinuxPermissions::cameraIn(const QString& devFolder) {
  const QStringList devices =
      QDir(devFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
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
  return QFileInfo(Autostart::entryPath()).isFile();
}

void LinuxPermissions::setLoginItem(bool on) {
  const QString path = Autostart::entryPath();
  if (on) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomic(path, Autostart::entry(executable_));
  } else {
    QFile::remove(path);
  }
}

std::optional<QStringList> LinuxPermissions::panelCommand(const QString& desktop, const QString& panel,
                                                          const std::function<bool(const QString&)>& found) {
  if (panel.isEmpty()) return std::nullopt;
  const QString d = desktop.toUpper();
  if ((d.contains(QLatin1String("GNOME")) || d.contains(QLatin1String("UNITY"))) &&
      found(QStringLiteral("gnome-control-center")))
    return QStringList{QStringLiteral("gnome-control-center"), panel};
  if (d.contains(QLatin1String("KDE")) && found(QStringLiteral("systemsettings")) &&
      panel == QLatin1String("notifications"))
    return QStringList{QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")};
  return std::nullopt;
}

bool LinuxPermissions::openPanel(const QString& panel) {
  const auto command =
      panelCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), panel,
                   [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
  if (!command) return false;
  // A settings window of its own: started detached, it outlives nothing of ours.
  return QProcess::startDetached(command->first(), command->mid(1));
}
