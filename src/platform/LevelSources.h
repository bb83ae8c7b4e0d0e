#pragma once
#include <QString>
#include <optional>

// The default output's volume and mute. The audio code provides the real one.
struct VolumeReading {
  QString device;  // the default output device; a change of device is no level change
  double value = 0;
  bool muted = false;
  bool operator==(const VolumeReading&) const = default;
};

class VolumeSource {
 public:
  virtual ~VolumeSource() = default;
  // Nothing without a default output or when its volume cannot be read.
  virtual std::optional<VolumeReading> volume() = 0;
};

// The display's brightness, 0 to 1. Called about seven times a second on the main thread, so it
// reads two small files and nothing else.
class BrightnessSource {
 public:
  virtual ~BrightnessSource() = default;
  virtual std::optional<double> brightness() = 0;
};

// The first backlight under /sys/class/backlight (root injectable), preferring firmware, then
// platform, then raw interfaces, as the kernel documents.
class SysfsBacklight : public BrightnessSource {
 public:
  explicit SysfsBacklight(QString root = QStringLiteral("/sys/class/backlight"));
  std::optional<double> brightness() override;
  // The chosen device folder, empty when there is none.
  const QString& device() const { return device_; }

 private:
  QString root_;
  QString device_;
  bool chosen_ = false;
};
