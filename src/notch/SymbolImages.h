#pragma once
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

// Named symbols as pictures: the symbol's icon in one colour at a size. An unknown name draws
// nothing (a clear picture).
class SymbolImages {
 public:
  static QImage draw(const QString& name, const QColor& color, QSize size);
};

// One named symbol drawn straight from its vector form, in one colour, at the item's size.
class SymbolItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
 public:
  explicit SymbolItem(QQuickItem* parent = nullptr);
  QString name() const { return name_; }
  void setName(const QString& name);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void nameChanged();
  void colorChanged();

 private:
  QString name_;
  QColor color_ = Qt::white;
};
