#include "app/NotchShell.h"

#include "app/PanelGeometry.h"
#include "platform/Pointer.h"
#include "platform/Prefs.h"
#include "platform/Scheduler.h"
#include "store/NotchState.h"

NotchShell::NotchShell(NotchState& store, PanelSurface& panel, ScreenSource& screens, PointerSource& pointer,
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
  hooks.heldByDrag = [this] { return heldByDrag && heldByDrag(); };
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
  pollEvery_ = seconds;
  events_ = pointer_.watchMotion(this, [this] { pointerMoved(); });
  if (!events_) {
    poll_ = Scheduler::instance().repeat(seconds, this, [this] { checkPointer(); });
    return;
  }
  checkPointer();
  followPointer();
  // Warps move the pointer without raw motion (the window system may not report them at all): a
  // look once a second, on the one-second timer the tick already wakes the application with. The
  // look takes the answer to the previous second's question, so it never waits for the server.
  Scheduler::instance().repeat(1.0, this, [this] {
    if (poll_) return;
    if (const std::optional<QPointF> p = pointer_.glance(); p && movedTo(*p)) followPointer();
  });
}

bool NotchShell::checkPointer() {
  return movedTo(pointer_.position());
}

bool NotchShell::movedTo(const QPointF& p) {
  if (lastPointer_ == p) return false;
  lastPointer_ = p;
  hover_->trackMouse(HoverController::Mouse::Moved);
  return true;
}

// A burst of motion is read at once and then at most every pollEvery_, so a fast mouse costs no
// more than the poll did.
void NotchShell::pointerMoved() {
  ++motionBatches_;
  if (throttle_) {
    motionPending_ = true;
    return;
  }
  checkPointer();
  followPointer();
  throttle_ = Scheduler::instance().after(pollEvery_, this, [this] {
    throttle_.reset();
    if (std::exchange(motionPending_, false)) pointerMoved();
  });
}

bool NotchShell::nearIsland() const {
  const std::optional<QRectF> rect = notchRect();
  return rect && lastPointer_ && rect->adjusted(-kReach, -kReach, kReach, kReach).contains(*lastPointer_);
}

void NotchShell::stopPolling() {
  if (poll_) Scheduler::instance().cancel(*poll_);
  poll_.reset();
}

// Polls while the pointer is within reach of the island (moves the raw stream does not report,
// such as warps, are still seen there) until it rests, and sleeps elsewhere.
void NotchShell::followPointer() {
  stillFor_ = 0;
  if (!nearIsland()) return stopPolling();
  if (poll_) return;
  poll_ = Scheduler::instance().repeat(pollEvery_, this, [this] {
    stillFor_ = checkPointer() ? 0 : stillFor_ + pollEvery_;
    if (!nearIsland() || stillFor_ >= kSettle - 1e-9) stopPolling();
  });
}
