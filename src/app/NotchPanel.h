#pragma once
#include "app/HoverController.h"
#include "app/NotchShell.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <functional>

// The notch panel: a frameless, always-on-top window on every desktop that never takes focus. It
// has one content slot, which fills it; only the content's drawn part at the top centre is shown
// and clickable (the window is shaped to it), so it never covers the top of the screen with an
// opaque block where no compositor draws transparency.
class NotchPanel : public QQuickWindow, public PanelSurface {
  Q_OBJECT
  Q_PROPERTY(double maskRadius READ maskRadius WRITE setMaskRadius NOTIFY maskRadiusChanged)
  // Where nothing composites and a card toast floats below the island: the card's rectangle in the
  // window and its corner radius, so that the shape follows the island and the card apart and the
  // gap between them stays see-through. An empty rectangle: no card.
  Q_PROPERTY(QRectF cardMask READ cardMask WRITE setCardMask NOTIFY maskRadiusChanged)
  Q_PROPERTY(double cardMaskRadius MEMBER cardMaskRadius_ NOTIFY maskRadiusChanged)
  // The island's own width above the card (the content is as wide as the wider of the two).
  Q_PROPERTY(double islandMaskWidth READ islandMaskWidth WRITE setIslandMaskWidth NOTIFY maskRadiusChanged)
  Q_PROPERTY(double islandMaskHeight READ islandMaskHeight WRITE setIslandMaskHeight NOTIFY maskRadiusChanged)
 public:
  explicit NotchPanel(QWindow* parent = nullptr);
  ~NotchPanel() override;

  void setContent(QQuickItem* item);
  QQuickItem* content() const { return content_; }

  void placePanel(const QRectF& frame, QSizeF content, double islandTop) override;
  void setPassThrough(bool passThrough) override;
  bool passThrough() const { return flags().testFlag(Qt::WindowTransparentForInput); }

  // Bottom corner radius of the shape cut out when nothing composites (set by the content).
  double maskRadius() const { return maskRadius_; }
  void setMaskRadius(double r);
  QRegion shapeRegion() const { return shape_; }
  QSizeF contentSize() const { return contentSize_; }
  double islandTop() const { return islandTop_; }
  QRectF cardMask() const { return cardMask_; }
  void setCardMask(const QRectF& card);
  double islandMaskWidth() const { return islandWidth_; }
  void setIslandMaskWidth(double w);
  // The island's own height above a card toast: the gap between them stays see-through.
  double islandMaskHeight() const { return islandHeight_; }
  void setIslandMaskHeight(double h);
  // A compositing manager runs on this screen: transparency is drawn, shadows get room.
  static bool compositing();

  std::function<void(HoverController::Mouse)> onLocalMouse;

  // Call before the application object exists: in a Wayland session the panel needs X11 (through
  // XWayland) to place itself and to stay above other windows. An explicit QT_QPA_PLATFORM wins.
  static void preferX11();

 Q_SIGNALS:
  void maskRadiusChanged();

 protected:
  bool event(QEvent* e) override;

 private:
  void updateShape();

  QPointer<QQuickItem> content_;
  QSizeF contentSize_;
  double islandTop_ = 4;
  double maskRadius_ = 0;
  QRectF cardMask_;
  double islandWidth_ = 0;
  double islandHeight_ = 0;
  double cardMaskRadius_ = 18;
  QRegion shape_;
};
