#pragma once
#include "permissions/Permissions.h"

// The desktop's answers for the permission catalogue: the notification server on the session bus,
// video devices, the XDG autostart entry, and the desktop's own settings program.
class LinuxPermissions : public PermissionSystem {
 public:
  explicit LinuxPermissions(QString executable) : executable_(std::move(executable)) {}
  void notificationServer(QObject* context, std::function<void(bool)> done) override;
  PermState camera() override;
  bool loginItem() override;
  void setLoginItem(bool on) override;
  bool openPanel(const QString& panel) override;

  // granted when one device opens, denied when devices exist and none opens, notAsked without any.
  static PermState cameraIn(const QString& devFolder);
  // The settings program and its arguments for a panel on this desktop, or nothing.
  static std::optional<QStringList> panelCommand(const QString& desktop, const QString& panel,
                                                 const std::function<bool(const QString&)>& found);

  static constexpr int kBusTimeoutMs = 3000;

 private:
  QString executable_;
};
