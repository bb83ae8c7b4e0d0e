#pragma once
#include <QString>

// The desktop's notification service. The system backend is the freedesktop notification service
// on the session bus; tests install their own.
class Notifications {
 public:
  virtual ~Notifications() = default;
  // Whether notifications can be shown at all (the service is running or can be started).
  virtual bool available() = 0;
  // Shows one notification without waiting for the outcome and without a sound. `id` is the
  // caller's own identity of the notification.
  virtual void post(const QString& id, const QString& title, const QString& body) = 0;

  static Notifications& system();
  // Installs a replacement (not owned); nullptr restores the system backend.
  static void setSystem(Notifications* backend);
};
