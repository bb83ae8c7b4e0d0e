/*
 * Answers where the screens and the pointer are, through two sources built on first use and kept
 * until the program ends. Screen data is read from Qt anew on each call, so nothing here has to be
 * refreshed when a monitor changes. The pointer comes from QCursor until watchMotion() has set up
 * a RawMotion connection; from then on position() and glance() prefer that connection while no
 * screen is scaled.
 */
#include "platform/Screens.h"
#include "platform/Pointer.h"
#include "platform/linux/RawMotion.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace {
class QtScreens final : public ScreenSource {
 public:
  QList<ScreenInfo> screens() const override {
    QList<ScreenInfo> out;
    for (QScreen* s : QGuiApplication::screens()) {
      ScreenInfo info;
      info.name = s->name();
      info.frame = QRectF(s->geometry());
      // A top panel shows as a smaller available area that starts lower.
      info.statusBarHeight = std::max(0, s->availableGeometry().top() - s->geometry().top());
      // Follows the struts the window manager publishes (_NET_WORKAREA).
      info.workArea = QRectF(s->availableGeometry());
      out.append(info);
    }
    return out;
  }
  std::optional<int> mainScreen() const override {
    const QList<QScreen*> all = QGuiApplication::screens();
    if (all.isEmpty()) return std::nullopt;
    // indexOf gives -1 when the primary screen is not in the list; the first screen then stands
    // in, so a non-empty list always yields a usable index.
    const int i = int(all.indexOf(QGuiApplication::primaryScreen()));
    return i >= 0 ? i : 0;
  }
};

class QtPointer final : public PointerSource {
 public:
  QPointF position() const override {
    // The motion connection answers in device pixels, which are desktop coordinates only unscaled.
    if (raw_ && unscaled())
      if (const std::optional<QPoint> p = raw_->position()) return QPointF(*p);
    return QPointF(QCursor::pos());
  }
  std::optional<QPointF> glance() override {
    if (!raw_ || !unscaled()) return position();
    // An empty result is passed on instead of falling back to position(), which could wait for the
    // server.
    const std::optional<QPoint> p = raw_->glance();
    return p ? std::optional<QPointF>(*p) : std::nullopt;
  }
  bool watchMotion(QObject* context, std::function<void()> moved) override {
    if (!context || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    std::unique_ptr<RawMotion> raw = RawMotion::open(context);
    if (!raw) return false;
    raw_ = raw.get();
    // release() leaves the object to its parent, context; when that is destroyed, raw_ turns null
    // and position() uses QCursor again.
    QObject::connect(raw.release(), &RawMotion::moved, context, std::move(moved));
    return true;
  }

 private:
  static bool unscaled() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::all_of(screens.begin(), screens.end(),
                       [](QScreen* s) { return s->devicePixelRatio() == 1.0; });
  }
  QPointer<RawMotion> raw_;
};
}  // namespace

ScreenSource& ScreenSource::system() {
  static QtScreens s;
  return s;
}

PointerSource& PointerSource::system() {
  static QtPointer p;
  return p;
}
