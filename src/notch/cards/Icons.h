#pragma once

class AppSettings;
#include <QColor>
#include <QHash>
#include <QString>

// Icon tints worked out per item key, kept for the process. Main thread only.
class Icons {
 public:
  // The cache itself: item key → tint.
  static QHash<QString, QColor>& tints();
  // Empties the cache so every tint is worked out afresh (after an accent change).
  static void clearTints();
  // Tints depend on the accent: empties the cache whenever `settings` changes its accent.
  static void followAccent(AppSettings& settings);
};
