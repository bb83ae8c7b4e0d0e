#pragma once
#include "model/AgentAsk.h"
#include "model/BatteryState.h"
#include "model/ItemState.h"
#include "model/WatchItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// What phone sync reads of the central store and the machine, and the store operations that phone
// answers call. Implemented over the store by the layer above; tests hand in their own.
class SyncSource {
 public:
  struct LimitWindow {
    QString provider;  // display name
    QString label;
    double used = 0;  // percent
    QDateTime resets;
  };
  using Ticks = std::array<quint32, 4>;  // user, system, idle, nice

  virtual ~SyncSource() = default;
  virtual QList<ItemState> states() const = 0;
  virtual QList<WatchItem> items() const = 0;
  virtual QList<LimitWindow> limits() const = 0;  // every provider's windows, in order
  virtual QList<AgentAsk> asks() const = 0;
  virtual std::optional<BatteryState> battery() const = 0;
  virtual QList<double> temperatures() const = 0;  // degrees Celsius of every sensor
  virtual QList<int> fanSpeeds() const = 0;        // actual rpm of every fan
  virtual std::optional<Ticks> cpuTicks() const = 0;
  virtual std::optional<double> memory() const = 0;  // fraction in use
  virtual int thermalState() const = 0;              // 0 nominal … 3 critical
  virtual QString hostName() const = 0;              // empty when the system gives none
  // The watch item that stands for an agent in the watch list, or its preset.
  virtual std::optional<WatchItem> agentItem(AgentKind kind, const QList<WatchItem>& items) const = 0;

  virtual void reply(const AgentAsk& ask, const AskReply& reply) = 0;
  virtual void startTimer(int minutes) = 0;
  virtual void stopTimer() = 0;
  virtual void track(const QString& event) = 0;  // a usage event without parameters
};
