/*
 * Finds an application's icon through its desktop file and works out the colour an item is tinted
 * with. tint() tries the item's own colour, then the accent passed in, and only then the cache
 * indexed by tintKey(); a miss there starts from a fixed or palette colour, which app() and
 * iconTint() may replace. Both caches are function-local statics used without a lock. Clearing the
 * tints leaves the images, so an id already looked up is not read from disk again.
 */
#include "notch/cards/Icons.h"

#include "notch/NotchLook.h"
#include "platform/DesktopEntries.h"
#include "platform/Files.h"
#include "settings/AppSettings.h"

#include <QGuiApplication>
#include <QIcon>

const QList<QColor>& Icons::palette() {
  static const QList<QColor> colours{QColor(10, 132, 255), QColor(64, 200, 224), QColor(48, 209, 88),
                                     QColor(255, 55, 95),  QColor(191, 90, 242), QColor(255, 214, 10),
                                     QColor(255, 159, 10)};
  return colours;
}

QHash<QString, QImage>& Icons::images() {
  static QHash<QString, QImage> cache;
  return cache;
}

std::optional<QImage> Icons::app(const std::optional<QString>& desktopId) {
  if (!desktopId || desktopId->isEmpty()) return std::nullopt;
  auto it = images().find(*desktopId);
  if (it == images().end()) {
    QImage image;
    // Icons come from the icon theme, which needs the GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      if (const auto path = DesktopEntries::find(*desktopId))
        if (const auto text = readRegularFile(*path, 256 * 1024))
          if (const auto entry = DesktopEntries::parse(*text, *desktopId); entry && !entry->icon.isEmpty()) {
            const QIcon icon =
                entry->icon.startsWith(QLatin1Char('/')) ? QIcon(entry->icon) : QIcon::fromTheme(entry->icon);
            image = icon.pixmap(64, 64).toImage();
          }
    // A miss is stored too, as a null image, so the desktop file is not searched for again on each
    // call.
    it = images().insert(*desktopId, image);
  }
  if (it->isNull()) return std::nullopt;
  return *it;
}

QHash<QString, QColor>& Icons::tints() {
  static QHash<QString, QColor> cache;
  return cache;
}

void Icons::clearTints() {
  tints() = {};
}

void Icons::followAccent(AppSettings& settings) {
  // `settings` is also the context object, so the connection ends with it.
  QObject::connect(&settings, &AppSettings::accentChanged, &settings, [] { clearTints(); });
  QObject::connect(&settings, &AppSettings::customAccentChanged, &settings, [] { clearTints(); });
}

QString Icons::tintKey(const WatchItem& item) {
  if (item.bundleID) return *item.bundleID;
  return item.process + item.args.value_or(QString());
}

std::optional<QColor> Icons::iconTint(const QImage& icon) {
  if (icon.isNull()) return std::nullopt;
  // The whole icon drawn into one pixel: its average colour, transparency weighing in.
  const QImage pixel = icon.convertToFormat(QImage::Format_ARGB32)
                           .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QColor c = pixel.pixelColor(0, 0).toRgb();
  if (!c.isValid() || c.alpha() == 0) return std::nullopt;
  float h = 0, s = 0, v = 0, a = 0;
  c.getHsvF(&h, &s, &v, &a);
  // Qt reports hue -1 for a colour without one, which fromHsvF() below could not use.
  if (s <= 0.15f || h < 0) return std::nullopt;
  // Hue is kept while saturation is raised to at least 0.55 and brightness set to 0.95: s = 0.3
  // becomes 0.55, s = 0.8 stays.
  return QColor::fromHsvF(h, std::max(0.55f, s), 0.95f, 1.0f);
}

QColor Icons::tint(const WatchItem& item, const std::optional<QColor>& accent) {
  if (item.icon && item.icon->color)
    if (const QColor c = colorFromHex(*item.icon->color); c.isValid()) return c;
  if (accent) return *accent;
  const QString key = tintKey(item);
  if (const auto it = tints().constFind(key); it != tints().constEnd()) return *it;
  QColor chosen;
  if (item.kind == WatchItem::Kind::codex) {
    chosen = QColor(0x6E, 0x8B, 0xFF);
  } else {
    // Summing code points gives a key the same colour in every run, which a seeded hash would not:
    // "ab" is 97 + 98 = 195, and 195 % 7 = 6 picks the last entry.
    uint sum = 0;
    for (const char32_t ch : key.toUcs4()) sum += uint(ch);
    chosen = palette()[int(sum % uint(palette().size()))];
    if (item.bundleID)
      if (const auto icon = app(item.bundleID))
        if (const auto strong = iconTint(*icon)) chosen = *strong;
  }
  tints().insert(key, chosen);
  return chosen;
}
