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
  QRegion shape_;
};
