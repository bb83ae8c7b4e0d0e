#pragma once
#include "app/HoverController.h"
#include "app/NotchShell.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <functional>
#include <optional>

// The notch panel: a frameless, always-on-top window on every desktop that never takes focus. Its
// one content item is laid out over the whole panel frame (the island hangs at its top centre), but
// the X window covers only what is drawn there, plus the shadow's room: XWayland hands the whole X
// window to the compositor as input area whatever its shape, so anything larger would swallow the
// clicks of the windows beneath. The window grows at once and shrinks only once what it drew has
// settled (after a closing animation), with the content kept at the same place on screen. Where
// nothing composites the window is also shaped to the island's rounded outline.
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
  // The whole panel the content is laid out in, in desktop coordinates (the window is a part of it).
  QRectF panelFrame() const { return frame_; }
  // The part of the panel the window covers now, in panel coordinates.
  QRect windowArea() const { return area_; }
  // What the window will shrink to once the drawn content has settled.
  QRect drawnArea() const { return wanted_; }
  // How long a smaller drawn area waits before the window follows it (the longest closing curve).
  static constexpr double kShrinkAfter = 0.9;
  bool passThrough() const { return flags().testFlag(Qt::WindowTransparentForInput); }

  // Bottom corner radius of the shape cut out when nothing composites (set by the content).
  double maskRadius() const { return maskRadius_; }
  void setMaskRadius(double r);
  // The shape in window coordinates (where nothing composites: the rounded island and card).
  QRegion shapeRegion() const { return shape_.translated(-area_.topLeft()); }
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
  // Running on X11 through XWayland: the compositor ignores input shapes and the X server knows
  // the pointer only while it is over one of its windows.
  static bool underXWayland();
  // Why the island cannot run in this session (a Wayland session without XWayland, or the Wayland
  // platform forced): a native Wayland window can neither place itself nor stay above the others.
  // Empty: it can. Call after preferX11().
  static QString cannotRun();

 Q_SIGNALS:
  void maskRadiusChanged();

 protected:
  bool event(QEvent* e) override;

 private:
  void updateShape();
  void fit(bool changed);
  void applyArea(const QRect& area);
  void applyMask();
  void repaintSoon();
  void repaintWhole();

  QPointer<QQuickItem> content_;
  QRectF frame_;
  QRect area_;
  QRect wanted_;
  std::optional<quint64> shrink_;  // the scheduled shrink
  void scheduleShrink();
  bool composited_ = false;  // a compositing manager ran at the last layout
  bool exposedOnce_ = false;
  QSizeF contentSize_;
  double islandTop_ = 4;
  double maskRadius_ = 0;
  QRectF cardMask_;
  double islandWidth_ = 0;
  double islandHeight_ = 0;
  double cardMaskRadius_ = 18;
  QRegion shape_;
};
