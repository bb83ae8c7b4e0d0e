/*
 * Polls the temperature source in the background and turns each result into published values and,
 * when the machine gets too hot, a toast. updateThermals() decides whether a read is due; the
 * result comes back to apply(), which stores it, emits the signals and calls thermalChanged() when
 * the state moves. The property getters rebuild their values from the stored readings on each
 * call. A source that reports no input sets absent_, which ends the polling.
 */
#include "store/SensorStore.h"

#include "l10n/L10n.h"
#include "model/Toast.h"
#include "platform/DesktopEntries.h"
#include "platform/Launcher.h"
#include "settings/AppSettings.h"

SensorStore::SensorStore(std::shared_ptr<TemperatureSource> source, AppSettings& settings, Announce announce,
                         BusiestJob busiestJob, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      settings_(settings),
      announce_(std::move(announce)),
      busiestJob_(std::move(busiestJob)) {}

void SensorStore::updateThermals(const QDateTime& now, bool expanded, bool fanControlled) {
  const double interval = (expanded || fanControlled) ? 5 : 30;
  const bool justExpanded = expanded && !wasExpanded_;
  // Recorded before the early return, so an opening counts as new in one call only, even if that
  // call starts no read.
  wasExpanded_ = expanded;
  if (reader_.busy() || !source_ || absent_) return;
  // One conversion of the local time (each asks the time zone anew).
  const qint64 at = now.toMSecsSinceEpoch();
  // With the notch open, a call 4 s after the last start is skipped and one at 5 s reads.
  if (!justExpanded && thermalsAt_ && double(at - *thermalsAt_) / 1000.0 < interval) return;
  // Taken when the read starts, so the interval runs from start to start however long a read
  // takes.
  thermalsAt_ = at;
  // The worker gets its own shared pointer, so it keeps the source alive and does not touch this
  // object.
  auto source = source_;
  // Without any temperature input on this machine the first look is the last.
  reader_.start(
      this,
      [source]() -> std::optional<QList<TemperatureSensor>> {
        if (!source->present()) return std::nullopt;
        return source->read();
      },
      [this](std::optional<QList<TemperatureSensor>> sensors) {
        // An empty list is still a reading and is applied; only nullopt means there is no input.
        if (sensors)
          apply(*sensors);
        else
          absent_ = true;
      });
}

void SensorStore::apply(const QList<TemperatureSensor>& sensors) {
  thermals_ = Thermals::inRange(sensors);
  Q_EMIT thermalsChanged();  // written on every reading, also when unchanged
  Q_EMIT thermalsRead(thermals_, Thermals::overheat(thermals_));
  // The first reading only seeds the state; each later change into serious or critical warns.
  const ThermalState next = Thermals::state(sensors);
  // An unset state differs from any value, so the first reading emits thermalStateChanged() but
  // raises no toast. After that, serious to critical warns, and so does critical back to serious.
  const bool first = !state_;
  const bool moved = state_ != next;
  state_ = next;
  if (moved) Q_EMIT thermalStateChanged();
  if (moved && !first) thermalChanged(next);
}

void SensorStore::thermalChanged(std::optional<ThermalState> given) {
  if (!settings_.on(ModuleID::health)) return;
  const ThermalState state = given ? *given : thermalState();
  if (state != ThermalState::serious && state != ThermalState::critical) return;
  const bool critical = state == ThermalState::critical;
  // The callback may be unset or find no job; the subtitle then gives general advice instead of a
  // name.
  const auto busiest = busiestJob_ ? busiestJob_() : std::nullopt;
  Toast t;
  t.symbol = QStringLiteral("thermometer.high");
  t.tint = critical ? Tints::red() : Tints::orange();
  t.title = critical ? L(QStringLiteral("Máy đang rất nóng")) : L(QStringLiteral("Máy đang nóng"));
  t.subtitle = busiest ? L(QStringLiteral("{0} đang chạy nặng"), *busiest)
                       : L(QStringLiteral("Nên đóng bớt ứng dụng nặng"));
  t.event = SoundEvent::warning;
  // The desktop's system monitor, started from its desktop entry, where one is installed.
  if (const auto monitor = Launcher::systemMonitor())
    if (const auto entry = DesktopEntries::find(*monitor)) {
      t.url = QUrl::fromLocalFile(*entry);
      t.action = L(QStringLiteral("Xem ứng dụng"));
    }
  t.toPhone = true;
  announce_(t, true);
}

QVariantList SensorStore::thermalsValue() const {
  QVariantList out;
  for (const ThermalReading& r : thermals_)
    out << QVariantMap{{QStringLiteral("name"), r.name}, {QStringLiteral("celsius"), r.celsius}};
  return out;
}

QVariant SensorStore::hottestValue() const {
  const auto h = Thermals::hottest(thermals_);
  return h ? QVariant(h->celsius) : QVariant();
}

QVariantList SensorStore::groupedValue() const {
  QVariantList out;
  for (const Thermals::GroupedSensor& g : Thermals::grouped(thermals_))
    out << QVariantMap{{QStringLiteral("name"), g.name},
                       {QStringLiteral("value"), g.value},
                       {QStringLiteral("details"), g.details}};
  return out;
}

QString SensorStore::thermalStateName() const {
  switch (thermalState()) {
    case ThermalState::nominal:
      return QStringLiteral("nominal");
    case ThermalState::fair:
      return QStringLiteral("fair");
    case ThermalState::serious:
      return QStringLiteral("serious");
    case ThermalState::critical:
      return QStringLiteral("critical");
  }
  // Reached only by a value outside the enumerators; it gives every path a return.
  return QStringLiteral("nominal");
}

// Takes the first working job in list order; no load is compared.
std::optional<QString> SensorStore::busiestJobName(const QList<ItemState>& states) {
  for (const ItemState& s : states)
    for (const Job& j : s.jobs)
      if (j.working) {
        const qsizetype cut = j.title.indexOf(QStringLiteral(" · "));
        return cut < 0 ? j.title : j.title.left(cut);
      }
  return std::nullopt;
}
