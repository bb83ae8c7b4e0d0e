#include "app/NotchShell.h"

#include "app/PanelGeometry.h"
#include "platform/Pointer.h"
#include "platform/Prefs.h"
#include "platform/Scheduler.h"
#include "store/NotchStore.h"

NotchShell::NotchShell(NotchStore& store, PanelSurface& panel, ScreenSource& screens, PointerSource& pointer,
                       QObject* parent)
    : QObject(parent), store_(store), panel_(panel), screens_(screens), pointer_(pointer) {
  HoverController::Hooks hooks;
  hooks.notchRect = [this] { return notchRect(); };
  hooks.setPassThrough = [this](bool p) { panel_.setPassThrough(p); };
  hooks.playSound = [this](const QString& e) {
    if (playSound) playSound(e);
  };
  hooks.dragEnded = [this] {
    if (dragEnded) dragEnded();
  };
  hover_ = new HoverController(store_, pointer_, std::move(hooks), this);
}

NotchShell::~NotchShell() = default;

void NotchShell::layout() {
  const QList<ScreenInfo> all = screens_.screens();
  const std::optional<int> index = PanelGeometry::chooseScreen(all, screens_.mainScreen());
  if (!index) return;
  screen_ = all[*index];
  const bool debugNoNotch = Prefs::standard().boolean(QStringLiteral("debugNoNotch")).value_or(false);
  const NotchGeometry g = PanelGeometry::geometry(*screen_, debugNoNotch);
  islandTop_ = g.islandTop;
  store_.setHasNotch(g.hasNotch);
  store_.setIsland(g.island);
  store_.setIslandTop(g.islandTop);
  store_.setNotch(g.notch);
  const QSizeF content = store_.expanded() ? store_.openSize() : store_.closedSize();
  panel_.placePanel(PanelGeometry::panelFrame(*screen_, content.height(), g.islandTop), content, g.islandTop);
}

std::optional<QRectF> NotchShell::notchRect() const {
  if (!screen_) return std::nullopt;
  const QSizeF content = store_.expanded() ? store_.openSize() : store_.closedSize();
  return PanelGeometry::notchRect(*screen_, content, islandTop_);
}

void NotchShell::watchPointer(double seconds) {
  Scheduler::instance().repeat(seconds, this, [this] {
    const QPointF p = pointer_.position();
    if (lastPointer_ == p) return;
    lastPointer_ = p;
    hover_->trackMouse(HoverController::Mouse::Moved);
  });
}
