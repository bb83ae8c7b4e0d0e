#include "notch/IconViews.h"

#include "notch/BadgeFace.h"
#include "notch/IslandTypes.h"
#include "notch/cards/Icons.h"
#include "settings/AppSettings.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace IconViews {

QVariant badge(const QString& id, const Badge& b, const std::optional<QColor>& accent, double size) {
  // A picture counts only when it is a readable image file.
  const bool loads = b.image && QFileInfo(*b.image).isFile() && QImageReader(*b.image).canRead();
  const BadgeFace f = BadgeFace::of(b, accent, size, loads);
  static const char* contents[] = {"symbol", "text", "picture", "animation"};
  return QVariant::fromValue(
      BadgeView{id, QString::fromLatin1(contents[int(f.content)]), f.symbol, f.text,
                f.picture.isEmpty() ? QString() : QUrl::fromLocalFile(f.picture).toString(), f.ink, f.plate,
                f.radius, f.symbolSize, f.fontSize, f.inset, f.border, f.frames, f.artSize, f.clipRect});
}

QVariant icon(const ItemIcons::IconLook& look, const std::optional<QColor>& accent, double size) {
  using K = ItemIcons::IconLook::Kind;
  static const char* kinds[] = {"none", "badge", "app", "tile", "symbol"};
  IconView v;
  v.kind = QString::fromLatin1(kinds[int(look.kind)]);
  v.app = look.app;
  v.symbol = look.symbol;
  v.tint = look.tint.isValid() ? look.tint : QColor(Qt::white);
  if (look.kind == K::badge && look.badge)
    v.badge = badge(look.badge->id.toString(), *look.badge, accent, size);
  return QVariant::fromValue(v);
}

ItemIcons::IconLookups lookups(const AppSettings& settings) {
  const std::optional<QColor> accent = settings.accentColor();
  return {[](const QString& id) { return Icons::app(id).has_value(); },
          [accent](const WatchItem& i) { return Icons::tint(i, accent); }, settings.toolIcons()};
}

QVariant item(const WatchItem& item, const AppSettings& settings, double size) {
  return icon(ItemIcons::item(item, lookups(settings)), settings.accentColor(), size);
}

}  // namespace IconViews
