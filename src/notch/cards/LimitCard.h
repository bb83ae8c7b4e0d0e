#pragma once
#include "agents/Limits.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Which usage-limit windows an item card shows as small badges in the room it has, and what each
// badge says. Level 0 is the widest row; 1 drops the names of quiet windows; 2 keeps only windows
// at 70 % or more. The window closest to its limit is never hidden once it is at 90 % or more.
namespace LimitCard {

struct Badge {
  LimitWindow window;
  std::optional<QString> label;
  std::optional<QString> detail;
  bool operator==(const Badge&) const = default;
};

struct Result {
  QList<Badge> shown;
  QList<LimitWindow> hidden;
};

constexpr double kHot = 90;
constexpr double kWarm = 70;
constexpr double kFull = 100;
constexpr int kMaxBadges = 3;
constexpr int kLevels = 3;

Result badges(const QList<LimitWindow>& windows, int level, const QDateTime& now);

// Red from 90 %, orange from 70 %, else green.
QColor colour(double used);
// A badge's tooltip: label · percent% · reset text.
QString tooltip(const LimitWindow& w, const QDateTime& now);
// The "+N" tooltip: the hidden windows one per line.
QString hiddenTooltip(const QList<LimitWindow>& hidden, const QDateTime& now);
// The first level whose row width fits `room`; -1 when none does (the row is left out).
int fit(const QList<double>& widths, double room);

}  // namespace LimitCard
