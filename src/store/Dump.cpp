/*
 * Writes a plain-text report of what the app currently sees. runDump builds a model and the media
 * readers, lets the event loop run for the given wait so that answers can arrive, and then prints
 * items, alerts and hardware, diagnostics and media in that order. Most of the line builders only
 * format values passed to them, while DumpReadings::read and dumpExtraLines read the machine
 * themselves.
 */
#include "store/Dump.h"

#include "fans/FanStore.h"
#include "fans/HelperConnection.h"
#include "model/BatteryState.h"
#include "model/CalendarSource.h"
#include "platform/CameraUse.h"
#include "platform/NetInterfaces.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "platform/Temperatures.h"
#include "platform/linux/BluezDevices.h"
#include "platform/linux/mpris/MprisSessions.h"
#include "platform/linux/pulse/PulseAudioSystem.h"
#include "sensors/Devices.h"
#include "sensors/Thermals.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "smc/HwmonSmc.h"
#include "store/MediaDump.h"
#include "store/MediaStore.h"
#include "store/Model.h"
#include "watchers/GitHub.h"

#include <QEventLoop>
#include <QLocale>
#include <QTextStream>
#include <cmath>

// One summary line per item, followed by its jobs indented by two spaces; a filled dot marks a
// working job, a hollow one an idle job.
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

// A battery at 80 percent on mains reads "Battery: 80% plugged=true · Calendar authorized: false"
// when the calendar is not authorized. Without a battery the state is "none".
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
      // Cuts the fraction instead of rounding, so 99.9 shows as 99 and a limit does not look used
      // up early. Adding 0.0 turns the negative zero that trunc makes of -0.4 into a plain 0.
      // Infinite and NaN values skip this and print by name.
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

// Gathers the live readings in one place so that dumpTableTail only has to format them. The values
// fill the struct by position, so their order must match its fields. A failed device scan becomes
// an empty list and looks the same as no devices.
DumpReadings DumpReadings::read() {
  BluezDevices bluetooth;
  HwmonSmc hwmon;
  const QList<TemperatureSensor> sensors = HwmonTemperatures().read();
  return {Devices::scan(bluetooth, UsbDevices::defaultRoot()).value_or(QList<Device>{}), BatteryState::read(),
          CalendarSource().authorized(), Thermals::inRange(sensors), Fans::read(hwmon)};
}

QStringList dumpTableTail(const QList<JobAlert>& alerts, const AppSettings& settings, const DumpReadings& r,
                          const QList<ProviderLimits>& limits) {
  QStringList titles;
  // Switched-off modules stay at their place in the order and get only the mark, so the line shows
  // the complete order.
  for (ModuleID id : settings.modules())
    titles << id.title() + (settings.disabled().contains(id) ? QStringLiteral("✕") : QString());
  QStringList names;
  for (const Device& d : r.devices)
    names << d.name + (d.battery ? QStringLiteral(" (") + *d.battery + QLatin1Char(')') : QString());
  const QLocale locale;
  const auto celsius = [&](double v) -> QString { return locale.toString(v, 'f', 1) + QStringLiteral("°C"); };
  // May be empty when no reading exists; the temperature line then says "none" and no sensor lines
  // follow.
  const auto hot = Thermals::hottest(r.thermals);

  QStringList out = dumpAlertLines(alerts);
  out << QStringLiteral("Modules (order, ✕ = off): ") + titles.join(QStringLiteral(", "))
      << QStringLiteral("Devices: ") + names.join(QStringLiteral(", "))
      << dumpBatteryLine(r.battery, r.calendarAuthorized)
      << QStringLiteral("Temperature: ") +
             (hot ? QString(celsius(hot->celsius) + QLatin1Char(' ') + hot->name) : QStringLiteral("none"));
  for (const ThermalReading& t : r.thermals)
    out << QStringLiteral("  ") + t.name + QStringLiteral(": ") + celsius(t.celsius);
  for (const FanReading& f : r.fans)
    out << QStringLiteral("Fan %1: actual=%2 min=%3 max=%4 target=%5 forced=%6")
               .arg(f.index)
               .arg(f.actual)
               .arg(f.minimum)
               .arg(f.maximum)
               .arg(f.target)
               .arg(f.forced ? QStringLiteral("true") : QStringLiteral("false"));
  out << dumpLimitLines(limits);
  return out;
}

// Takes the readings at the moment of the call, so the caller must have the model's alerts and
// limits up to date by then.
QStringList dumpTailLines(Model& model) {
  return dumpTableTail(model.alerts(), model.settings(), DumpReadings::read(), model.limits());
}

QStringList dumpExtraLines(const QList<TemperatureSensor>& sensors, std::optional<qint64> freeDisk) {
  QStringList out;
  // This line appears only while a limit is known; the lines after it are always written.
  if (const auto until = GitHub::rateLimitedUntil())
    out << QStringLiteral("GitHub: rate limited until ") +
               QLocale().toString(until->toLocalTime(), QLocale::ShortFormat);
  // Indexed by the numeric value of the thermal state, so the order must follow that enum, and a
  // new state needs a name here or the index runs past the array.
  static const char* kStates[] = {"nominal", "fair", "serious", "critical"};
  out << QStringLiteral("Thermal state: ") + QLatin1String(kStates[int(Thermals::state(sensors))]);
  out << QStringLiteral("Free disk: ") +
             (freeDisk ? QString::asprintf("%.1f GB", double(*freeDisk) / 1e9) : QStringLiteral("none"));
  const auto status = SocketFanService(SocketFanService::defaultSocket()).status();
  // Any status besides the two tested here is reported as not installed.
  out << QStringLiteral("Fan helper: ") + (status == FanService::Enabled ? QStringLiteral("installed")
                                           : status == FanService::RequiresApproval
                                               ? QStringLiteral("installed, this user not in its group")
                                               : QStringLiteral("not installed"));
  return out;
}

// Needs a running Qt application for its event loop and timers. It returns 0 whatever the readings
// gave, since failed ones show up in the text.
int runDump(QTextStream& out, double waitSeconds, StoreSources sources) {
  Model model(std::move(sources));
  model.readStoredLater();  // no frame to wait for
  // Media and sound readers start now and are read once the wait is over.
  MprisSessions sessions;
  PulseAudioSystem sound;
  // Keeps pointers to the sessions and the sound system, which are declared first so that they
  // outlive it.
  MediaStore media(&sessions, &sound, model.settings());
  // Set by the first answer from either path below. It lets the media lines tell an answer of
  // nothing playing from no answer at all.
  bool mediaRead = false;
  QObject::connect(&media, &MediaStore::nowPlayingChanged, [&] { mediaRead = true; });
  sessions.read(&media, [&](const MediaSessionsRead&) {
    mediaRead = true;
    media.refreshNowPlaying();
  });
  // With a wait of zero the loop is skipped, so answers that need the event loop do not arrive
  // before the report is written.
  if (waitSeconds > 0) {
    QEventLoop loop;
    Scheduler::instance().after(waitSeconds, &loop, [&loop] { loop.quit(); });
    loop.exec();
  }
  // Ticks after the wait, so the item lines can include what arrived during it.
  model.tick();
  for (const QString& line : dumpItemLines(model)) out << line << '\n';
  // Must come before the tail lines, which print the alerts.
  model.scanRunnerLog();
  for (const QString& line : dumpTailLines(model)) out << line << '\n';
  // Diagnostics of this build beyond the report's table.
  for (const QString& line : dumpExtraLines(HwmonTemperatures().read(), Disk::freeBytes(Paths::home())))
    out << line << '\n';
  for (const QString& line : dumpMediaLines(media, mediaRead, sound.snapshot(), CameraUse::holders()))
    out << line << '\n';
  // Pushes buffered text out before returning, so the report is complete even if the caller exits
  // at once.
  out.flush();
  return 0;
}
