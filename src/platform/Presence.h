#pragma once
#include <optional>

// Whether the user is at the machine: the session's lock state and the seconds since the last input.
class Presence {
 public:
  virtual ~Presence() = default;
  virtual bool screenLocked() const = 0;
  // Nothing when the idle time cannot be read (no X server).
  virtual std::optional<double> idleSeconds() const = 0;

  // Away when locked, else after 120 s without input.
  bool away() const {
    if (screenLocked()) return true;
    const auto idle = idleSeconds();
    return idle && *idle >= 120.0;
  }

  // The session's own: lock reports from the screen saver and logind, idle time from the X server.
  static Presence& system();
};
