/*
 * Compares the rows working now with those remembered from the previous call and reports the ones
 * that have gone. Each call builds a fresh map in which rows still working keep their start time,
 * picks the vanished ones that lasted long enough, and then puts the fresh map in place of the old
 * one.
 */
#include "store/FinishedJobs.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/Json.h"
#include "platform/ProcessTable.h"

#include <algorithm>

Toast FinishedJobs::Done::toast() const {
  Toast t;
  t.symbol = QStringLiteral("checkmark.circle.fill");
  t.tint = QColor(0x34, 0xC7, 0x59);  // the system green
  t.title = title;
  t.subtitle = subtitle;
  t.icon = icon;
  t.event = SoundEvent::taskDone;
  t.toPhone = true;
  return t;
}

QList<FinishedJobs::Done> FinishedJobs::update(const QList<ItemState>& states, const QDateTime& now,
                                               bool agentsOn, bool ciOn, double doneAfter) {
  // With both modules off the memory is wiped, so rows found working later start from the time of
  // that later call.
  if (!agentsOn && !ciOn) {
    workingSince_.clear();
    return {};
  }
  QHash<QString, Stretch> current;
  for (const ItemState& state : states) {
    const bool dev = state.item.kind == WatchItem::Kind::dev;
    const QString prefix = uuidText(state.item.id) + QLatin1Char('/');
    for (const Job& row : state.jobs) {
      if (!row.working) continue;
      // CI results are announced by the CI code, pass or fail.
      if (dev && (row.id.startsWith(QLatin1String("gl:")) || row.id.startsWith(QLatin1String("gh"))))
        continue;
      // The item id in the key keeps equal row ids of two items apart. A known key keeps its first
      // start time, while its item and title are refreshed.
      const QString key = prefix + row.id;
      auto old = workingSince_.constFind(key);
      current.insert(key, Stretch{state.item, row.title, old != workingSince_.cend() ? old->since : now});
    }
  }

  struct Ended {
    QString key;
    const Stretch* stretch;
  };
  std::vector<Ended> ended;
  for (auto it = workingSince_.cbegin(); it != workingSince_.cend(); ++it) {
    if (current.contains(it.key())) continue;
    // A switched-off module hides its rows: gone from view is not finished.
    if (!(it->item.inBuild() ? ciOn : agentsOn)) continue;
    // With doneAfter at 60, a row that worked 45 seconds is passed over here and forgotten when
    // the map is replaced.
    const double elapsed = double(it->since.msecsTo(now)) / 1000.0;
    if (elapsed < doneAfter) continue;
    ended.push_back({it.key(), &*it});
  }
  // A hash has no stable order, so the sort makes the order of the toasts repeatable.
  std::sort(ended.begin(), ended.end(), [](const Ended& a, const Ended& b) {
    if (a.stretch->since != b.stretch->since) return a.stretch->since < b.stretch->since;
    return a.key < b.key;
  });

  QList<Done> out;
  for (const Ended& e : ended) {
    const Stretch& s = *e.stretch;
    const QString elapsed = ago(double(s.since.msecsTo(now)) / 1000.0);
    Done d;
    d.key = e.key;
    if (s.item.kind == WatchItem::Kind::dev) {
      d.title = L(QStringLiteral("{0} xong"), s.title);
      d.subtitle = elapsed;
    } else {
      d.title = L(QStringLiteral("{0} xong"), s.item.name);
      d.subtitle = s.title + QStringLiteral(" · ") + elapsed;
      d.icon = s.item;
    }
    out << d;
  }
  // Replaced last, because the entries in ended point into the old map until the loop above is
  // done.
  workingSince_ = std::move(current);
  return out;
}
