#pragma once
#include "platform/Notifications.h"

#include <QString>
#include <memory>
#include <optional>

// org.freedesktop.Notifications on the session bus.
class DBusNotifications : public Notifications {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kIdHint = "x-quillmaren-id";

  bool available() override;
  void post(const QString& id, const QString& title, const QString& body) override;

  // One notification sent at once, waiting up to `timeoutMs` for the server: for a process about to
  // end. false: no server answered.
  static bool postNow(const QString& title, const QString& body, int timeoutMs);

  // The body as sent: escaped for a server that reads markup.
  static QString bodyText(const QString& body, bool markup);

 private:
  // The server's "body-markup" capability, once known; shared with a pending question.
  std::shared_ptr<std::optional<bool>> markup_ = std::make_shared<std::optional<bool>>();
};
