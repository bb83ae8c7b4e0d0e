#pragma once
#include "settings/ModuleID.h"

#include <QSet>
#include <QVariantList>

// One module tile of the grids (overview, wizard) and one row of the modules pane.
struct ModuleTile {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString blurb MEMBER blurb)
  Q_PROPERTY(QString needs MEMBER needs)
  Q_PROPERTY(bool on MEMBER on)
  Q_PROPERTY(int placement MEMBER placement)
  Q_PROPERTY(QString color MEMBER color)
  Q_PROPERTY(QString swatch MEMBER swatch)
 public:
  QString id, title, symbol, blurb;
  QString needs;  // "Cần quyền {0}" filled, or empty
  bool on = true;
  int placement = 0;  // index into auto, left, right
  QString color;      // "#RRGGBB" of a valid colour, else empty (grey)
  QString swatch;     // what the colour well shows: `color`, else the module's own default tint
  bool operator==(const ModuleTile&) const = default;
};

struct ModuleGroupTiles {
  Q_GADGET
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QVariantList tiles MEMBER tiles)
 public:
  QString title;
  QVariantList tiles;
};

namespace ModuleTiles {
ModuleTile tile(ModuleID m);  // from the shared settings
// The four titled groups, titles in upper case.
QVariantList groups();
}  // namespace ModuleTiles
