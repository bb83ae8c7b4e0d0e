#pragma once
#include <QPointF>
#include <functional>
#include <optional>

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

  // For a look now and then that must not wait: where the pointer was when the previous glance()
  // asked (the window system answers meanwhile), with the question asked again. Nothing while that
  // answer is not in. By default, position().
  virtual std::optional<QPointF> glance() { return position(); }

  // Asks the window system (the X server on Linux).
  static PointerSource& system();
};
