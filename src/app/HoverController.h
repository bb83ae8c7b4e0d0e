#pragma once
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

class NotchState;
class PointerSource;

// Opens the notch when the pointer rests on it and closes it shortly after the pointer leaves;
// switches the panel's click pass-through and marks a hovered toast. Delays run on the Scheduler.
class HoverController : public QObject {
  Q_OBJECT
 public:
  enum class Mouse { LeftUp, Moved, LeftDragged };
  static constexpr double kCollapseDelay = 0.3;

  struct Hooks {
    std::function<std::optional<QRectF>()> notchRect;  // nothing while no screen is known
    std::function<void(bool)> setPassThrough;          // true: clicks fall through the panel
    std::function<void(const QString&)> playSound;     // "open" or "close"
    std::function<void()> dragEnded;                   // the store's drag-ended callback
    std::function<bool()> heldByDrag;                  // a control's drag (a slider) in the panel
  };

  HoverController(NotchState& store, PointerSource& pointer, Hooks hooks, QObject* parent = nullptr);
  ~HoverController() override;

  // Preferences: click mode opens only on a click (or a drag); the hover delay is in seconds.
  void setClickMode(bool click) { clickMode_ = click; }
  void setHoverDelay(double seconds) { hoverDelay_ = seconds; }

  void trackMouse(Mouse type);
  // The store's open flag changed (repeats are ignored).
  void expandedChanged(bool expanded);

  bool expandPending() const { return hoverWork_.has_value(); }
  bool collapsePending() const { return collapseWork_.has_value(); }

 private:
  bool pointerInside() const;
  bool dragging() const;
  void cancelExpand();
  void cancelCollapse();

  NotchState& store_;
  PointerSource& pointer_;
  Hooks hooks_;
  bool clickMode_ = false;
  double hoverDelay_ = 0.15;
  std::optional<Scheduler::Handle> hoverWork_;
  std::optional<Scheduler::Handle> collapseWork_;
  std::optional<bool> lastExpanded_;
};
