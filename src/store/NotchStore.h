#pragma once
#include <QSizeF>

// The part of the central store that the desktop shell reads and writes: the notch geometry it
// measures, the open flag, the content sizes the notch view measures, and the pointer-related
// flags of hover tracking. The store implements it; ShellState is a stand-alone implementation.
// Every setter notifies the store's observers, also when the value is unchanged.
class NotchStore {
 public:
  virtual ~NotchStore() = default;

  // Written by the shell on every layout, in this order.
  virtual void setHasNotch(bool v) = 0;
  virtual void setIsland(bool v) = 0;
  virtual void setIslandTop(double v) = 0;
  virtual void setNotch(QSizeF v) = 0;

  virtual bool expanded() const = 0;
  virtual void setExpanded(bool v) = 0;  // runs the store's change handling of the open flag

  // Measured by the notch view: the open and the closed content.
  virtual QSizeF openSize() const = 0;
  virtual QSizeF closedSize() const = 0;

  // A drag that started inside the notch, and a menu or picker presented from it.
  virtual bool dragging() const = 0;
  virtual void setDragging(bool v) = 0;
  virtual bool presenting() const = 0;

  // A toast is showing; the pointer rests on the closed notch while it does.
  virtual bool toastShowing() const = 0;
  virtual void setToastHovered(bool v) = 0;
};
