#pragma once
#include "permissions/Permissions.h"

#include <QDBusConnection>
#include <QPointer>

class MediaSessions;

// The desktop's answers for the permission catalogue: the notification server on the session bus, calendar
// folders, video devices, media players and browsers with their media sessions, the XDG autostart entry, and
// the desktop's settings program.
class LinuxPermissions : public PermissionSystem {
 public:
  explicit LinuxPermissions(QString executable, QDBusConnection bus = QDBusConnection::sessionBus())
      : executable_(std::move(executable)), bus_(std::move(bus)) {}
  // The media sessions the application already follows; without them no browser publishes one.
  void setSessions(MediaSessions* sessions);

  void notificationServer(QObject* context, std::function<void(bool)> done) override;
  CalendarAccess calendar() override;
  PermState camera() override;
  bool targetInstalled(const QString& target) override;
  bool launchTarget(const QString& target) override;
  void automation(const QString& target, QObject* context, std::function<void(PermState)> done) override;
  QList<Browser> browsers() override;
  void mediaEntries(QObject* context, std::function<void(std::optional<QStringList>)> done) override;
  bool loginItem() override;
  void setLoginItem(bool on) override;
  bool openPanel(const QString& panel) override;
  bool showFolder(const QString& path) override;

  // The state of the calendar places: readable folders or calendar files, present ones, or none.
  static CalendarAccess calendarIn(const QStringList& places);
  // granted when one device opens, denied when devices exist and none opens, notAsked without any.
  static PermState cameraIn(const QString& devFolder);
  // The settings program and its arguments for a panel on this desktop, or nothing.
  static std::optional<QStringList> panelCommand(const QString& desktop, const QString& panel,
                                                 const std::function<bool(const QString&)>& found);

  // An automation target here: the desktop-file ids of its builds and the player names its media
  // sessions take on the bus ("org.mpris.MediaPlayer2.<name>[.instanceN]"). Several browsers share
  // one name; theirs is told apart by the session's desktop entry.
  struct Target {
    QString id;
    QStringList desktopIds;
    QStringList playerNames;
    bool sharedName = false;
  };
  // Every target of the catalogue; those without a Linux build have no desktop ids.
  static const QList<Target>& targets();
  // Whether the media session at this bus name, naming this desktop entry, is the target's.
  static bool isTargets(const Target& target, const QString& service, const QString& desktopEntry);

  static constexpr int kBusTimeoutMs = 3000;

 private:
  std::optional<QString> installedEntry(const QString& target) const;

  QString executable_;
  QDBusConnection bus_;
  QPointer<MediaSessions> sessions_;
};
