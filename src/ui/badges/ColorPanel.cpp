/*
 * Keeps the state of the single colour panel: opening replaces the receiver and the starting
 * colour, and later picks are stored opaque, announced and passed on as hex text.
 */
#include "ui/badges/ColorPanel.h"

#include "model/Color.h"

#include <QQmlEngine>

ColorPanel& ColorPanel::shared() {
  static ColorPanel* const panel = new ColorPanel;
  return *panel;
}

ColorPanel* ColorPanel::create(QQmlEngine*, QJSEngine*) {
  // Left to itself, the QML engine would own the returned object and delete it while shared()
  // still hands it out.
  QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
  return &shared();
}

void ColorPanel::open(const QColor& start, std::function<void(const QString&)> onChange) {
  onChange_ = std::move(onChange);
  color_ = start.isValid() ? start : QColor(Qt::white);
  color_.setAlpha(255);
  Q_EMIT colorChanged();
  setShown(true);
  // setShown() is silent when the panel is already open, so this signal is what brings it forward
  // then.
  Q_EMIT raise();
}

void ColorPanel::setShown(bool v) {
  if (shown_ == v) return;
  shown_ = v;
  Q_EMIT shownChanged();
}

void ColorPanel::changed(const QColor& color) {
  color_ = color;
  color_.setAlpha(255);
  Q_EMIT colorChanged();
  if (onChange_) onChange_(Color::hex(color_));
}
