/*
 * Decides which extras stand on each wing of the notch and how the padlock and battery among them
 * look. `left` and `right` start from the same `ExtrasInput`, filter it through `lockShows` and
 * `shownBadges`, and claim opposite sides, so an extra lands on one wing only. The functions are
 * pure: the caller passes in the state and asks again when it changes.
 */
#include "notch/Extras.h"

#include "l10n/L10n.h"
#include "platform/Json.h"

namespace {
const QColor kGreen(48, 209, 88), kRed(255, 69, 58);
}

QString NotchExtra::id() const {
  switch (kind) {
    case Kind::lock:
      return QStringLiteral("lock");
    case Kind::battery:
      return QStringLiteral("battery");
    case Kind::badge:
      break;
  }
  // A badge is known by its own id; the fixed words suffice for the other two, since padlock and
  // battery each appear at most once across both wings.
  return uuidText(badge.id);
}

namespace Extras {

QList<Badge> shownBadges(const ExtrasInput& in) {
  if (!in.lockScreen) return in.badges;
  if (!in.lockShows.contains(LockContent::badge)) return {};
  return in.lockOwnBadges ? in.lockBadges : in.badges;
}

QSet<LockContent> lockShows(const ExtrasInput& in) {
  if (!in.lockScreen) return {};
  QSet<LockContent> shows = in.lockShows;
  // A reported attempt brings the padlock in even when the setting leaves it out.
  if (in.flash) shows.insert(LockContent::lock);
  return shows;
}

QList<NotchExtra> left(const ExtrasInput& in) {
  const QSet<LockContent> shows = lockShows(in);
  QList<NotchExtra> out;
  if (shows.contains(LockContent::lock) && !in.lockIconRight) out.append({.kind = NotchExtra::Kind::lock});
  for (const Badge& b : shownBadges(in))
    if (!b.right) out.append({.kind = NotchExtra::Kind::badge, .badge = b});
  // A chosen battery is still dropped while there is no battery state to draw.
  if (shows.contains(LockContent::battery) && in.lockBatteryLeft && in.battery)
    out.append({.kind = NotchExtra::Kind::battery});
  return out;
}

QList<NotchExtra> right(const ExtrasInput& in) {
  const QSet<LockContent> shows = lockShows(in);
  QList<NotchExtra> out;
  if (shows.contains(LockContent::battery) && !in.lockBatteryLeft && in.battery)
    out.append({.kind = NotchExtra::Kind::battery});
  for (const Badge& b : shownBadges(in))
    if (b.right) out.append({.kind = NotchExtra::Kind::badge, .badge = b});
  if (shows.contains(LockContent::lock) && in.lockIconRight) out.append({.kind = NotchExtra::Kind::lock});
  return out;
}

QString failedAt(bool lockScreen, const std::optional<AuthEvent>& flash, const QDateTime& at) {
  if (!lockScreen || !flash || flash->kind != AuthEvent::Kind::Failed) return {};
  // Milliseconds keep two failures within one second apart, so the text still changes for the
  // second.
  return at.toString(Qt::ISODateWithMs);
}

LockFace lock(const std::optional<AuthEvent>& flash, double iconSize) {
  LockFace f;
  f.symbolSize = iconSize * 0.75;
  if (!flash) {
    f.symbol = QStringLiteral("lock.fill");
    f.color = Qt::white;
  } else if (flash->kind == AuthEvent::Kind::Success) {
    f.symbol = QStringLiteral("lock.open.fill");
    f.color = kGreen;
  } else {
    f.symbol = flash->touchID ? QStringLiteral("touchid") : QStringLiteral("lock.fill");
    f.color = kRed;
    f.text = flash->touchID ? L(QStringLiteral("Vân tay không khớp")) : L(QStringLiteral("Sai mật khẩu"));
  }
  return f;
}

BatteryFace battery(const BatteryState& state) {
  BatteryFace f;
  f.symbol = state.symbol();
  f.text = QString::number(state.percent) + QLatin1Char('%');
  // Being plugged in outranks the level: 10% is green on power, red off it. Unplugged, 21% is
  // white and 20% red.
  f.color = state.plugged ? kGreen : (state.percent > 20 ? QColor(Qt::white) : kRed);
  return f;
}

}  // namespace Extras
