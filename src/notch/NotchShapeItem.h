#pragma once
#include "notch/NotchShape.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>

// Paints the notch: its drop shadow, the surface clipped to the outline (notch or island), and
// the glow stroke. The outline fills the item less `margin` on the sides and at the bottom, which
// leaves room for the shadow and the glow. Every property animates. The glass surface asks the
// compositor to blur what lies behind the outline where it can (`blurred`), and is a faint tint
// otherwise.
class NotchShapeItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(NotchOutline)
  Q_PROPERTY(bool island MEMBER island_ NOTIFY changed)
  Q_PROPERTY(double islandRadius MEMBER islandRadius_ NOTIFY changed)
  Q_PROPERTY(double topRadius MEMBER top_ NOTIFY changed)
  Q_PROPERTY(double bottomRadius MEMBER bottom_ NOTIFY changed)
  Q_PROPERTY(double margin MEMBER margin_ NOTIFY changed)
  Q_PROPERTY(QString surface MEMBER surface_ NOTIFY changed)
  Q_PROPERTY(QColor gradientStart MEMBER gradientStart_ NOTIFY changed)
  Q_PROPERTY(QColor gradientEnd MEMBER gradientEnd_ NOTIFY changed)
  Q_PROPERTY(double surfaceDim MEMBER surfaceDim_ NOTIFY changed)
  Q_PROPERTY(double surfaceOpacity MEMBER surfaceOpacity_ NOTIFY changed)
  Q_PROPERTY(double topColumn MEMBER topColumn_ NOTIFY changed)
  Q_PROPERTY(bool glow MEMBER glow_ NOTIFY changed)
  Q_PROPERTY(QColor glowColor MEMBER glowColor_ NOTIFY changed)
  Q_PROPERTY(double glowHiddenTop MEMBER glowHiddenTop_ NOTIFY changed)
  Q_PROPERTY(double glowFade MEMBER glowFade_ NOTIFY changed)
  Q_PROPERTY(double shadowOpacity MEMBER shadowOpacity_ NOTIFY changed)
  Q_PROPERTY(double shadowRadius MEMBER shadowRadius_ NOTIFY changed)
  Q_PROPERTY(double shadowOffset MEMBER shadowOffset_ NOTIFY changed)
  Q_PROPERTY(bool blurred READ blurred NOTIFY blurredChanged)
 public:
  explicit NotchShapeItem(QQuickItem* parent = nullptr);
  ~NotchShapeItem() override;
  void paint(QPainter* painter) override;

  // The outline in item coordinates.
  QPainterPath outline() const;
  // The outline in the window's pixels, as rectangles, at the item's place in the scene.
  static QList<QRect> region(const QPainterPath& outline, QPointF scenePos, double pixelRatio);
  bool blurred() const { return blurred_; }

 Q_SIGNALS:
  void changed();
  void blurredChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  bool wantsBlur() const;
  void updateBlur();
  void dropBlur();
  QPointer<QQuickWindow> blurWindow_;
  QMetaObject::Connection frames_;
  QList<QRect> blurSent_;
  bool blurred_ = false;
  bool blurChecked_ = false;  // the compositor was asked since the glass last came on

  bool island_ = true;
  double islandRadius_ = 15;
  double top_ = 8;
  double bottom_ = 10;
  double margin_ = 0;
  QString surface_ = QStringLiteral("black");
  QColor gradientStart_;
  QColor gradientEnd_;
  double surfaceDim_ = 0;
  double surfaceOpacity_ = 1;
  double topColumn_ = 0;
  bool glow_ = false;
  QColor glowColor_;
  double glowHiddenTop_ = 0;
  double glowFade_ = 0;
  double shadowOpacity_ = 0;
  double shadowRadius_ = 0;
  double shadowOffset_ = 0;
};
