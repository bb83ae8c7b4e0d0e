#pragma once
#include "model/Badge.h"
#include "model/BatteryState.h"
#include "model/Choices.h"
#include "watchers/AuthWatch.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

// What stands at the outer ends of the wings besides the chips: the user's badges and, on the lock
// screen, the padlock that reports unlock attempts and the battery.
struct NotchExtra {
  enum class Kind { badge, lock, battery };
  Kind kind = Kind::badge;
  Badge badge;  // for a badge
  QString id() const;
  bool operator==(const NotchExtra&) const = default;
};

struct ExtrasInput {
  bool lockScreen = false;
  QList<Badge> badges;
  bool lockOwnBadges = false;
  QList<Badge> lockBadges;
  QSet<LockContent> lockShows{LockContent::lock};  // the setting
  bool lockIconRight = false;
  bool lockBatteryLeft = false;
  std::optional<AuthEvent> flash;  // the unlock attempt being reported
  std::optional<BatteryState> battery;
};

namespace Extras {
// The badges in force: the settings' outside the lock screen, the lock screen's own list or none
// there.
QList<Badge> shownBadges(const ExtrasInput& in);
// What this copy shows of the lock-screen content: nothing outside the lock screen; the padlock
// always while an attempt is reported.
QSet<LockContent> lockShows(const ExtrasInput& in);
// From the outer end of each wing towards the camera housing.
QList<NotchExtra> left(const ExtrasInput& in);
QList<NotchExtra> right(const ExtrasInput& in);

// When the failed attempt being reported on the lock screen happened, as text; empty otherwise (also
// for a success). Each change of it shakes the lock-screen notch.
QString failedAt(bool lockScreen, const std::optional<AuthEvent>& flash, const QDateTime& at);

// How the padlock looks for an attempt (none: the plain padlock).
struct LockFace {
  QString symbol;
  QColor color;
  QString text;  // what went wrong, or empty
  double symbolSize = 0;
  bool operator==(const LockFace&) const = default;
};
LockFace lock(const std::optional<AuthEvent>& flash, double iconSize);

struct BatteryFace {
  QString symbol;
  QString text;  // "80%"
  QColor color;
  bool operator==(const BatteryFace&) const = default;
};
BatteryFace battery(const BatteryState& state);
}  // namespace Extras

// One extra for QML: `kind` picks the view; a badge carries its badge view.
struct ExtraView {
  Q_GADGET
  QML_VALUE_TYPE(extraView)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QVariant badge MEMBER badge)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(double symbolSize MEMBER symbolSize)
 public:
  QString id, kind;
  QVariant badge;
  QString symbol;
  QColor color;
  QString text;
  double symbolSize = 0;
  bool operator==(const ExtraView&) const = default;
};
