#pragma once
#include <QStringList>
#include <optional>

#include "agents/Limits.h"
#include "model/BatteryState.h"
#include "platform/Temperatures.h"
#include "sensors/Devices.h"
#include "watchers/GitLabRunner.h"

class Model;
class QTextStream;

// The diagnostic report of a store: the lines whose readers exist, in report order.
QStringList dumpItemLines(const Model& model);
// "ALERT job <id> <name> — <project> · <reason> → <url or ->", one per alert.
QStringList dumpAlertLines(const QList<JobAlert>& alerts);
// The alert lines, then the modules and battery lines.
QStringList dumpTailLines(Model& model);
// "Battery: 80% plugged=true · Calendar authorized: false", or "none" without a battery.
QString dumpBatteryLine(const std::optional<BatteryState>& battery, bool calendarAuthorized);
// "Limit Codex: 5h 2% (reset <short date and time>), 7d 18% (reset …)", one per provider.
QStringList dumpLimitLines(const QList<ProviderLimits>& limits);
// "Fan Left: 2100 rpm (1200–6000, target 2100) automatic" per fan and the helper's state, or
// "Fans: none (no fan backend)".
QStringList dumpFanLines();
// "Devices: <name (battery)>, …" ("none", or "scan failed"), "Temperature: <hottest> (<name>) · state
// <thermal state>" or "none", "Sensors: <name t°C>, …" or "none", "Free disk: <GB>" or "none".
QStringList dumpDeviceSensorLines(const std::optional<QList<Device>>& devices,
                                  const QList<TemperatureSensor>& sensors, std::optional<qint64> freeDisk);
// Builds a store, lets the event loop run `waitSeconds`, ticks once more and prints the report.
int runDump(QTextStream& out, double waitSeconds);
