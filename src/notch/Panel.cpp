/*
 * Works out what the expanded island shows, and how large it may be, from the arguments alone. No
 * state is kept between calls, so the functions can be called in any order. section() turns a
 * module's inputs into card refs, which NotchView::cardFor() later fills in. The others settle the
 * empty line, the size limits and the quick bar, or turn raw readings into something to draw, with
 * their words taken through L().
 */
#include "notch/Panel.h"

#include "l10n/L10n.h"

#include <algorithm>
#include <cmath>

namespace Panel {

QList<CardRef> section(ModuleID m, const SectionInputs& in) {
  QList<CardRef> out;
  switch (m) {
    case ModuleID::agents:
      // The order of appending is the order of the list, so open asks come ahead of the running
      // items.
      for (const QString& id : in.askIds) out.append({CardRef::Kind::ask, id});
      for (const QString& id : in.agentItemIds) out.append({CardRef::Kind::item, id});
      break;
    case ModuleID::ci:
      for (const QString& id : in.alertIds) out.append({CardRef::Kind::alert, id});
      for (const QString& id : in.buildItemIds) out.append({CardRef::Kind::item, id});
      break;
    case ModuleID::media:
      if (in.nowPlaying) out.append({CardRef::Kind::nowPlaying, QStringLiteral("media")});
      break;
    case ModuleID::calendar:
      if (in.events) out.append({CardRef::Kind::events, QStringLiteral("calendar")});
      break;
    case ModuleID::timer:
      out.append({CardRef::Kind::timer, QStringLiteral("timer")});
      break;
    case ModuleID::shelf:
      // A drag over the island brings up the card even when the shelf is empty, which gives the
      // files a place to land.
      if (in.shelf || in.dropTargeted) out.append({CardRef::Kind::shelf, QStringLiteral("shelf")});
      break;
    case ModuleID::devices:
      if (in.devices) out.append({CardRef::Kind::devices, QStringLiteral("devices")});
      break;
    case ModuleID::calls:
      if (in.call) out.append({CardRef::Kind::call, QStringLiteral("call")});
      break;
    case ModuleID::privacy:
      // During a call this card is left out, even with sensors in use; the call card shows the
      // microphone's state.
      if (!in.call && in.sensorsInUse) out.append({CardRef::Kind::sensors, QStringLiteral("sensors")});
      break;
    case ModuleID::mirror:
      if (in.mirrorOn) out.append({CardRef::Kind::mirror, QStringLiteral("mirror")});
      break;
    default:
      break;
  }
  return out;
}

bool emptyLine(bool hasCollapsed, bool shelfDisabled, bool shelfHasFiles, bool dropTargeted) {
  if (hasCollapsed) return false;
  // Files and drags count only while the shelf is on. A disabled shelf that still holds files does
  // not hide the empty line.
  if (!shelfDisabled && (shelfHasFiles || dropTargeted)) return false;
  return true;
}

double width(NotchSize size, double topLeftWidth, double topRightWidth, double notchWidth) {
  const double base = size == NotchSize::regular ? 520 : 480;
  // The wider side is counted twice so that both sides fit around a centred notch. Sides of 100
  // and 240 with a notch of 180 need 2 × 240 + 180 + 32 = 692, which beats the regular 520.
  return std::max(base, 2 * std::max(topLeftWidth, topRightWidth) + notchWidth + 32);
}

QuickBar quickBar(const QSet<ModuleID>& disabled, bool timerRunning, bool mirrorOn, bool shelfEmpty,
                  bool dropTargeted, bool updatePending) {
  QuickBar q;
  q.presets = !disabled.contains(ModuleID::timer) && !timerRunning;
  q.mirror = !disabled.contains(ModuleID::mirror) && !mirrorOn;
  // Once there are files or a drag, section() lists the shelf's own card, so the picker is offered
  // only without them.
  q.picker = !disabled.contains(ModuleID::shelf) && shelfEmpty && !dropTargeted;
  q.updateDot = updatePending;
  return q;
}

QList<int> presetMinutes() {
  return {5, 15, 25, 45};
}

Level level(const LevelInput& hud) {
  Level l;
  l.symbol = hud.symbol();
  l.muted = hud.muted;
  l.fill = hud.muted ? 0 : std::clamp(hud.value, 0.0, 1.0);
  l.text = hud.muted ? L(QStringLiteral("Tắt")) : QString::number(std::lround(hud.value * 100));
  return l;
}

Meter meter(const QString& label, double value, bool opens) {
  Meter m;
  // The floor keeps a sliver of arc visible at 0, and a value of 1.3 still draws one full turn.
  m.arc = std::min(1.0, std::max(0.02, value));
  // The colour follows the unrounded value: 0.896 reads as 90% but is still orange.
  m.color = value >= 0.9 ? QColor(255, 69, 58) : (value >= 0.7 ? QColor(255, 159, 10) : QColor(48, 209, 88));
  m.percent = int(std::lround(value * 100));
  // Any label other than "CPU" gets the memory wording.
  const QString prefix = label == QLatin1String("CPU") ? L(QStringLiteral("CPU của cả máy: "))
                                                       : L(QStringLiteral("Bộ nhớ đang dùng: "));
  m.tooltip = prefix + (opens ? L(QStringLiteral("{0}% · bấm để mở Activity Monitor"), m.percent)
                              : QString(QString::number(m.percent) + u'%'));
  return m;
}

double maxHeight(double availableHeight, double islandTop) {
  // With 800 available and the island's top at 10 the cap is 782. With 100 available the floor of
  // 120 applies.
  return std::max(120.0, availableHeight - islandTop - 8);
}

}  // namespace Panel
