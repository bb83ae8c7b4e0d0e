#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "platform/Files.h"
#include "watchers/SystemLoad.h"

// CPU and memory load for the open notch's header meter. The counters follow every sample; the
// published value moves only while the notch is open, so its first value after opening covers the
// last second alone.
class LoadStore final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool known READ known NOTIFY loadChanged)
  Q_PROPERTY(double cpu READ cpu NOTIFY loadChanged)
  Q_PROPERTY(double memory READ memory NOTIFY loadChanged)

 public:
  explicit LoadStore(QString procRoot, QObject* parent = nullptr)
      : QObject(parent), root_(std::move(procRoot)), stat_(root_ + QStringLiteral("/stat"), 1024 * 1024) {}

  void sample(bool open);

  const std::optional<SystemLoad>& load() const { return load_; }
  bool known() const { return load_.has_value(); }
  double cpu() const { return load_ ? load_->cpu : 0; }
  double memory() const { return load_ ? load_->memory : 0; }
  // {cpu, memory} as fractions, or null before the first sample while open.
  QVariant value() const;

 Q_SIGNALS:
  void loadChanged();

 private:
  QString root_;
  KeptFile stat_;  // read every second
  std::optional<SystemLoad> load_;
  std::optional<std::vector<uint32_t>> lastCPUTicks_;
};
