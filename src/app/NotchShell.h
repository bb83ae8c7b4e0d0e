#pragma once
#include "app/HoverController.h"
#include "platform/Screens.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <optional>

class NotchState;
class PointerSource;

// What the shell needs of the notch panel window; NotchPanel implements it.
class PanelSurface {
 public:
  virtual ~PanelSurface() = default;
  // The panel's frame in desktop coordinates and the size of the content drawn at its top centre
  // below a gap of islandTop: only that part may be seen or clicked.
  virtual void placePanel(const QRectF& frame, QSizeF content, double islandTop) = 0;
  // true: clicks fall through to the windows below.
  virtual void setPassThrough(bool passThrough) = 0;
};

// Places the notch panel on the chosen screen, tells the store the notch geometry and drives hover
// expansion from the pointer position (polled, as X11 offers no global pointer events).
class NotchShell : public QObject {
  Q_OBJECT
 public:
  NotchShell(NotchState& store, PanelSurface& panel, ScreenSource& screens, PointerSource& pointer,
             QObject* parent = nullptr);
  ~NotchShell() override;

  // Picks the screen, writes the notch geometry into the store and places the panel.
  void layout();
  // The notch as currently drawn, grown by 4 on every side; nothing while no screen is known.
  std::optional<QRectF> notchRect() const;
  std::optional<ScreenInfo> screen() const { return screen_; }

  HoverController& hover() { return *hover_; }
  // Checks the pointer every `seconds` and reports a move when it changed.
  void watchPointer(double seconds = 0.05);
  // Events of the panel's own window (button release, drag over the notch).
  void localMouse(HoverController::Mouse type) { hover_->trackMouse(type); }

  std::function<void(const QString&)> playSound;
  std::function<void()> dragEnded;

 private:
  NotchState& store_;
  PanelSurface& panel_;
  ScreenSource& screens_;
  PointerSource& pointer_;
  std::optional<ScreenInfo> screen_;
  HoverController* hover_ = nullptr;
  std::optional<QPointF> lastPointer_;
  double islandTop_ = 4;
};
