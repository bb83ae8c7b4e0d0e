// The tray icon on X11 desktops without a StatusNotifierWatcher: a small window handed to the
// system tray manager (the owner of _NET_SYSTEM_TRAY_S<screen>), which embeds it. A new manager
// announces itself with a MANAGER message on the root window; the icon docks there again.
#include "platform/linux/TrayParts.h"

#include <QAbstractNativeEventFilter>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <optional>

#ifdef QM_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
#ifdef QM_HAVE_XCB
// A view of Qt's own connection: nothing here is owned or freed, and `screen` points into the
// connection's setup data, so it is valid only as long as the connection.
struct X11 {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_screen_t* screen = nullptr;
  int screenNumber = 0;
};

// Empty when the application does not run on X11, has no connection, or DISPLAY names a screen the
// server does not have.
std::optional<X11> x11() {
  auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!native || !native->connection()) return std::nullopt;
  X11 x;
  x.conn = native->connection();
  // ":0.1" names screen 1; no screen part is screen 0.
  const QByteArray display = qgetenv("DISPLAY");
  // The dot is searched for only after the last colon, because a host name may contain dots too:
  // "a.b:0.1" gives screen 1, and "a.b:0" gives screen 0.
  const qsizetype colon = display.lastIndexOf(':');
  const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
  if (colon >= 0 && dot > colon) x.screenNumber = display.mid(dot + 1).toInt();
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.conn));
  for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
    if (i == x.screenNumber) {
      x.screen = it.data;
      x.root = it.data->root;
    }
  }
  if (!x.screen) return std::nullopt;
  return x;
}

// Waits for the server's answer. The atom is created if it does not exist yet, and a failed
// request gives XCB_NONE. The reply is allocated by xcb and must be freed here.
xcb_atom_t atom(xcb_connection_t* conn, const QByteArray& name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      conn, xcb_intern_atom(conn, false, uint16_t(name.size()), name.constData()), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  free(r);
  return a;
}

// XCB_NONE stands both for a selection nobody owns and for a failed request; callers treat the two
// alike, as no tray.
xcb_window_t selectionOwner(const X11& x, xcb_atom_t selection) {
  xcb_get_selection_owner_reply_t* r =
      xcb_get_selection_owner_reply(x.conn, xcb_get_selection_owner(x.conn, selection), nullptr);
  const xcb_window_t owner = r ? r->owner : XCB_NONE;
  free(r);
  return owner;
}

// Each screen has its own tray selection: screen 0 gives "_NET_SYSTEM_TRAY_S0".
QByteArray selectionName(const X11& x) {
  return "_NET_SYSTEM_TRAY_S" + QByteArray::number(x.screenNumber);
}

// The manager names the visual its icons should use; a 32-bit one lets the icon be see-through.
bool managerTakesAlpha(const X11& x, xcb_window_t owner) {
  const xcb_atom_t visualAtom = atom(x.conn, "_NET_SYSTEM_TRAY_VISUAL");
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      x.conn, xcb_get_property(x.conn, false, owner, visualAtom, XCB_ATOM_VISUALID, 0, 1), nullptr);
  xcb_visualid_t visual = 0;
  // A missing property comes back with format 0 and no data, so type size and length are tested
  // before the value is read.
  if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
    visual = *static_cast<const uint32_t*>(xcb_get_property_value(r));
  free(r);
  if (!visual) return false;
  // The property holds only a visual id, so the screen's depths are searched for it. A visual
  // found under depth 24 gives false, one under depth 32 gives true, and an unknown id counts as
  // opaque.
  for (auto d = xcb_screen_allowed_depths_iterator(x.screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == visual) return d.data->depth == 32;
  }
  return false;
}
#endif

// The icon's tooltip: one line of text in a small window beside the icon.
class TipWindow : public QRasterWindow {
 public:
  explicit TipWindow(const QString& text) {
    setObjectName(QStringLiteral("trayTip"));
    // The title doubles as storage for the text: paintEvent() draws title().
    setTitle(text);
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    const QFontMetrics metrics(font_);
    // Leaves 8 pixels on the left and right of the text and 4 above and below.
    resize(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r(QPoint(), size());
    p.fillRect(r, QColor(0xf7, 0xf7, 0xf7));
    p.setPen(QColor(0xa8, 0xa8, 0xa8));
    // An outline is drawn one pixel beyond the rectangle's width and height, so it is shrunk by
    // one to keep the right and bottom edges inside the window.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(0x1d, 0x1d, 0x1f));
    p.setFont(font_);
    p.drawText(r, Qt::AlignCenter, title());
  }

 private:
  QFont font_;
};

// The icon itself: the island, a left click to activate, a right click for the menu, the tooltip
// after the pointer rests on it.
class IconWindow : public QRasterWindow {
 public:
  IconWindow() {
    // Single shot: one stay of the pointer shows the tip once, 600 ms after it entered.
    tipDelay_.setSingleShot(true);
    tipDelay_.setInterval(600);
    QObject::connect(&tipDelay_, &QTimer::timeout, &tipDelay_, [this] { showTip(); });
  }

  // The owner fills these in before the window is created. An empty callback makes that button do
  // nothing.
  std::function<void()> activate;
  std::function<void(QPoint)> menu;
  QString tip;
  bool alpha = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Source mode replaces the old pixels. With normal blending a transparent fill would change
    // nothing and earlier drawing would stay visible.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Without a see-through visual the tray's own colour is unknown: a neutral dark one.
    p.fillRect(QRect(QPoint(), size()), alpha ? QColor(Qt::transparent) : QColor(0x30, 0x30, 0x30));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int side = std::min(width(), height());
    const qreal dpr = devicePixelRatio();
    // The picture is drawn at device pixels and then marked with the ratio, so it stays sharp:
    // side 22 at ratio 1.5 gives 33 pixels, shown at 22. The lower bound of 1 avoids asking for an
    // empty picture.
    QImage img = TrayParts::icon(std::max(1, int(std::lround(side * dpr))));
    img.setDevicePixelRatio(dpr);
    p.drawImage(QPointF((width() - side) / 2.0, (height() - side) / 2.0), img);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Enter && !tip.isEmpty()) tipDelay_.start();
    // Leaving or pressing both cancels a tip that is still waiting and removes one already shown,
    // so it does not cover the menu.
    if (e->type() == QEvent::Leave || e->type() == QEvent::MouseButtonPress) {
      tipDelay_.stop();
      tipWindow_.reset();
    }
    return QRasterWindow::event(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release; the press has already removed the tip.
    if (e->button() == Qt::LeftButton && activate)
      activate();
    else if (e->button() == Qt::RightButton && menu)
      menu(e->globalPosition().toPoint());
  }

 private:
  // Below the icon, or above it where a bottom panel leaves no room.
  void showTip() {
    tipWindow_ = std::make_unique<TipWindow>(tip);
    const QPoint icon = mapToGlobal(QPoint(0, 0));
    const QRect area = screen() ? screen()->geometry() : QRect();
    const QSize size = tipWindow_->size();
    int y = icon.y() + height() + 4;
    // With a screen 1080 high, an icon at y 1058 of height 22 and a tip of height 24, the place
    // below is 1084 and would end at 1108, so the tip goes to 1058 - 24 - 4 = 1030.
    if (y + size.height() > area.bottom() + 1) y = icon.y() - size.height() - 4;
    // Centred under the icon but held inside the screen: on a 1920 wide screen a 300 wide tip
    // starts at 1620 at the latest. The inner max keeps the upper limit from falling below the
    // lower one, which std::clamp does not allow, when the tip is wider than the screen.
    const int x = std::clamp(icon.x() + width() / 2 - size.width() / 2, area.left(),
                             std::max(area.left(), area.right() + 1 - size.width()));
    tipWindow_->setPosition(x, y);
    tipWindow_->show();
  }

  QTimer tipDelay_;
  std::unique_ptr<TipWindow> tipWindow_;
};

// While shown_ is set the host follows the tray manager: dock() builds a new window for each
// manager, and the native event filter reports when one comes, goes or embeds the icon. window_
// may be null in the meantime.
class XEmbedHost final : public TrayHost, public QAbstractNativeEventFilter {
 public:
  ~XEmbedHost() override { remove(); }

  bool show(const QString& tooltip, const QList<TrayEntry>& entries,
            std::function<void()> activate) override {
    tooltip_ = tooltip;
    entries_ = entries;
    activate_ = std::move(activate);
    // Only the tip has to be handed on. The window's click callbacks read activate_ and entries_
    // when they run, so they use the new values anyway.
    if (window_) window_->tip = tooltip;
    // Still true while no manager is present, because the filter docks the icon when the next one
    // appears.
    if (shown_) return true;
#ifdef QM_HAVE_XCB
    x_ = x11();
    if (!x_) return false;
    selection_ = atom(x_->conn, selectionName(*x_));
    opcode_ = atom(x_->conn, "_NET_SYSTEM_TRAY_OPCODE");
    managerAtom_ = atom(x_->conn, "MANAGER");
    xembedInfo_ = atom(x_->conn, "_XEMBED_INFO");
    // A new manager announces itself to the root window's structure listeners.
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(x_->conn, xcb_get_window_attributes(x_->conn, x_->root), nullptr);
    // Setting the mask replaces this client's whole event selection on the root window. The
    // current mask is kept in it, otherwise Qt would stop receiving the root events it asked for.
    const uint32_t mask = (attrs ? attrs->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    free(attrs);
    xcb_change_window_attributes(x_->conn, x_->root, XCB_CW_EVENT_MASK, &mask);
    qGuiApp->installNativeEventFilter(this);
    // Set before dock(), which returns at once when the host is not shown.
    shown_ = true;
    dock();
    // Without a manager at this moment the filter is removed again and the caller gets false.
    if (owner_ != XCB_NONE) return true;
    remove();
#endif
    return false;
  }

  // shown_ is cleared first, so a dock() still waiting in the event loop does nothing when its
  // turn comes.
  void remove() override {
    if (!shown_) return;
    shown_ = false;
    TrayMenuPopup::close();
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    window_.reset();
#ifdef QM_HAVE_XCB
    owner_ = XCB_NONE;
#endif
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
#ifdef QM_HAVE_XCB
    // Sees the application's native events while installed. It returns false in each case, so Qt
    // goes on handling them as usual.
    if (type != "xcb_generic_event_t" || !shown_) return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as MANAGER messages are. It is masked off
    // so that they match the plain event codes.
    switch (ev->response_type & 0x7f) {
      case XCB_CLIENT_MESSAGE: {
        auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
        // MANAGER is used for other selections too; the second data word names which one, and only
        // this screen's tray counts.
        if (cm->type == managerAtom_ && cm->format == 32 && cm->data.data32[1] == selection_)
          later([this] { dock(); });
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        // The manager went away and handed the icon back to the root window: hide it until the
        // next manager comes.
        if (owner_ != XCB_NONE && d->window == owner_) {
          owner_ = XCB_NONE;
          later([this] { window_.reset(); });
        }
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        // Embedded: Qt maps the window itself (so that it draws it), then the manager is told.
        auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
        // A new parent other than the root means that the manager has taken the icon in. Being
        // handed back to the root is ignored here.
        if (window_ && r->window == xcb_window_t(window_->winId()) && r->parent != x_->root)
          later([this] {
            // Checked again because the window may have been destroyed or shown since the event
            // was queued.
            if (!window_ || window_->isVisible()) return;
            window_->show();
            setMapped(xcb_window_t(window_->winId()), true);
          });
        break;
      }
      default:
        break;
    }
#else
    Q_UNUSED(type);
    Q_UNUSED(message);
#endif
    return false;
  }

 private:
  // Events are read inside Qt's own handling: act on them once it has returned.
  void later(std::function<void()> f) {
    // guard_ is the context object, so calls still waiting are dropped when the host is destroyed
    // and do not reach a dead `this`.
    QTimer::singleShot(0, &guard_, std::move(f));
  }

#ifdef QM_HAVE_XCB
  // XEmbed version 0; whether the embedder should show the window.
  void setMapped(xcb_window_t id, bool mapped) {
    const uint32_t info[2] = {0, mapped ? 1u : 0u};
    xcb_change_property(x_->conn, XCB_PROP_MODE_REPLACE, id, xembedInfo_, xembedInfo_, 32, 2, info);
    xcb_flush(x_->conn);
  }
#endif

  // Starts over with the current manager: asks who owns the selection, discards the old window,
  // creates a new one and requests docking. The window stays hidden until the reparent event shows
  // that it was embedded.
  void dock() {
#ifdef QM_HAVE_XCB
    if (!shown_) return;
    owner_ = selectionOwner(*x_, selection_);
    window_.reset();
    if (owner_ == XCB_NONE) return;
    // Told when this manager goes away.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_->conn, owner_, XCB_CW_EVENT_MASK, &structure);

    window_ = std::make_unique<IconWindow>();
    window_->alpha = managerTakesAlpha(*x_, owner_);
    // The alpha channel has to be requested before create(), since the native window's visual is
    // chosen there.
    if (window_->alpha) {
      QSurfaceFormat format = window_->format();
      format.setAlphaBufferSize(8);
      window_->setFormat(format);
    }
    window_->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    window_->setTitle(QStringLiteral("Quillmaren"));
    window_->resize(22, 22);
    window_->tip = tooltip_;
    window_->activate = [this] {
      if (activate_) activate_();
    };
    window_->menu = [this](QPoint at) { TrayMenuPopup::open(entries_, at); };
    // Creates the native window without showing it, because its id is needed for the property and
    // the request below.
    window_->create();
    const xcb_window_t id = xcb_window_t(window_->winId());
    // The property is in place before the request is sent, so the manager finds the icon marked as
    // not yet mapped.
    setMapped(id, false);
    xcb_client_message_event_t dock{};
    dock.response_type = XCB_CLIENT_MESSAGE;
    dock.format = 32;
    dock.window = owner_;
    dock.type = opcode_;
    dock.data.data32[0] = XCB_CURRENT_TIME;
    dock.data.data32[1] = 0;  // SYSTEM_TRAY_REQUEST_DOCK
    dock.data.data32[2] = id;
    // The request goes straight to the manager's window. The flush sends it now; otherwise it
    // could stay in xcb's output buffer.
    xcb_send_event(x_->conn, false, owner_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&dock));
    xcb_flush(x_->conn);
#endif
  }

  QString tooltip_;
  QList<TrayEntry> entries_;
  std::function<void()> activate_;
  std::unique_ptr<IconWindow> window_;
  bool shown_ = false;
  QObject guard_;
#ifdef QM_HAVE_XCB
  std::optional<X11> x_;
  xcb_atom_t selection_ = XCB_NONE, opcode_ = XCB_NONE, managerAtom_ = XCB_NONE, xembedInfo_ = XCB_NONE;
  xcb_window_t owner_ = XCB_NONE;
#endif
};
}  // namespace

namespace XEmbedTray {
// A momentary answer: the manager may be gone by the time show() runs, so show() asks again. Built
// without xcb, it is false.
bool managerPresent() {
#ifdef QM_HAVE_XCB
  const std::optional<X11> x = x11();
  return x && selectionOwner(*x, atom(x->conn, selectionName(*x))) != XCB_NONE;
#else
  return false;
#endif
}

std::unique_ptr<TrayHost> make() {
  return std::make_unique<XEmbedHost>();
}
}  // namespace XEmbedTray
