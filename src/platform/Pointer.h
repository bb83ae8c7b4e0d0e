#pragma once
#include <QPointF>

// Where the pointer is, in desktop coordinates.
class PointerSource {
 public:
  virtual ~PointerSource() = default;
  virtual QPointF position() const = 0;

  // Asks the window system (the X server on Linux).
  static PointerSource& system();
};
