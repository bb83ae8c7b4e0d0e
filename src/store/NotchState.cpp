/*
 * Holds the notch's display state and signals its changes: the plain setters emit on every call,
 * the sizes and the toast flag only on a real change, and a new size or expansion also asks for
 * layout.
 */
#include "store/NotchState.h"

void NotchState::setHasNotch(bool v) {
  hasNotch_ = v;
  Q_EMIT hasNotchChanged();
}

void NotchState::setIsland(bool v) {
  island_ = v;
  Q_EMIT islandChanged();
}

void NotchState::setIslandTop(double v) {
  islandTop_ = v;
  Q_EMIT islandTopChanged();
}

void NotchState::setNotch(QSizeF v) {
  notch_ = v;
  Q_EMIT notchChanged();
}

void NotchState::setExpanded(bool v) {
  const bool previous = expanded_;
  expanded_ = v;
  Q_EMIT expandedChanged(v);
  // Repeating the same value still emits expandedChanged, but layoutNeeded and toggled need a real
  // flip.
  if (previous == v) return;
  Q_EMIT layoutNeeded();
  Q_EMIT toggled(v);
}

void NotchState::setOpenSize(QSizeF v) {
  setSize(openSize_, v, &NotchState::openSizeChanged);
}

void NotchState::setClosedSize(QSizeF v) {
  setSize(closedSize_, v, &NotchState::closedSizeChanged);
}

void NotchState::setToastShowing(bool v) {
  if (toastShowing_ == v) return;
  toastShowing_ = v;
  Q_EMIT toastShowingChanged();
}

void NotchState::setSize(QSizeF& field, QSizeF v, void (NotchState::*signal)()) {
  if (field == v) return;
  field = v;
  Q_EMIT(this->*signal)();
  Q_EMIT layoutNeeded();
}
