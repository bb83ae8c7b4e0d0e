#pragma once
#include <QStringList>
#include <optional>

#include "agents/Limits.h"
#include "model/BatteryState.h"
#include "model/ThermalReading.h"
#include "platform/Temperatures.h"
#include "sensors/Devices.h"
#include "smc/Fans.h"
#include "store/Sources.h"
#include "watchers/GitLabRunner.h"

class AppSettings;
class Model;
class QTextStream;

// The diagnostic report of a store: the lines whose readers exist, in report order.
QStringList dumpItemLines(const Model& model);
// "ALERT job <id> <name> — <project> · <reason> → <url or ->", one per alert.
QStringList dumpAlertLines(const QList<JobAlert>& alerts);
// What the report reads afresh from the system after the store's wait.
struct DumpReadings {
  QList<Device> devices;  // Bluetooth, then USB
  std::optional<BatteryState> battery;
  bool calendarAuthorized = false;
  QList<ThermalReading> thermals;
  QList<FanReading> fans;
  static DumpReadings read();
};
// "Battery: 80% plugged=true · Calendar authorized: false", or "none" without a battery.
QString dumpBatteryLine(const std::optional<BatteryState>& battery, bool calendarAuthorized);
// "Limit Codex: 5h 2% (reset <short date and time>), 7d 18% (reset …)", one per provider.
QStringList dumpLimitLines(const QList<ProviderLimits>& limits);
// The report's lines after the items, in order: alerts, modules, devices, battery, the hottest
// temperature, one line per sensor, one per fan, one per provider's limits.
QStringList dumpTableTail(const QList<JobAlert>& alerts, const AppSettings& settings,
                          const DumpReadings& readings, const QList<ProviderLimits>& limits);
// The same from the store and fresh readings.
QStringList dumpTailLines(Model& model);
// This build's own diagnostics printed after the report: GitHub's rate limit, the thermal state,
// free disk and the fan helper's state.
QStringList dumpExtraLines(const QList<TemperatureSensor>& sensors, std::optional<qint64> freeDisk);
// Builds a store from the given sources, lets the event loop run `waitSeconds`, ticks once more and
// prints the report.
int runDump(QTextStream& out, double waitSeconds, StoreSources sources);
