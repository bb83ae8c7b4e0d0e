#pragma once
#include "smc/SmcTransport.h"

#include <QHash>
#include <QString>
#include <QVector>

// Fan keys answered from a hwmon tree (/sys/class/hwmon by default; tests pass a fixture folder).
// Fans are numbered across devices in name order, fanN_input in number order. Per fan:
//   Ac ← fanN_input; Mx ← fanN_max;
//   Mn ← fanN_min when above 0, else a floor of 30 % of the maximum so a fan is never stopped;
//   Tg ← fanN_target when present, else the pwmN duty (0–255) scaled onto 0 … maximum;
// A fan with no fanN_max but a pwmN duty (thinkpad_acpi, nct6775) has no known rpm range: it is
// given a nominal maximum, so its minimum, maximum and target stand for duty (pwm / 255 of the
// nominal maximum) while Ac stays the measured rpm, and its floor is half duty. A fan with neither
// is not listed.
//   Md ← pwmN_enable: 1 is manual; automatic restores the enable value seen first (2 when it was 1).
// hwmonN numbers change when devices come and go, so a fan's identity is its device's real path
// (the `device` link, else the hwmon folder's own) and its channel number.
// The controller's test key has no counterpart here: it reads as absent.
class HwmonSmc : public SmcTransport {
 public:
  explicit HwmonSmc(QString root = QStringLiteral("/sys/class/hwmon"));
  std::optional<SmcValue> readKey(const QByteArray& key) override;
  bool writeKey(const QByteArray& key, const QByteArray& bytes) override;
  QList<double> temperatures() override;
  QString fanIdentity(int index) override;

  static constexpr double kFloor = 0.3;
  // Fans without a known range: the nominal maximum their duty is shown against, and their floor.
  static constexpr int kNominalMax = 4000;
  static constexpr double kDutyFloor = 0.5;
  // A whole number from a small regular file; nothing for anything else.
  static std::optional<qint64> readNumber(const QString& path);
  static bool writeNumber(const QString& path, qint64 value);

 private:
  struct Fan {
    QString dir;
    int n;
    QString identity;
    QString file(const char* stem, const char* suffix) const;
  };
  void scan();
  const Fan* fanFor(const QByteArray& key, QByteArray* suffix) const;
  // The fan's range in rpm; `nominal` when it stands for duty (no fanN_max, a pwmN instead).
  struct Range {
    int minimum = 0;
    int maximum = 0;
    bool nominal = false;
  };
  std::optional<Range> range(const Fan& f) const;

  QString root_;
  QVector<Fan> fans_;
  QHash<QString, qint64> startEnable_;  // fan identity → pwmN_enable value seen first
};
