#include "ui/onboarding/ModuleTiles.h"

#include "l10n/L10n.h"
#include "settings/AppSettings.h"

namespace ModuleTiles {

ModuleTile tile(ModuleID m) {
  const AppSettings& s = AppSettings::shared();
  ModuleTile t;
  t.id = m.rawValue();
  t.title = m.title();
  t.symbol = m.symbol();
  t.blurb = m.blurb();
  if (const auto needs = m.needs()) t.needs = L(QStringLiteral("Cần quyền {0}"), *needs);
  t.on = s.on(m);
  t.placement = int(allCases<Placement>().indexOf(s.placement(m)));
  if (const auto c = s.color(m)) t.color = c->name(QColor::HexRgb).toUpper();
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
