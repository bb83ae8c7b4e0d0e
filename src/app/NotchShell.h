#pragma once
#include "app/HoverController.h"
#include "platform/Scheduler.h"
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
// expansion from the pointer position. Where the window system reports pointer motion, the position
// is read on motion, polled while the pointer is within reach of the island and otherwise looked at
// only with the one-second tick (for warps, which report no motion); without such reports it is
// polled all the time.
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
  // Follows the pointer, reading it at most every `seconds`, and reports a move when it changed.
  void watchPointer(double seconds = 0.05);
  // The position is polled right now (always without motion events; near the island with them).
  bool pointerPolling() const { return poll_.has_value(); }
  bool pointerEvents() const { return events_; }
  // How many reports of motion came from the window system.
  int motionBatches() const { return motionBatches_; }
  // How far around the island the pointer counts as within reach.
  static constexpr double kReach = 48;
  // Near the island, polling stops after the pointer rested this long (the next motion restarts it).
  static constexpr double kSettle = 2;
  // Events of the panel's own window (button release, drag over the notch).
  void localMouse(HoverController::Mouse type) { hover_->trackMouse(type); }

  std::function<void(const QString&)> playSound;
  std::function<void()> dragEnded;
  // A drag of a control inside the open panel (a fan slider) keeps it open past its outline.
  std::function<bool()> heldByDrag;

 private:
  NotchState& store_;
  PanelSurface& panel_;
  ScreenSource& screens_;
  PointerSource& pointer_;
  std::optional<ScreenInfo> screen_;
  HoverController* hover_ = nullptr;
  bool checkPointer();
  bool movedTo(const QPointF& p);  // true when p is news
  void pointerMoved();
  void followPointer();
  bool nearIsland() const;
  void stopPolling();

  std::optional<QPointF> lastPointer_;
  double pollEvery_ = 0.05;
  bool events_ = false;
  bool motionPending_ = false;
  int motionBatches_ = 0;
  double stillFor_ = 0;
  std::optional<Scheduler::Handle> poll_;
  std::optional<Scheduler::Handle> throttle_;
  double islandTop_ = 4;
};
