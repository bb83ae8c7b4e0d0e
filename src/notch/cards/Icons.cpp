#include "notch/cards/Icons.h"

#include "settings/AppSettings.h"

QHash<QString, QColor>& Icons::tints() {
  static QHash<QString, QColor> cache;
  return cache;
}

void Icons::clearTints() {
  tints() = {};
}

void Icons::followAccent(AppSettings& settings) {
  QObject::connect(&settings, &AppSettings::accentChanged, &settings, [] { clearTints(); });
  QObject::connect(&settings, &AppSettings::customAccentChanged, &settings, [] { clearTints(); });
}
