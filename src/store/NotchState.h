#pragma once
#include <QObject>
#include <QSizeF>

// The one owner of the notch's state: the geometry the shell measures on every layout, the open
// flag, the content sizes the notch view measures, and the pointer-related flags of hover tracking.
// The shell, the hover controller, the views and the store all read and write this one object.
class NotchState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasNotch READ hasNotch NOTIFY hasNotchChanged)
  Q_PROPERTY(bool island READ island NOTIFY islandChanged)
  Q_PROPERTY(double islandTop READ islandTop NOTIFY islandTopChanged)
  Q_PROPERTY(QSizeF notch READ notch NOTIFY notchChanged)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
  Q_PROPERTY(QSizeF closedSize READ closedSize WRITE setClosedSize NOTIFY closedSizeChanged)
  Q_PROPERTY(QSizeF openSize READ openSize WRITE setOpenSize NOTIFY openSizeChanged)
  Q_PROPERTY(bool toastShowing READ toastShowing NOTIFY toastShowingChanged)

 public:
  explicit NotchState(QObject* parent = nullptr) : QObject(parent) {}

  // Written by the shell on every layout, in this order; every assignment notifies.
  bool hasNotch() const { return hasNotch_; }
  void setHasNotch(bool v);
  bool island() const { return island_; }
  void setIsland(bool v);
  double islandTop() const { return islandTop_; }
  void setIslandTop(double v);
  QSizeF notch() const { return notch_; }
  void setNotch(QSizeF v);

  // Every assignment notifies (the hover controller skips repeats); a change also lays the panel
  // out again and is announced as opened or closed.
  bool expanded() const { return expanded_; }
  void setExpanded(bool v);

  // Measured by the notch view: the open and the closed content. A change lays the panel out again.
  QSizeF openSize() const { return openSize_; }
  void setOpenSize(QSizeF v);
  QSizeF closedSize() const { return closedSize_; }
  void setClosedSize(QSizeF v);

  // A drag that started inside the notch, and a menu or picker presented from it.
  bool dragging() const { return dragging_; }
  void setDragging(bool v) { dragging_ = v; }
  bool presenting() const { return presenting_; }
  void setPresenting(bool v) { presenting_ = v; }

  // A toast is showing (written by the toasts); the pointer rests on it (written by hover tracking).
  bool toastShowing() const { return toastShowing_; }
  void setToastShowing(bool v);
  bool toastHovered() const { return toastHovered_; }
  void setToastHovered(bool v) { toastHovered_ = v; }

 Q_SIGNALS:
  void hasNotchChanged();
  void islandChanged();
  void islandTopChanged();
  void notchChanged();
  void expandedChanged(bool expanded);
  // The open flag changed value.
  void toggled(bool expanded);
  void closedSizeChanged();
  void openSizeChanged();
  void toastShowingChanged();
  // What the panel shows changed size: open or closed, or measured anew.
  void layoutNeeded();

 private:
  void setSize(QSizeF& field, QSizeF v, void (NotchState::*signal)());

  bool hasNotch_ = false;
  bool island_ = true;
  double islandTop_ = 4;
  QSizeF notch_{12, 30};
  bool expanded_ = false;
  QSizeF openSize_;
  QSizeF closedSize_;
  bool dragging_ = false;
  bool presenting_ = false;
  bool toastShowing_ = false;
  bool toastHovered_ = false;
};
