#pragma once
#include "platform/Pointer.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>
#include <functional>

// The pointer as one window sees it: where it is while over the window (or dragging from it), and
// "away" once it has left. Under XWayland the X server learns the pointer's position only while it
// is over one of its own windows, so a global reading freezes at the last point over the island;
// the window's own crossing events still say when it left.
class PanelPointer final : public QObject, public PointerSource {
  Q_OBJECT
 public:
  explicit PanelPointer(QWindow* window, QObject* parent = nullptr);
  ~PanelPointer() override;

  // Where the pointer was last seen over the window; far off the desktop once it left.
  QPointF position() const override;
  bool watchMotion(QObject* context, std::function<void()> moved) override;
  bool inside() const { return inside_; }
  // Off every screen: no island contains it.
  static constexpr double kAway = -1e6;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void seen(QPointF global, bool inside);

  QPointer<QWindow> window_;
  QPointer<QObject> context_;
  std::function<void()> moved_;
  QPointF at_{kAway, kAway};
  bool inside_ = false;
};
