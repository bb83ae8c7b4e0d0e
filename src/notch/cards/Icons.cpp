#include "notch/cards/Icons.h"

QHash<QString, QColor>& Icons::tints() {
  static QHash<QString, QColor> cache;
  return cache;
}

void Icons::clearTints() {
  tints() = {};
}
