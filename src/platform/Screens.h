#pragma once
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

// One display as the notch layout sees it. Coordinates are the desktop's (y grows downwards).
struct ScreenInfo {
  QString name;
  QRectF frame;                       // whole screen
  double safeTop = 0;                 // height of a camera housing at the top edge; 0 when none
  std::optional<QRectF> auxTopLeft;   // usable strip left of the housing, when the screen has one
  std::optional<QRectF> auxTopRight;  // usable strip right of the housing
  double statusBarHeight = 0;         // height of a top panel, when the desktop has one
  QRectF workArea;                    // what panels and docks leave free; empty: the whole screen
};

// The screens of the desktop, in the system's order, and the main one.
class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  virtual QList<ScreenInfo> screens() const = 0;
  // Index into screens() of the main screen; nothing when there is no screen at all.
  virtual std::optional<int> mainScreen() const = 0;

  // The desktop's screens (no screen on Linux has a camera housing).
  static ScreenSource& system();
};
