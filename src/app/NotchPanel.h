#pragma once
#include "app/HoverController.h"
#include "app/NotchShell.h"
#include "platform/Pointer.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <functional>

// The notch panel: a frameless, always-on-top window on every desktop that never takes focus. It
// has one content slot, which fills it. Hung by the shell, the window is exactly as large as what
// it draws (plus the shadow where a compositor draws one), so under XWayland, where the compositor
// takes the whole window as its input area, it swallows no clicks beside the island. It grows at
// once for bigger content and shrinks only when the content's animation has come to rest; the
// content stays put meanwhile. The window is shaped to the drawn part as well, which on plain X11
// cuts round corners where nothing composites and lets clicks through the shadow.
class NotchPanel : public QQuickWindow, public PanelSurface {
  Q_OBJECT
  // What the content draws right now, animations included (written by the content).
  Q_PROPERTY(QSizeF drawnSize READ drawnSize WRITE setDrawnSize NOTIFY maskRadiusChanged)
  // The content's size is still animating: the window may grow but not shrink yet.
  Q_PROPERTY(bool settling READ settling WRITE setSettling NOTIFY maskRadiusChanged)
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

  void hang(QPointF anchor, QSizeF content, double islandTop) override;
  // A fixed frame with the content drawn at its top centre (previews and screenshots).
  void placePanel(const QRectF& frame, QSizeF content, double islandTop);
  void setPassThrough(bool passThrough) override;
  QSizeF drawnSize() const { return drawn_; }
  void setDrawnSize(QSizeF size);
  bool settling() const { return settling_; }
  void setSettling(bool settling);
  // The window frame hung content of this size needs now.
  QRect islandFrame() const;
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
  // The pointer entered or left the window: the shell looks where it is at once (a warp away
  // reports no motion, but it does leave the window).
  std::function<void()> onCrossing;

  // Where the X server cannot tell where the pointer is once it is outside every X window
  // (XWayland), it is taken from this window's own enter, leave and motion events: inside, where
  // the last event put it; outside, far away.
  PointerSource& ownPointer() { return own_; }
  // Running as an X client of a Wayland compositor.
  static bool underXWayland();
  // Why the island cannot run in this session (a Wayland session without XWayland, or the Wayland
  // platform forced), or nothing. Call before the application object exists.
  static QString needsXWayland();

  // Call before the application object exists: in a Wayland session the panel needs X11 (through
  // XWayland) to place itself and to stay above other windows. An explicit QT_QPA_PLATFORM wins.
  static void preferX11();

 Q_SIGNALS:
  void maskRadiusChanged();

 protected:
  bool event(QEvent* e) override;

 private:
  void updateShape();
  void fit();
  QSizeF shapeContent() const;
  void pointerAt(std::optional<QPointF> at);

  class OwnPointer final : public PointerSource {
   public:
    QPointF position() const override;
    bool watchMotion(QObject* context, std::function<void()> moved) override;
    std::optional<QPointF> at;
    QPointer<QObject> context;
    std::function<void()> moved;
  };

  QPointer<QQuickItem> content_;
  QSizeF contentSize_;
  double islandTop_ = 4;
  double maskRadius_ = 0;
  QRectF cardMask_;
  double islandWidth_ = 0;
  double islandHeight_ = 0;
  double cardMaskRadius_ = 18;
  QRegion shape_;
  bool hung_ = false;
  bool shownOnce_ = false;
  int settleRuns_ = 0;
  static constexpr int kSettleLimitMs = 2000;
  bool keepInput_ = false;
  QPointF anchor_;
  QSizeF drawn_;
  bool settling_ = false;
  double margin_ = 0;
  OwnPointer own_;
};
