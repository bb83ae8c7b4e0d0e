#include "notch/IslandSystem.h"

#include "notch/cards/DeviceChips.h"
#include "settings/AppSettings.h"

IslandSystem::~IslandSystem() {
  // The view goes: its panel no longer shows.
  if (wrotePanelOpen_ && fanStore_) fanStore_->setFanPanelOpen(false);
}

void IslandSystem::update(const IslandMachine& machine, bool systemLoad,
                          const std::optional<QColor>& accent) {
  machine_ = machine;
  systemLoad_ = systemLoad;
  accentChoice_ = accent;
  apply();
}

void IslandSystem::setFanStore(FanStore* store) {
  if (store == fanStore_) return;
  fanStore_ = store;
  if (showFans_) writePanelOpen();
  apply();
}

void IslandSystem::setLockScreen(bool v) {
  lockScreen_ = v;
}

void IslandSystem::setExpanded(bool v) {
  if (v == expanded_) return;
  expanded_ = v;
  // Every change starts with the fan panel closed; a collapse closes the store's panel too.
  if (showFans_) {
    setShowFans(false);
  } else if (!v && wrotePanelOpen_ && fanStore_) {
    fanStore_->setFanPanelOpen(false);
  }
}

void IslandSystem::setShowFans(bool v) {
  if (v == showFans_) return;
  showFans_ = v;
  writePanelOpen();
  apply();
}

// Only on a change of `showFans`, and only from the copy that can show the panel: the store's
// flag picks the read interval and forces a read when it opens, so a second writer (the
// lock-screen copy) or a write on every refresh would read back to back.
void IslandSystem::writePanelOpen() {
  if (lockScreen_ || !fanStore_) return;
  fanStore_->setFanPanelOpen(showFans_ && expanded_);
  wrotePanelOpen_ = true;
}

void IslandSystem::setTopLeftWidth(double w) {
  if (w == topLeftWidth_) return;
  topLeftWidth_ = w;
  Q_EMIT widthChanged();
}

void IslandSystem::apply() {
  const bool right = IslandHeader::rightContent(machine_.fanBackend, systemLoad_);
  const IslandHeader::Temperature t = IslandHeader::temperature(machine_.thermals, machine_.thermalState);
  const QVariant temperature =
      right ? QVariant::fromValue(TemperatureView{t.reading, t.symbol, t.text, t.color, t.tooltip})
            : QVariant();
  QVariant button;
  if (right)
    if (const auto b = IslandHeader::fansButton(machine_.fans, machine_.fanUnavailable, accentChoice_))
      button = QVariant::fromValue(FansButtonView{
          b->rotorRpm, b->rotorMinimum, b->rotorMaximum, b->speedShown, b->speedText, b->speedSecondary,
          b->tint, b->tooltip, b->accessibility, AppSettings::shared().motion() == Motion::reduced});
  const bool panel =
      IslandHeader::fanPanel(machine_.fanBackend, systemLoad_, showFans_, !machine_.fans.isEmpty()) &&
      fanStore_;
  const QColor accent = accentChoice_.value_or(QColor(Qt::cyan));
  if (right == right_ && temperature == temperature_ && button == fansButton_ && panel == fanPanel_ &&
      accent == accent_ && showFans_ == shownFans_)
    return;
  shownFans_ = showFans_;
  right_ = right;
  temperature_ = temperature;
  fansButton_ = button;
  fanPanel_ = panel;
  accent_ = accent;
  Q_EMIT changed();
}

QVariantList IslandSystem::deviceChips(const QList<Device>& devices) {
  QVariantList out;
  for (const DeviceChips::Chip& c : DeviceChips::chips(devices))
    out.append(QVariant::fromValue(DeviceChipView{c.id, c.symbol, c.art, c.text, c.name, c.low, c.tooltip}));
  return out;
}
