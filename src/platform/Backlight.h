#pragma once
#include <QString>
#include <optional>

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
