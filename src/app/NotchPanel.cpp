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
  contentSize_ = content;
  islandTop_ = islandTop;
  setGeometry(frame.toAlignedRect());
  updateShape();
}

void NotchPanel::setPassThrough(bool passThrough) {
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
  const bool composited = compositing();
  QRectF r = PanelGeometry::contentRect(width() > 0 ? width() : PanelGeometry::kPanelWidth, contentSize_,
                                        islandTop_, composited ? kShadowRoom : 0);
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

void NotchPanel::preferX11() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                       qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
  if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
}

bool NotchPanel::event(QEvent* e) {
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
