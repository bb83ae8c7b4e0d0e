/*
 * Answers whether the session is locked and how long the user has been idle, through one shared
 * object. SessionLock, started at construction, supplies the lock state; idle time comes from the
 * X screen saver extension over a connection opened at first need and then kept.
 */
#include "platform/Presence.h"

#include "platform/linux/SessionLock.h"

#include <QGuiApplication>

// Last: Xlib defines macros (Bool, None, Status, …) that collide with names in Qt's headers.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
// clang-format on

namespace {
class SystemPresence final : public Presence {
 public:
  SystemPresence() { lock_.start(); }
  ~SystemPresence() override {
    if (display_) XCloseDisplay(display_);
  }
  bool screenLocked() const override { return lock_.locked(); }
  std::optional<double> idleSeconds() const override {
    // Under Wayland, an X server would see only the input that reaches X clients.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    if (!display_) display_ = XOpenDisplay(nullptr);
    if (!display_) return std::nullopt;
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display_, &event, &error)) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<double> out;
    // The server counts in milliseconds: 1500 becomes 1.5.
    if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info)) out = double(info->idle) / 1000.0;
    XFree(info);
    return out;
  }

 private:
  SessionLock lock_;
  mutable Display* display_ = nullptr;
};
}  // namespace

Presence& Presence::system() {
  static SystemPresence presence;
  return presence;
}
