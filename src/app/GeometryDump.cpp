/*
 * Writes a text snapshot of the window to the file named in the environment: a first line with its
 * visibility and click state, then one line for each named, visible and nearly opaque item. Drawn
 * frames trigger it through a 100 ms single-shot timer, and a 250 ms timer repeats it regardless.
 */
#include "app/GeometryDump.h"

#include <QQuickItem>
#include <QSaveFile>
#include <cmath>

void GeometryDump::attachIfAsked(QQuickWindow* window, QObject* owner) {
  const QString path = qEnvironmentVariable("QUILLMAREN_TEST_GEOMETRY");
  if (path.isEmpty() || !window) return;
  new GeometryDump(window, path, owner);
}

GeometryDump::GeometryDump(QQuickWindow* window, QString path, QObject* parent)
    : QObject(parent), window_(window), path_(std::move(path)) {
  later_.setSingleShot(true);
  later_.setInterval(100);
  connect(&later_, &QTimer::timeout, this, &GeometryDump::dump);
  connect(window, &QQuickWindow::frameSwapped, this, [this] {
    // A running timer is left alone: restarting it on every frame would keep an animation drawn
    // every 16 ms from ever reaching the 100 ms.
    if (!later_.isActive()) later_.start();
  });
  // Input follows the pointer without a new frame: look again now and then.
  auto* idle = new QTimer(this);
  idle->setInterval(250);
  connect(idle, &QTimer::timeout, this, &GeometryDump::dump);
  idle->start();
}

namespace {
// Effective opacity: an item fading in is not yet clickable where a test expects it.
double opacityOf(const QQuickItem* item) {
  double o = 1;
  for (; item; item = item->parentItem()) o *= item->opacity();
  return o;
}

void collect(const QQuickWindow* window, QQuickItem* item, QByteArray& out) {
  // An invisible item ends the walk here, so its children are left out too.
  if (!item->isVisible()) return;
  if (!item->objectName().isEmpty() && opacityOf(item) > 0.99) {
    const QPointF topLeft = window->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint());
    out += item->objectName().toUtf8() + ' ' + QByteArray::number(std::lround(topLeft.x())) + ' ' +
           QByteArray::number(std::lround(topLeft.y())) + ' ' +
           QByteArray::number(std::lround(item->width())) + ' ' +
           QByteArray::number(std::lround(item->height())) + '\n';
  }
  for (QQuickItem* child : item->childItems()) collect(window, child, out);
}
}  // namespace

void GeometryDump::dump() {
  if (!window_) return;
  QByteArray out =
      "panel " + QByteArray(window_->isVisible() ? "shown" : "hidden") + ' ' +
      QByteArray(window_->flags().testFlag(Qt::WindowTransparentForInput) ? "passthrough" : "clicks") + '\n';
  collect(window_, window_->contentItem(), out);
  // QSaveFile replaces the target only at commit, so a test polling the file never reads half a
  // snapshot.
  QSaveFile file(path_);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(out);
    file.commit();
  }
}
