#include "store/Dump.h"

#include "model/BatteryState.h"
#include "model/CalendarSource.h"
#include "platform/CameraUse.h"
#include "platform/Scheduler.h"
#include "platform/linux/mpris/MprisSessions.h"
#include "platform/linux/pulse/PulseAudioSystem.h"
#include "settings/AppSettings.h"
#include "store/MediaDump.h"
#include "store/MediaStore.h"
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

QStringList dumpTailLines(Model& model) {
  // Devices, temperatures and fans join the report as their readers land.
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
      << dumpLimitLines(model.limits());
  return out;
}

int runDump(QTextStream& out, double waitSeconds) {
  Model model;
  // Media and sound readers start now and are read once the wait is over.
  MprisSessions sessions;
  PulseAudioSystem sound;
  MediaStore media(&sessions, &sound, model.settings());
  bool mediaRead = false;
  QObject::connect(&media, &MediaStore::nowPlayingChanged, [&] { mediaRead = true; });
  sessions.read(&media, [&](const MediaSessionsRead&) {
    mediaRead = true;
    media.refreshNowPlaying();
  });
  if (waitSeconds > 0) {
    QEventLoop loop;
    Scheduler::instance().after(waitSeconds, &loop, [&loop] { loop.quit(); });
    loop.exec();
  }
  model.tick();
  for (const QString& line : dumpItemLines(model)) out << line << '\n';
  model.scanRunnerLog();
  for (const QString& line : dumpTailLines(model)) out << line << '\n';
  for (const QString& line : dumpMediaLines(media, mediaRead, sound.snapshot(), CameraUse::holders()))
    out << line << '\n';
  out.flush();
  return 0;
}
