#pragma once
#include "platform/Notifications.h"

// org.freedesktop.Notifications on the session bus.
class DBusNotifications : public Notifications {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kIdHint = "x-quillmaren-id";

  bool available() override;
  void post(const QString& id, const QString& title, const QString& body) override;
};
