#include "app/NotchPanel.h"

#include "app/PanelGeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QSurfaceFormat>
#include <QTimer>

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

NotchPanel::NotchPanel(QWindow* parent) : QQuickWindow(parent), keepInput_(underXWayland()) {
  setFormat(alphaFormat());
  setColor(Qt::transparent);
  // Bypassing the window manager keeps the panel on every desktop, above the others, unfocused.
  setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
           Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput);
  setTitle(QStringLiteral("Quillmaren"));
  connect(contentItem(), &QQuickItem::widthChanged, this, [this] {
    if (content_) content_->setWidth(contentItem()->width());
  });
  connect(contentItem(), &QQuickItem::heightChanged, this, [this] {
    if (content_) content_->setHeight(contentItem()->height());
  });
}

NotchPanel::~NotchPanel() = default;

void NotchPanel::setContent(QQuickItem* item) {
  if (content_ && content_ != item) content_->setParentItem(nullptr);
  content_ = item;
  if (!item) return;
  item->setParentItem(contentItem());
  item->setPosition(QPointF(0, 0));
  item->setSize(contentItem()->size());
}

void NotchPanel::placePanel(const QRectF& frame, QSizeF content, double islandTop) {
  hung_ = false;
  contentSize_ = content;
  islandTop_ = islandTop;
  margin_ = compositing() ? kShadowRoom : 0;
  setGeometry(frame.toAlignedRect());
  updateShape();
}

void NotchPanel::hang(QPointF anchor, QSizeF content, double islandTop) {
  hung_ = true;
  anchor_ = anchor;
  contentSize_ = content;
  islandTop_ = islandTop;
  margin_ = compositing() ? kShadowRoom : 0;
  fit();
}

QSizeF NotchPanel::shapeContent() const {
  if (!hung_) return contentSize_;
  return contentSize_.expandedTo(drawn_);
}

QRect NotchPanel::islandFrame() const {
  return PanelGeometry::islandFrame(anchor_, shapeContent(), islandTop_, margin_).toAlignedRect();
}

// Grows at once; shrinks only once the content rests, so a closing animation is never cut off.
void NotchPanel::fit() {
  if (!hung_) return;
  QRect frame = islandFrame();
  const QRect now = geometry();
  if (settling_ && now.isValid() && now.top() == frame.top()) {
    const int w = std::max(frame.width(), now.width());
    const int h = std::max(frame.height(), now.height());
    frame = QRect(int(anchor_.x()) - w / 2, frame.top(), w, h);
  }
  if (frame != now) {
    setGeometry(frame);
    // The content follows now, not with the window system's resize event: drawn in between, the
    // island would sit off the anchor for a frame.
    if (content_) content_->setSize(frame.size());
  }
  updateShape();
}

void NotchPanel::setDrawnSize(QSizeF size) {
  if (size == drawn_) return;
  drawn_ = size;
  fit();
  Q_EMIT maskRadiusChanged();
}

void NotchPanel::setSettling(bool settling) {
  if (settling == settling_) return;
  settling_ = settling;
  // Animations advance only with drawn frames: where frames stall the window still comes to rest.
  if (settling)
    QTimer::singleShot(kSettleLimitMs, this, [this, started = ++settleRuns_] {
      if (settling_ && settleRuns_ == started) setSettling(false);
    });
  fit();
  Q_EMIT maskRadiusChanged();
}

void NotchPanel::setPassThrough(bool passThrough) {
  // Under XWayland an input shape does not pass clicks on to the compositor's other windows, and
  // a window that ignores input hears no enter or leave: it keeps its input and is small instead.
  if (keepInput_) passThrough = false;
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
  const bool composited = margin_ > 0;
  QRectF r = PanelGeometry::contentRect(width() > 0 ? width() : PanelGeometry::kPanelWidth, shapeContent(),
                                        islandTop_, margin_);
  // Without a compositor the empty gap above the island would show black.
  if (!composited) r.setTop(std::min(r.bottom(), islandTop_));
  if (r.isEmpty()) {
    // Nothing measured yet: a token pixel keeps the window mapped without covering anything.
    shape_ = QRegion(QRect(int(width() / 2), 0, 1, 1));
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
  setMask(shape_);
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

QString NotchPanel::needsXWayland() {
  const QString forced = qEnvironmentVariable("QT_QPA_PLATFORM").section(u';', 0, 0).trimmed();
  if (forced.startsWith(QLatin1String("wayland")))
    return QStringLiteral("QT_QPA_PLATFORM=%1 asks for a native Wayland window").arg(forced);
  if (!forced.isEmpty() && forced != QLatin1String("xcb")) return {};
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                       qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
  if (wayland && qEnvironmentVariableIsEmpty("DISPLAY"))
    return QStringLiteral("this Wayland session has no X display (DISPLAY is not set)");
  return {};
}

QPointF NotchPanel::OwnPointer::position() const {
  // Far outside every screen: nothing counts as hovered.
  return at.value_or(QPointF(-1e6, -1e6));
}

bool NotchPanel::OwnPointer::watchMotion(QObject* c, std::function<void()> m) {
  context = c;
  moved = std::move(m);
  return true;
}

void NotchPanel::pointerAt(std::optional<QPointF> at) {
  own_.at = at;
  if (own_.context && own_.moved) own_.moved();
}

void NotchPanel::preferX11() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                       qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
  if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
}

bool NotchPanel::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Expose:
      // A compositor may map the window after Qt drew its first frames and show nothing until
      // the next one (wlroots under XWayland): frames again once it is on screen.
      if (!shownOnce_ && isExposed()) {
        shownOnce_ = true;
        for (int ms : {250, 1000}) QTimer::singleShot(ms, this, [this] { update(); });
      }
      break;
    case QEvent::Enter:
      pointerAt(static_cast<QEnterEvent*>(e)->globalPosition());
      if (onCrossing) onCrossing();
      break;
    case QEvent::Leave:
      pointerAt(std::nullopt);
      if (onCrossing) onCrossing();
      break;
    case QEvent::MouseMove:
      pointerAt(static_cast<QMouseEvent*>(e)->globalPosition());
      break;
    default:
      break;
  }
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
