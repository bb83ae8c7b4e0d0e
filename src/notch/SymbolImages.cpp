#include "notch/SymbolImages.h"

#include "badges/SymbolLibrary.h"

#include <QCache>
#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

namespace {
// The symbol's vector text, kept for the names drawn lately (main thread only). Bounded, so that a
// long run through many symbols does not keep them all.
constexpr qsizetype kSvgCacheBytes = 256 * 1024;

QByteArray svgOf(const QString& name) {
  static QCache<QString, QByteArray> cache(kSvgCacheBytes);
  if (const QByteArray* hit = cache.object(name)) return *hit;
  const QString path = SymbolLibrary::iconPath(name);
  QFile f(path);
  const QByteArray bytes = !path.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  cache.insert(name, new QByteArray(bytes), std::max<qsizetype>(1, bytes.size()));
  return bytes;
}

void render(QPainter& p, const QString& name, const QColor& color, const QRectF& rect) {
  QByteArray svg = svgOf(name);
  if (svg.isEmpty()) return;
  // The set draws in "currentColor": put the wanted colour in its place.
  svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return;
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(color.alphaF());
  renderer.render(&p, rect);
}
}  // namespace

QImage SymbolImages::draw(const QString& name, const QColor& color, QSize size) {
  if (size.isEmpty()) size = QSize(24, 24);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  render(p, name, color, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

SymbolItem::SymbolItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void SymbolItem::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  Q_EMIT nameChanged();
  update();
}

void SymbolItem::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Q_EMIT colorChanged();
  update();
}

void SymbolItem::paint(QPainter* painter) {
  if (name_.isEmpty()) return;
  render(*painter, name_, color_, QRectF(0, 0, width(), height()));
}
