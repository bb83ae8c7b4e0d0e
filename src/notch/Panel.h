#pragma once
#include "model/Choices.h"
#include "notch/NotchInputs.h"
#include "settings/ModuleID.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

// Rules of the expanded island: its sections, the empty line, its width, the quick bar, and the
// small meters it and the collapsed island draw.
namespace Panel {

// One card of a section, by kind and identity; the view-model fills in its face.
struct CardRef {
  enum class Kind { ask, item, alert, nowPlaying, events, timer, shelf, devices, call, sensors, mirror };
  Kind kind = Kind::item;
  QString id;
  bool operator==(const CardRef&) const = default;
};

struct SectionInputs {
  QStringList askIds;
  QStringList agentItemIds;  // running agent items, in order
  QStringList alertIds;
  QStringList buildItemIds;  // running build items, in order
  bool nowPlaying = false;
  bool events = false;
  bool shelf = false;
  bool dropTargeted = false;
  bool devices = false;
  bool call = false;
  bool sensorsInUse = false;
  bool mirrorOn = false;
};
QList<CardRef> section(ModuleID module, const SectionInputs& in);

bool emptyLine(bool hasCollapsed, bool shelfDisabled, bool shelfHasFiles, bool dropTargeted);
double width(NotchSize size, double topLeftWidth, double topRightWidth, double notchWidth);

struct QuickBar {
  bool presets = false;
  bool mirror = false;
  bool picker = false;
  bool updateDot = false;
  bool operator==(const QuickBar&) const = default;
};
QuickBar quickBar(const QSet<ModuleID>& disabled, bool timerRunning, bool mirrorOn, bool shelfEmpty,
                  bool dropTargeted, bool updatePending);
// "5′", "15′", "25′", "45′" with their minutes.
QList<int> presetMinutes();

struct Level {
  QString symbol;
  double fill = 0;  // bar fraction, 0 while muted
  QString text;     // "Tắt" while muted, else 0…100
  bool muted = false;
  bool operator==(const Level&) const = default;
};
Level level(const LevelInput& hud);

struct Meter {
  double arc = 0;  // 0.02…1
  QColor color;
  int percent = 0;
  QString tooltip;
  bool operator==(const Meter&) const = default;
};
// `opens`: pressing the meters opens a system monitor, and the tooltip says so.
Meter meter(const QString& label, double value, bool opens);

// The panel's height cap: the screen's available height below the island's top.
double maxHeight(double availableHeight, double islandTop);

}  // namespace Panel
