/*
 * Turns mouse events into opening and closing the notch. trackMouse() compares the pointer with
 * the notch rectangle and schedules delayed work, which checks its conditions again when it runs,
 * as the pointer or the store may have changed meanwhile. At most one opening and one closing are
 * pending, held in hoverWork_ and collapseWork_. Changes of the open flag come back through
 * expandedChanged(), which plays the sound.
 */
#include "app/HoverController.h"

#include "platform/Pointer.h"
#include "store/NotchState.h"

HoverController::HoverController(NotchState& store, PointerSource& pointer, Hooks hooks, QObject* parent)
    : QObject(parent),
      store_(store),
      pointer_(pointer),
      hooks_(std::move(hooks)),
      lastExpanded_(store.expanded()) {}

HoverController::~HoverController() {
  cancelExpand();
  cancelCollapse();
}

bool HoverController::pointerInside() const {
  const std::optional<QRectF> r = hooks_.notchRect ? hooks_.notchRect() : std::nullopt;
  return r && r->contains(pointer_.position());
}

bool HoverController::dragging() const {
  return store_.dragging() || (hooks_.heldByDrag && hooks_.heldByDrag());
}

void HoverController::cancelExpand() {
  if (hoverWork_) Scheduler::instance().cancel(*hoverWork_);
  hoverWork_.reset();
}

void HoverController::cancelCollapse() {
  if (collapseWork_) Scheduler::instance().cancel(*collapseWork_);
  collapseWork_.reset();
}

void HoverController::trackMouse(Mouse type) {
  if (type == Mouse::LeftUp) {
    if (!store_.dragging()) return;
    // Cleared on the next turn, after the views have seen the release.
    Scheduler::instance().after(0, this, [this] {
      // Read again here: two releases before this turn schedule the work twice, and only the first
      // may report the end of the drag.
      const bool was = store_.dragging();
      store_.setDragging(false);
      if (was && hooks_.dragEnded) hooks_.dragEnded();
    });
    return;
  }
  const std::optional<QRectF> rect = hooks_.notchRect ? hooks_.notchRect() : std::nullopt;
  if (!rect) return;
  const bool inside = rect->contains(pointer_.position());

  if (store_.expanded()) {
    if (!inside && !dragging() && !store_.presenting()) {
      // A closing already pending keeps its time, so moving about outside does not put it off: it
      // runs 0.3 s after the first event outside.
      if (collapseWork_) return;
      collapseWork_ = Scheduler::instance().after(kCollapseDelay, this, [this] {
        collapseWork_.reset();
        if (!hooks_.notchRect || !hooks_.notchRect()) return;
        if (store_.expanded() && !pointerInside() && !dragging() && !store_.presenting()) {
          cancelExpand();
          store_.setExpanded(false);
          if (hooks_.setPassThrough) hooks_.setPassThrough(true);
        }
      });
    } else {
      cancelCollapse();
    }
    return;
  }

  if (hooks_.setPassThrough) hooks_.setPassThrough(!inside);
  if (!inside) {
    store_.setToastHovered(false);
    cancelExpand();
    return;
  }
  const bool toast = store_.toastShowing();
  const bool dragged = type == Mouse::LeftDragged;
  store_.setToastHovered(toast);
  // A toast keeps a mere hover from opening the notch; a drag opens it despite the toast or click
  // mode, with no delay.
  if (toast && !dragged) return;
  if (clickMode_ && !dragged) return;
  if (hoverWork_) return;
  hoverWork_ = Scheduler::instance().after(dragged ? 0 : hoverDelay_, this, [this, dragged] {
    hoverWork_.reset();
    if (!pointerInside()) return;
    if (store_.toastShowing() && !dragged) return;
    store_.setExpanded(true);
  });
}

void HoverController::expandedChanged(bool expanded) {
  // lastExpanded_ starts from the store's flag, so a first report of that same state plays no
  // sound.
  if (lastExpanded_ == expanded) return;
  lastExpanded_ = expanded;
  if (hooks_.playSound) hooks_.playSound(expanded ? QStringLiteral("open") : QStringLiteral("close"));
  // No haptic feedback on Linux.
  if (hooks_.setPassThrough) hooks_.setPassThrough(!expanded);
}
