/*
 * Turns an icon look into the `IconView` value that QML draws. `item` chains the steps: `lookups`
 * supplies the questions, `ItemIcons::item` chooses the look, `icon` packs it.
 */
#include "notch/IconViews.h"

#include "notch/BadgeFace.h"
#include "notch/IslandTypes.h"
#include "notch/cards/Icons.h"
#include "settings/AppSettings.h"

namespace IconViews {

QVariant icon(const ItemIcons::IconLook& look, const std::optional<QColor>& accent, double size) {
  using K = ItemIcons::IconLook::Kind;
  // Indexed by the enum's value, so the order must follow `IconLook::Kind`.
  static const char* kinds[] = {"none", "badge", "app", "tile", "symbol"};
  IconView v;
  v.kind = QString::fromLatin1(kinds[int(look.kind)]);
  v.app = look.app;
  v.symbol = look.symbol;
  v.tint = look.tint.isValid() ? look.tint : QColor(Qt::white);
  if (look.kind == K::badge && look.badge)
    v.badge = badgeView(look.badge->id.toString(), *look.badge, accent, size);
  return QVariant::fromValue(v);
}

ItemIcons::IconLookups lookups(const AppSettings& settings) {
  // The lambda takes its own copy of the accent and keeps no reference to `settings`.
  const std::optional<QColor> accent = settings.accentColor();
  return {[](const QString& id) { return Icons::app(id).has_value(); },
          [accent](const WatchItem& i) { return Icons::tint(i, accent); }, settings.toolIcons()};
}

QVariant item(const WatchItem& item, const AppSettings& settings, double size) {
  return icon(ItemIcons::item(item, lookups(settings)), settings.accentColor(), size);
}

}  // namespace IconViews
