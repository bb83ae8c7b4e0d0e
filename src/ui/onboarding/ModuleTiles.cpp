#include "ui/onboarding/ModuleTiles.h"

#include "l10n/L10n.h"
#include "settings/AppSettings.h"

#include <QHash>

namespace ModuleTiles {
namespace {
QColor defaultTint(ModuleID m) {
  // What the island tints the module's chips and toasts with while no colour is chosen.
  static const QHash<QString, QColor> tints{
      {"agents", QColor(0xBF, 0x5A, 0xF2)},  {"ci", QColor(255, 69, 58)},
      {"media", QColor(48, 209, 88)},        {"calendar", QColor(0x64, 0xD2, 0xFF)},
      {"timer", QColor(255, 159, 10)},       {"shelf", QColor(0x0A, 0x84, 0xFF)},
      {"limits", QColor(0xFF, 0xD6, 0x0A)},  {"battery", QColor(0x34, 0xC7, 0x59)},
      {"devices", QColor(10, 132, 255)},     {"calls", QColor(48, 209, 88)},
      {"privacy", QColor(0xFF, 0x95, 0x00)}, {"levels", QColor(0xAE, 0xAE, 0xB2)},
      {"network", QColor(0x00, 0x7A, 0xFF)}, {"downloads", QColor(0x5E, 0x5C, 0xE6)},
      {"health", QColor(0xFF, 0x3B, 0x30)},  {"mirror", QColor(0x8E, 0x8E, 0x93)},
  };
  return tints.value(m.rawValue(), QColor(0x8E, 0x8E, 0x93));
}

// The two names the model keeps in English whatever the language; the tiles show them in the
// reader's language like every other module name.
QString shownTitle(ModuleID m) {
  if (m == ModuleID::agents) return L(QStringLiteral("AI agent"));
  if (m == ModuleID::ci) return L(QStringLiteral("Build & CI"));
  return m.title();
}
}  // namespace

ModuleTile tile(ModuleID m) {
  const AppSettings& s = AppSettings::shared();
  ModuleTile t;
  t.id = m.rawValue();
  t.title = shownTitle(m);
  t.symbol = m.symbol();
  t.blurb = m.blurb();
  if (const auto needs = m.needs()) t.needs = L(QStringLiteral("Cần quyền {0}"), *needs);
  t.on = s.on(m);
  t.placement = int(allCases<Placement>().indexOf(s.placement(m)));
  if (const auto c = s.color(m)) t.color = c->name(QColor::HexRgb).toUpper();
  t.swatch = t.color.isEmpty() ? defaultTint(m).name(QColor::HexRgb).toUpper() : t.color;
  return t;
}

QVariantList groups() {
  QVariantList out;
  for (const ModuleID::Group& g : ModuleID::groups()) {
    ModuleGroupTiles gt{g.title.toUpper(), {}};
    for (ModuleID m : g.modules) gt.tiles << QVariant::fromValue(tile(m));
    out << QVariant::fromValue(gt);
  }
  return out;
}

}  // namespace ModuleTiles
