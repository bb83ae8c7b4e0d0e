#include "store/Dump.h"

#include "fans/FanStore.h"
#include "fans/HelperConnection.h"
#include "model/BatteryState.h"
#include "model/CalendarSource.h"
#include "platform/NetInterfaces.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "platform/Temperatures.h"
#include "platform/linux/BluezDevices.h"
#include "sensors/Devices.h"
#include "sensors/Thermals.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "smc/HwmonSmc.h"
#include "store/Model.h"
#include "watchers/GitHub.h"

#include <QEventLoop>
#include <QLocale>
#include <QTextStream>
#include <cmath>

QStringList dumpItemLines(const Model& model) {
  QStringList out;
  for (const ItemState& state : model.states()) {
    out << state.item.name + QStringLiteral(": ") + QString::number(state.jobs.size()) +
               QStringLiteral(" tác vụ, ") + QString::number(state.working()) + QStringLiteral(" đang chạy");
    for (const Job& job : state.jobs)
      out << QStringLiteral("  ") + (job.working ? QStringLiteral("●") : QStringLiteral("○")) +
                 QLatin1Char(' ') + job.title + QStringLiteral(" — ") + job.detail;
  }
  return out;
}

QString dumpBatteryLine(const std::optional<BatteryState>& battery, bool calendarAuthorized) {
  const QString state = battery ? QString::number(battery->percent) + QStringLiteral("% plugged=") +
                                      (battery->plugged ? QStringLiteral("true") : QStringLiteral("false"))
                                : QStringLiteral("none");
  return QStringLiteral("Battery: ") + state + QStringLiteral(" · Calendar authorized: ") +
         (calendarAuthorized ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList dumpLimitLines(const QList<ProviderLimits>& limits) {
  QStringList out;
  const QLocale locale = QLocale::system();
  for (const ProviderLimits& p : limits) {
    QStringList windows;
    for (const LimitWindow& w : p.windows) {
      const QString used =
          std::isfinite(w.used) ? QString::number(std::trunc(w.used) + 0.0, 'f', 0) : QString::number(w.used);
      windows << w.label + QLatin1Char(' ') + used + QStringLiteral("% (reset ") +
                     locale.toString(w.resets.toLocalTime(), QLocale::ShortFormat) + QLatin1Char(')');
    }
    out << QStringLiteral("Limit ") + p.name + QStringLiteral(": ") + windows.join(QStringLiteral(", "));
  }
  return out;
}

QStringList dumpAlertLines(const QList<JobAlert>& alerts) {
  QStringList out;
  for (const JobAlert& a : alerts)
    out << QStringLiteral("ALERT job ") + a.id + QLatin1Char(' ') + a.name + QStringLiteral(" — ") +
               a.project + QStringLiteral(" · ") + a.reason + QStringLiteral(" → ") +
               (a.url ? a.url->toString() : QStringLiteral("-"));
  return out;
}

QStringList dumpFanLines() {
  HwmonSmc hwmon;
  const auto status = SocketFanService(SocketFanService::defaultSocket()).status();
  const QString helper = status == FanService::Enabled ? QStringLiteral("installed")
                         : status == FanService::RequiresApproval
                             ? QStringLiteral("installed, this user not in its group")
                             : QStringLiteral("not installed");
  return FanStore::dumpLines(Fans::read(hwmon), Requirement::current().appleSilicon, helper);
}

QStringList dumpTailLines(Model& model) {
  QStringList titles;
  const AppSettings& settings = model.settings();
  for (ModuleID id : settings.modules())
    titles << id.title() + (settings.disabled().contains(id) ? QStringLiteral("✕") : QString());
  QStringList out = dumpAlertLines(model.alerts());
  if (const auto until = GitHub::rateLimitedUntil())
    out << QStringLiteral("GitHub: rate limited until ") +
               QLocale().toString(until->toLocalTime(), QLocale::ShortFormat);
  out << QStringLiteral("Modules (order, ✕ = off): ") + titles.join(QStringLiteral(", "))
      << dumpBatteryLine(BatteryState::read(), CalendarSource().authorized())
      << dumpLimitLines(model.limits()) << dumpFanLines();
  return out;
}

QStringList dumpDeviceSensorLines(const std::optional<QList<Device>>& devices,
                                  const QList<TemperatureSensor>& sensors, std::optional<qint64> freeDisk) {
  QStringList names;
  for (const Device& d : devices.value_or(QList<Device>{}))
    names << d.name + (d.battery ? QStringLiteral(" (") + *d.battery + QLatin1Char(')') : QString());
  const QString deviceText = !devices          ? QStringLiteral("scan failed")
                             : names.isEmpty() ? QStringLiteral("none")
                                               : names.join(QStringLiteral(", "));
  const QList<ThermalReading> readings = Thermals::inRange(sensors);
  const auto hot = Thermals::hottest(readings);
  QStringList all;
  for (const ThermalReading& r : readings)
    all << r.name + QLatin1Char(' ') + QString::asprintf("%.1f°C", r.celsius);
  static const char* kStates[] = {"nominal", "fair", "serious", "critical"};
  return {
      QStringLiteral("Devices: ") + deviceText,
      QStringLiteral("Temperature: ") +
          (hot ? QString::asprintf("%.1f°C", hot->celsius) + QStringLiteral(" (") + hot->name +
                     QStringLiteral(") · state ") + QLatin1String(kStates[int(Thermals::state(sensors))])
               : QStringLiteral("none")),
      QStringLiteral("Sensors: ") + (all.isEmpty() ? QStringLiteral("none") : all.join(QStringLiteral(", "))),
      QStringLiteral("Free disk: ") +
          (freeDisk ? QString::asprintf("%.1f GB", double(*freeDisk) / 1e9) : QStringLiteral("none"))};
}

int runDump(QTextStream& out, double waitSeconds) {
  Model model;
  if (waitSeconds > 0) {
    QEventLoop loop;
    Scheduler::instance().after(waitSeconds, &loop, [&loop] { loop.quit(); });
    loop.exec();
  }
  model.tick();
  for (const QString& line : dumpItemLines(model)) out << line << '\n';
  model.scanRunnerLog();
  for (const QString& line : dumpTailLines(model)) out << line << '\n';
  BluezDevices bluetooth;
  for (const QString& line :
       dumpDeviceSensorLines(Devices::scan(bluetooth, UsbDevices::defaultRoot()), HwmonTemperatures().read(),
                             Disk::freeBytes(Paths::home())))
    out << line << '\n';
  out.flush();
  return 0;
}
