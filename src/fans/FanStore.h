#pragma once
#include "fans/FanControl.h"
#include "model/ThermalReading.h"
#include "smc/Fans.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class QMutex;
class SmcTransport;
struct Toast;

// The store's fan step: reads fans on their cadence off the main thread, keeps the shown list over
// short read failures, feeds the controller after each fresh read, and guards against heat
// (fans back to automatic at 95 °C, warned once until every sensor is below 85 °C).
// The one-second tick calls tick(now); the temperature step calls thermalsRead() with each reading.
class FanStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)
  Q_PROPERTY(bool fanPanelOpen READ fanPanelOpen WRITE setFanPanelOpen NOTIFY fanPanelOpenChanged)
  Q_PROPERTY(bool backendPresent READ backendPresent CONSTANT)
  Q_PROPERTY(FanControl* control READ control CONSTANT)

 public:
  using Reader = std::function<QList<FanReading>()>;
  static constexpr double kPanelInterval = 1.0;
  static constexpr double kInterval = 5.0;
  static constexpr double kAfterCommand = 0.6;
  static constexpr double kTrip = 95;
  static constexpr double kRearm = 85;

  // `reader` runs on the thread pool; a store without a fan backend never reads.
  FanStore(FanControl* control, Reader reader, bool backendPresent, QObject* parent = nullptr);
  // A reader over a transport; `lock` is shared with whatever else uses it (none: a lock of its own).
  static Reader transportReader(std::shared_ptr<SmcTransport> transport, std::shared_ptr<QMutex> lock = {});
  // The application's fan store: hwmon fans (or the simulated machine of the demonstration), the
  // installed helper's socket, and a controller; all owned by the returned store.
  static FanStore* makeDefault(bool simulated, QObject* parent);

  void tick(const QDateTime& now) { updateFans(now, false); }
  void updateFans(const QDateTime& now, bool force);
  // The temperature step's result: published, then checked against the heat limits.
  void thermalsRead(const QList<ThermalReading>& readings);
  void fanOverheated();
  void refreshFansAfterCommand();

  FanControl* control() const { return control_; }
  const QList<FanReading>& fans() const { return fans_; }
  const QList<ThermalReading>& thermals() const { return thermals_; }
  const QSet<int>& fanUnavailable() const { return unavailable_; }
  const QHash<int, int>& fanFailures() const { return failures_; }
  bool reading() const { return reading_; }
  bool overheatWarned() const { return overheatWarned_; }
  bool backendPresent() const { return backendPresent_; }
  bool dragging() const { return dragging_; }
  void setDragging(bool d);
  bool fanPanelOpen() const { return fanPanelOpen_; }
  void setFanPanelOpen(bool open);

 Q_SIGNALS:
  void fansChanged();
  void thermalsChanged();
  void fanUnavailableChanged();
  void draggingChanged();
  void fanPanelOpenChanged();
  // The last drag of a fan slider ended (the shell re-checks the pointer).
  void dragEnded();
  // A toast for the store's announcement (never sent to the system notifications).
  void announce(const Toast& toast);

 private:
  void applyRead(const QDateTime& started, const QList<FanReading>& read);

  FanControl* control_;
  Reader reader_;
  bool backendPresent_;
  QList<FanReading> fans_;
  QList<ThermalReading> thermals_;
  QHash<int, int> failures_;
  QSet<int> unavailable_;
  std::optional<QDateTime> fansAt_;
  std::optional<QDateTime> lastCommandAt_;
  bool reading_ = false;
  bool readRequested_ = false;
  bool overheatWarned_ = false;
  bool dragging_ = false;
  bool fanPanelOpen_ = false;
};
