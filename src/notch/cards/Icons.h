#pragma once

class AppSettings;
#include "model/WatchItem.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// Application icons and item tints, worked out once per key and kept for the process. Main thread
// only.
class Icons {
 public:
  // The seven tints of items without a colour of their own: blue, teal, green, pink, purple,
  // yellow, orange (the dark-appearance system colours).
  static const QList<QColor>& palette();
  // Desktop-file id → the application's icon, or a null image when none is installed.
  static QHash<QString, QImage>& images();
  // The icon of the application with this desktop-file id, looked up once per id.
  static std::optional<QImage> app(const std::optional<QString>& desktopId);

  // The cache itself: item key → tint.
  static QHash<QString, QColor>& tints();
  // Empties the cache so every tint is worked out afresh (after an accent change).
  static void clearTints();
  // Tints depend on the accent: empties the cache whenever `settings` changes its accent.
  static void followAccent(AppSettings& settings);

  // An item's tint: its badge's colour, else the fixed accent, else the cached tint of its key
  // (desktop-file id, else process and arguments): Codex's own blue, or a palette colour by the
  // key, replaced by the icon's colour when that is a strong one.
  static QColor tint(const WatchItem& item, const std::optional<QColor>& accent);
  static QString tintKey(const WatchItem& item);
  // The icon's average colour as a tint when it is saturated enough; nothing for grey icons.
  static std::optional<QColor> iconTint(const QImage& icon);
};
