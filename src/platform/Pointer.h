#pragma once
#include <QPointF>
#include <functional>

class QObject;

// Where the pointer is, in desktop coordinates.
class PointerSource {
 public:
  virtual ~PointerSource() = default;
  virtual QPointF position() const = 0;
  // Calls `moved` on the main thread soon after the pointer moved anywhere on the desktop (a burst
  // of motion may come as one call), until `context` is gone. false: the window system does not
  // tell, and the caller has to poll.
  virtual bool watchMotion(QObject* context, std::function<void()> moved) {
    (void)context;
    (void)moved;
    return false;
  }

  // Asks for the position now, without waiting for the answer: the next position() soon after
  // takes it instead of asking and waiting then. Nothing by default.
  virtual void prefetch() {}

  // Asks the window system (the X server on Linux).
  static PointerSource& system();
};
