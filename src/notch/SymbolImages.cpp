#include "notch/SymbolImages.h"

#include "badges/SymbolLibrary.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

QImage SymbolImages::draw(const QString& name, const QColor& color, QSize size) {
  if (size.isEmpty()) size = QSize(24, 24);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const QString path = SymbolLibrary::iconPath(name);
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return image;
  // The set draws in "currentColor": put the wanted colour in its place.
  QByteArray svg = f.readAll();
  svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(color.alphaF());
  renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

QImage SymbolImages::requestImage(const QString& id, QSize* size, const QSize& requested) {
  const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
  const QString name = slash < 0 ? id : id.left(slash);
  QColor color = slash < 0 ? QColor(Qt::white) : QColor(QLatin1Char('#') + id.mid(slash + 1));
  if (!color.isValid()) color = Qt::white;
  const QSize want = requested.isValid() && !requested.isEmpty() ? requested : QSize(24, 24);
  QImage image = draw(name, color, want);
  if (size) *size = image.size();
  return image;
}
