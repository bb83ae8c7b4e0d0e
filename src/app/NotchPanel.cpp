#include "app/NotchPanel.h"

#include "app/PanelGeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QSurfaceFormat>

#ifdef QM_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
constexpr double kShadowRoom = 24;  // room for the drop shadow and the glow when composited

QSurfaceFormat alphaFormat() {
  QSurfaceFormat f = QSurfaceFormat::defaultFormat();
  f.setAlphaBufferSize(8);
  return f;
}
}  // namespace

NotchPanel::NotchPanel(QWindow* parent) : QQuickWindow(parent) {
  setFormat(alphaFormat());
  setColor(Qt::transparent);
  // Bypassing the window manager keeps the panel on every desktop, above the others, unfocused.
  setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
           Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput);
  setTitle(QStringLiteral("Quillmaren"));
  // Hover comes from the window's own crossings there: it always takes the pointer.
  if (underXWayland()) setFlag(Qt::WindowTransparentForInput, false);
}

// A shrink still scheduled does nothing once the panel is gone (it is the context).
NotchPanel::~NotchPanel() = default;

void NotchPanel::scheduleShrink() {
  if (shrink_) Scheduler::instance().cancel(*shrink_);
  shrink_ = Scheduler::instance().after(kShrinkAfter, this, [this] {
    shrink_.reset();
    applyArea(wanted_);
  });
}

void NotchPanel::setContent(QQuickItem* item) {
  if (content_ && content_ != item) content_->setParentItem(nullptr);
  content_ = item;
  if (!item) return;
  item->setParentItem(contentItem());
  item->setPosition(-QPointF(area_.topLeft()));
  item->setSize(frame_.size());
}

void NotchPanel::placePanel(const QRectF& frame, QSizeF content, double islandTop) {
  contentSize_ = content;
  islandTop_ = islandTop;
  if (frame.toAlignedRect() != frame_.toAlignedRect()) {
    frame_ = QRectF(frame.toAlignedRect());
    area_ = QRect();  // a new screen or frame: placed afresh, nothing kept from the old one
    if (content_) content_->setSize(frame_.size());
  }
  // Asked of the X server here, on every layout, not on each frame of a rounding animation.
  composited_ = compositing();
  updateShape();
}

void NotchPanel::setPassThrough(bool passThrough) {
  // Under XWayland an empty input shape would hide the island from its own crossing events, which
  // drive hover there, while the compositor still would not pass the clicks on: it takes them.
  if (underXWayland()) passThrough = false;
  if (passThrough == this->passThrough()) return;
  setFlag(Qt::WindowTransparentForInput, passThrough);
}

void NotchPanel::setMaskRadius(double r) {
  if (qFuzzyCompare(r + 1, maskRadius_ + 1)) return;
  maskRadius_ = r;
  updateShape();
  Q_EMIT maskRadiusChanged();
}

void NotchPanel::setCardMask(const QRectF& card) {
  if (card == cardMask_) return;
  cardMask_ = card;
  updateShape();
  Q_EMIT maskRadiusChanged();
}

void NotchPanel::setIslandMaskWidth(double w) {
  if (qFuzzyCompare(w + 1, islandWidth_ + 1)) return;
  islandWidth_ = w;
  updateShape();
  Q_EMIT maskRadiusChanged();
}

void NotchPanel::setIslandMaskHeight(double h) {
  if (qFuzzyCompare(h + 1, islandHeight_ + 1)) return;
  islandHeight_ = h;
  updateShape();
  Q_EMIT maskRadiusChanged();
}

void NotchPanel::updateShape() {
  const bool composited = composited_;
  const double panelWidth = frame_.width() > 0 ? frame_.width() : PanelGeometry::kPanelWidth;
  QRectF r = PanelGeometry::contentRect(panelWidth, contentSize_, islandTop_, composited ? kShadowRoom : 0);
  // Without a compositor the empty gap above the island would show black.
  if (!composited) r.setTop(std::min(r.bottom(), islandTop_));
  if (r.isEmpty()) {
    // Nothing measured yet: a token pixel keeps the window mapped without covering anything.
    shape_ = QRegion(QRect(int(panelWidth / 2), 0, 1, 1));
  } else if (composited || maskRadius_ <= 0) {
    shape_ = QRegion(r.toAlignedRect());
  } else {
    // Without a compositor the corners would show as black: cut them round. A card toast below
    // the island is cut out on its own, so the room around and above it stays see-through.
    const bool card = !cardMask_.isEmpty() && cardMask_.top() > r.top() && cardMask_.top() < r.bottom();
    QRectF island = r;
    if (card) {
      const double w = islandWidth_ > 0 ? std::min(r.width(), islandWidth_) : r.width();
      const double below = cardMask_.top() - r.top();
      island = QRectF(r.center().x() - w / 2, r.top(), w,
                      islandHeight_ > 0 ? std::min(below, islandHeight_) : below);
    }
    QPainterPath p;
    const double rad = std::min(maskRadius_, std::min(island.width(), island.height()) / 2);
    p.addRoundedRect(island, rad, rad);
    if (islandTop_ <= 0)
      p.addRect(QRectF(island.left(), island.top(), island.width(),
                       island.height() / 2));  // a notch meets the edge
    if (card) {
      const double cr = std::min(cardMaskRadius_, std::min(cardMask_.width(), cardMask_.height()) / 2);
      p.addRoundedRect(cardMask_, cr, cr);
    }
    shape_ = QRegion(p.simplified().toFillPolygon().toPolygon());
  }
  // The window covers what is drawn: the island with its shadow room, a card toast below it.
  QRect drawn = shape_.boundingRect();
  if (!cardMask_.isEmpty()) {
    const double room = composited ? kShadowRoom : 0;
    drawn |= cardMask_.adjusted(-room, 0, room, room).toAlignedRect();
  }
  const QRect before = wanted_;
  wanted_ = drawn.intersected(QRect(QPoint(0, 0), frame_.size().toSize()));
  if (wanted_.isEmpty()) wanted_ = QRect(int(panelWidth / 2), 0, 1, 1);
  fit(wanted_ != before);
}

// Grows at once to hold both what was drawn and what will be, so an opening animation starts
// inside the window; shrinks once the drawing has settled.
void NotchPanel::fit(bool changed) {
  if (frame_.isEmpty()) return;
  if (area_.isEmpty())
    applyArea(wanted_);
  else if (!area_.contains(wanted_))
    applyArea(area_.united(wanted_));
  else
    applyMask();
  // Every change of what is drawn starts its animation anew: the wait starts again with it.
  if (area_ == wanted_) {
    if (shrink_) Scheduler::instance().cancel(*shrink_);
    shrink_.reset();
  } else if (changed || !shrink_) {
    scheduleShrink();
  }
}

void NotchPanel::applyArea(const QRect& area) {
  const bool moved = area.topLeft() != area_.topLeft();
  area_ = area;
  // The content keeps its place on screen: it moves against the window by as much as the window
  // moves within the panel.
  if (content_ && moved) content_->setPosition(-QPointF(area_.topLeft()));
  setGeometry(area_.translated(frame_.topLeft().toPoint()));
  // The window system's input region is the window's size at the moment clicks were last let in:
  // a window that took clicks while small would take them in that corner only once it grew.
  if (!passThrough()) {
    setFlag(Qt::WindowTransparentForInput, true);
    setFlag(Qt::WindowTransparentForInput, false);
  }
  applyMask();
  repaintSoon();
}

// A window that shrinks or moves keeps the old pixels at its origin, and a still scene draws no new
// frame by itself: the whole window is exposed, as the X server does for a new one, and drawn anew
// at once. Under XWayland once more a little later: a frame drawn before the compositor tied the X
// window to its surface may never reach the screen.
void NotchPanel::repaintSoon() {
  if (!isVisible()) return;
  repaintWhole();
  if (!underXWayland()) return;
  for (const double seconds : {0.3, 1.2})
    Scheduler::instance().after(seconds, this, [this] { repaintWhole(); });
}

void NotchPanel::repaintWhole() {
#ifdef QM_HAVE_XCB
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection() || !handle() || !isExposed()) return;
  xcb_clear_area(x11->connection(), 1, xcb_window_t(winId()), 0, 0, 0, 0);
  xcb_flush(x11->connection());
#endif
}

// Composited, the window shows what it draws while an animation runs across it; without a
// compositor the transparent rest would show black, so the shape follows the island at once.
void NotchPanel::applyMask() {
  setMask(composited_ ? QRegion(QRect(QPoint(0, 0), area_.size())) : shapeRegion());
}

bool NotchPanel::compositing() {
#ifdef QM_HAVE_XCB
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  const QByteArray name = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
  if (!atom) return false;
  const xcb_atom_t a = atom->atom;
  free(atom);
  if (a == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
  const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
  free(owner);
  return owned;
#else
  return false;
#endif
}

bool NotchPanel::underXWayland() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

QString NotchPanel::cannotRun() {
  const QString forced = qEnvironmentVariable("QT_QPA_PLATFORM");
  const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                              qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
  if (forced.startsWith(QLatin1String("wayland")))
    return QStringLiteral("the island needs X11 or XWayland: QT_QPA_PLATFORM=%1 is not supported")
        .arg(forced);
  if (waylandSession && qEnvironmentVariableIsEmpty("DISPLAY") && forced.isEmpty())
    return QStringLiteral(
        "the island needs XWayland in a Wayland session, and this session has none (no DISPLAY)");
  return QString();
}

void NotchPanel::preferX11() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                       qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
  if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
}

bool NotchPanel::event(QEvent* e) {
  if (e->type() == QEvent::Expose && !std::exchange(exposedOnce_, true)) repaintSoon();
  if (onLocalMouse) {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      onLocalMouse(HoverController::Mouse::LeftUp);
    } else if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) {
      onLocalMouse(HoverController::Mouse::LeftDragged);
    } else if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
      onLocalMouse(HoverController::Mouse::LeftDragged);
    }
  }
  return QQuickWindow::event(e);
}
