/*
 * Holds the notch geometry, the open state and the panel sizes in plain fields, and reports
 * changes to QML through signals and to C++ through one callback. The geometry setters and
 * setExpanded notify on every call, while the two size setters share one helper that stays silent
 * when the value is the same. The drag, presenting and toast flags have no signal, so a reader has
 * to ask for them when it needs them.
 */
#pragma once
#include "store/NotchStore.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSizeF>
#include <functional>

// A stand-alone NotchStore: the notch state the shell works with while no central store is
// attached (tests, and the panel before the store exists). Published like the store's fields.
class ShellState : public QObject, public NotchStore {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell")
  Q_PROPERTY(bool hasNotch READ hasNotch NOTIFY hasNotchChanged)
  Q_PROPERTY(bool island READ island NOTIFY islandChanged)
  Q_PROPERTY(double islandTop READ islandTop NOTIFY islandTopChanged)
  Q_PROPERTY(QSizeF notch READ notch NOTIFY notchChanged)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
  Q_PROPERTY(QSizeF closedSize READ closedSize WRITE setClosedSize NOTIFY closedSizeChanged)
  Q_PROPERTY(QSizeF openSize READ openSize WRITE setOpenSize NOTIFY openSizeChanged)
 public:
  explicit ShellState(QObject* parent = nullptr) : QObject(parent) {}

  bool hasNotch() const { return hasNotch_; }
  bool island() const { return island_; }
  double islandTop() const { return islandTop_; }
  QSizeF notch() const { return notch_; }
  void setHasNotch(bool v) override {
    hasNotch_ = v;
    Q_EMIT hasNotchChanged();
  }
  void setIsland(bool v) override {
    island_ = v;
    Q_EMIT islandChanged();
  }
  void setIslandTop(double v) override {
    islandTop_ = v;
    Q_EMIT islandTopChanged();
  }
  void setNotch(QSizeF v) override {
    notch_ = v;
    Q_EMIT notchChanged();
  }

  bool expanded() const override { return expanded_; }
  // The field is written before anyone is told, so listeners and the callback already read the new
  // state from expanded().
  void setExpanded(bool v) override {
    expanded_ = v;
    Q_EMIT expandedChanged(v);
    if (contentSizeChanged) contentSizeChanged();  // every open and close lays the panel out
  }

  QSizeF openSize() const override { return openSize_; }
  QSizeF closedSize() const override { return closedSize_; }
  // Written by the content; a changed value lays the panel out again.
  void setOpenSize(QSizeF v) { setSize(openSize_, v, &ShellState::openSizeChanged); }
  void setClosedSize(QSizeF v) { setSize(closedSize_, v, &ShellState::closedSizeChanged); }

  bool dragging() const override { return dragging_; }
  void setDragging(bool v) override { dragging_ = v; }
  bool presenting() const override { return presenting_; }
  void setPresenting(bool v) { presenting_ = v; }
  bool toastShowing() const override { return toastShowing_; }
  void setToastShowing(bool v) { toastShowing_ = v; }
  bool toastHovered() const { return toastHovered_; }
  void setToastHovered(bool v) override { toastHovered_ = v; }

  // May stay unset: both callers test it first. It runs synchronously, after the matching signal.
  std::function<void()> contentSizeChanged;

 Q_SIGNALS:
  void hasNotchChanged();
  void islandChanged();
  void islandTopChanged();
  void notchChanged();
  void expandedChanged(bool expanded);
  void closedSizeChanged();
  void openSizeChanged();

 private:
  // Takes the signal as a member pointer so that both sizes keep one order: field, signal,
  // callback. The early return also ends the loop in which a layout makes the content report the
  // same size again.
  void setSize(QSizeF& field, QSizeF v, void (ShellState::*signal)()) {
    // QSizeF compares with a tolerance, so rounding noise in a size does not count as a change.
    if (field == v) return;
    field = v;
    Q_EMIT(this->*signal)();
    if (contentSizeChanged) contentSizeChanged();
  }

  bool hasNotch_ = false;
  bool island_ = true;
  double islandTop_ = 4;
  QSizeF notch_{12, 30};
  bool expanded_ = false;
  // Starts as Qt's invalid size, -1 by -1, so even a first report of 0 by 0 counts as a change.
  QSizeF openSize_;
  QSizeF closedSize_;
  bool dragging_ = false;
  bool presenting_ = false;
  bool toastShowing_ = false;
  bool toastHovered_ = false;
};
