#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A dotted version of one to three decimal components. Ordered by its first three components, a
// missing one counting as 0 (15 and 15.0.0 are equal in order).
struct OSVersion {
  QList<int> components;

  // "26.0.1" → 26, 0, 1. Empty pieces are skipped; nothing unless one to three decimal pieces remain.
  static std::optional<OSVersion> parse(const QString& text);
  OSVersion() = default;
  OSVersion(int major, int minor, int patch) : components{major, minor, patch} {}

  QString text() const;  // components joined with "."
  friend bool operator<(const OSVersion& a, const OSVersion& b);
};

// What a feature needs: a minimum system version and/or fan hardware. `appleSilicon` keeps its
// name from the fan code's origins; here it means "a fan backend is present".
struct Requirement {
  std::optional<OSVersion> os;
  bool appleSilicon = false;

  // "macOS {0}+" and/or "Apple silicon" (both translated), joined by " · "; empty with neither.
  QString label() const;

  struct Current {
    OSVersion os;       // the distribution's release (os-release VERSION_ID), three components
    bool appleSilicon;  // a fan backend is present
  };
  // Worked out afresh at every read; any thread.
  static Current current();

  // Fan code installs its own test of "a fan backend is present" (a simulated controller counts);
  // an empty function restores the default, which looks for a hwmon fan.
  static void setFanBackendProbe(std::function<bool()> probe);
  // True when some hwmon device under the root has a fan*_input file.
  static bool hwmonHasFan(const QString& root = QStringLiteral("/sys/class/hwmon"));
  // Three components from a kernel release text such as "6.1.0-18-amd64".
  static OSVersion versionFromRelease(const QString& release);
  // The system version of an os-release file: its VERSION_ID ("12", "24.04"). A distribution that
  // names none (a rolling release) is never too old for anything.
  static OSVersion versionFromOsRelease(const QByteArray& text);

  // Built-in self-check; the first failing check ends the process.
  static void selfTest();
  // The same checks; the description of the first failure, or nothing.
  static std::optional<QString> selfTestFailure();
};
