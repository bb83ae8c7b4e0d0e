/*
 * Derives a pointer position from the events of one window by filtering them. Each handled event
 * goes through seen(), which stores the point and the inside flag and calls the registered watcher
 * only when the visible answer changed; position() then reads that state.
 */
#include "app/PanelPointer.h"

#include <QDropEvent>
#include <QEnterEvent>
#include <QMouseEvent>

PanelPointer::PanelPointer(QWindow* window, QObject* parent) : QObject(parent), window_(window) {
  if (window) window->installEventFilter(this);
}

PanelPointer::~PanelPointer() {
  if (window_) window_->removeEventFilter(this);
}

QPointF PanelPointer::position() const {
  return inside_ ? at_ : QPointF(kAway, kAway);
}

bool PanelPointer::watchMotion(QObject* context, std::function<void()> moved) {
  context_ = context;
  moved_ = std::move(moved);
  // False without a window; NotchShell then falls back to constant polling.
  return window_ != nullptr;
}

void PanelPointer::seen(QPointF global, bool inside) {
  // New coordinates while outside are no change, since position() gives kAway for all of them.
  const bool changed = inside != inside_ || (inside && global != at_);
  at_ = global;
  inside_ = inside;
  if (changed && context_ && moved_) moved_();
}

bool PanelPointer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::Enter:
      seen(static_cast<QEnterEvent*>(event)->globalPosition(), true);
      break;
    case QEvent::Leave:
    case QEvent::DragLeave:
      seen(at_, false);
      break;
    case QEvent::MouseMove: {
      // While a button is held the window keeps the pointer's events beyond its edge too.
      const QPointF p = static_cast<QMouseEvent*>(event)->globalPosition();
      seen(p, window_->geometry().contains(p.toPoint()) || static_cast<QMouseEvent*>(event)->buttons());
      break;
    }
    case QEvent::MouseButtonRelease: {
      const QPointF p = static_cast<QMouseEvent*>(event)->globalPosition();
      // Here a release beyond the edge ends the hold, so the pointer turns away at once.
      seen(p, window_->geometry().contains(p.toPoint()));
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // Drop events carry window coordinates, while at_ is global.
      seen(window_->mapToGlobal(static_cast<QDropEvent*>(event)->position()), true);
      break;
    default:
      break;
  }
  // The window still handles every event itself.
  return false;
}
