#pragma once
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "model/ItemState.h"
#include "platform/Background.h"
#include "sensors/Thermals.h"
#include "store/Tints.h"

class AppSettings;

// Temperatures: read on their cadence off the main thread, published, turned into a thermal state
// whose changes into serious or critical warn the user. The fan code reads the same source and
// follows thermalsRead() for its overheat latch. Main thread.
class SensorStore : public QObject {
  Q_OBJECT
  // [{name, celsius}] of the last reading, in the source's order.
  Q_PROPERTY(QVariantList thermals READ thermalsValue NOTIFY thermalsChanged)
  // The hottest reading's celsius, or null.
  Q_PROPERTY(QVariant hottest READ hottestValue NOTIFY thermalsChanged)
  // [{name, value, details}] for the fan views: other sensors, then the chip's range line.
  Q_PROPERTY(QVariantList grouped READ groupedValue NOTIFY thermalsChanged)
  // "nominal", "fair", "serious" or "critical".
  Q_PROPERTY(QString thermalState READ thermalStateName NOTIFY thermalStateChanged)

 public:
  using BusiestJob = std::function<std::optional<QString>()>;
  SensorStore(std::shared_ptr<TemperatureSource> source, AppSettings& settings, Announce announce,
              BusiestJob busiestJob, QObject* parent = nullptr);

  // Reads when due: every 30 s, every 5 s while the notch is open or a fan is not automatic, at
  // once when the notch has just opened; never two reads at a time, none once the source turned out
  // to have no temperature input.
  void updateThermals(const QDateTime& now, bool expanded, bool fanControlled);
  // The heat warning for a serious or critical state (the current state when none is given).
  void thermalChanged(std::optional<ThermalState> state = std::nullopt);
  // Applies one reading (the end of a background read).
  void apply(const QList<TemperatureSensor>& sensors);

  const QList<ThermalReading>& thermals() const { return thermals_; }
  ThermalState thermalState() const { return state_.value_or(ThermalState::nominal); }
  bool reading() const { return reader_.busy(); }
  QVariantList thermalsValue() const;
  QVariant hottestValue() const;
  QVariantList groupedValue() const;
  QString thermalStateName() const;

  // The name of the first working job ("GitLab" of "GitLab · build"), or nothing.
  static std::optional<QString> busiestJobName(const QList<ItemState>& states);

 Q_SIGNALS:
  void thermalsChanged();
  void thermalStateChanged();
  // Every applied reading with what it means for controlled fans.
  void thermalsRead(const QList<ThermalReading>& readings, Thermals::Overheat overheat);

 private:
  std::shared_ptr<TemperatureSource> source_;
  AppSettings& settings_;
  Announce announce_;
  BusiestJob busiestJob_;
  QList<ThermalReading> thermals_;
  std::optional<ThermalState> state_;
  std::optional<qint64> thermalsAt_;  // milliseconds since the epoch
  bool wasExpanded_ = false;
  bool absent_ = false;  // the machine has no temperature input
  BackgroundReader<std::optional<QList<TemperatureSensor>>> reader_;
};
