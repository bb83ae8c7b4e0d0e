/*
 * Lists the windows that the X11 window manager publishes, with their process ids and classes, and
 * asks for the window of a given process to be activated. DesktopWindowList keeps a connection of
 * its own and listens for property changes on the root window, so read() repeats its blocking
 * queries only after the client list changed. activateWindowOf() opens a connection for the one
 * call and closes it again. Without QM_HAVE_XCB, read() gives an empty list and activation gives
 * nullopt.
 */
#include "platform/DesktopWindows.h"

#ifdef QM_HAVE_XCB
#include <xcb/xcb.h>

#include "platform/ReadyFd.h"

#include <cstdlib>
#include <cstring>

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  // The 1 means look up only: a name that no client has interned gives XCB_ATOM_NONE instead of a
  // new atom.
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                   &std::free);
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;
// The limit counts 32-bit units, so 4096 allows 16384 bytes. A property that is absent or of
// another type still gets a reply, but with an empty value, so callers check the format or length
// before they use it.
Reply property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longs) {
  const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, prop, type, 0, longs);
  return Reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
}

xcb_connection_t* connectTo(const QByteArray& display) {
  if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
  xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
  // On failure xcb_connect returns a connection in an error state, not null, and that one must be
  // disconnected too.
  if (c && xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  return c;
}

QList<DesktopWindow> listWindows(xcb_connection_t* c, xcb_window_t root, xcb_atom_t clients,
                                 xcb_atom_t pidAtom) {
  QList<DesktopWindow> out;
  if (!root || clients == XCB_ATOM_NONE) return out;
  const Reply list = property(c, root, clients, XCB_ATOM_WINDOW, 4096);
  if (!list || list->format != 32) return out;
  const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
  // The length is in bytes and an id takes four: 40 bytes are ten windows.
  const int n = xcb_get_property_value_length(list.get()) / 4;
  for (int i = 0; i < n; ++i) {
    DesktopWindow w;
    w.id = ids[i];
    // A window can close between the list and this query; the reply is then null and the field
    // keeps its default.
    if (const Reply pid = property(c, ids[i], pidAtom, XCB_ATOM_CARDINAL, 1);
        pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
      w.pid = qint32(*static_cast<const uint32_t*>(xcb_get_property_value(pid.get())));
    // WM_CLASS: instance and class, each ending in NUL.
    if (const Reply cls = property(c, ids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256); cls) {
      const QByteArray raw(static_cast<const char*>(xcb_get_property_value(cls.get())),
                           xcb_get_property_value_length(cls.get()));
      // "term\0Term\0" splits into "term", "Term" and an empty rest; value() gives an empty array
      // where a part is missing.
      const QList<QByteArray> parts = raw.split('\0');
      w.instance = QString::fromUtf8(parts.value(0));
      w.wmClass = QString::fromUtf8(parts.value(1));
    }
    out << w;
  }
  return out;
}

xcb_window_t rootOf(xcb_connection_t* c) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  return screen ? screen->root : xcb_window_t(0);
}
}  // namespace

struct DesktopWindowList::Conn {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t clients = XCB_ATOM_NONE, pidAtom = XCB_ATOM_NONE;
  bool stale = true;
  std::unique_ptr<ReadyFd> ready;  // the socket, once the event loop saw it readable
  ~Conn() {
    // The watcher uses the connection's descriptor, so it has to go before xcb_disconnect closes
    // that.
    ready.reset();
    if (c) xcb_disconnect(c);
  }
};

DesktopWindowList::DesktopWindowList(QByteArray display) : display_(std::move(display)) {}
DesktopWindowList::~DesktopWindowList() = default;

QList<DesktopWindow> DesktopWindowList::read() {
  // A broken connection is dropped here and a new one made in the same call, which starts stale
  // and so fetches the list again.
  if (conn_ && xcb_connection_has_error(conn_->c)) conn_.reset();
  if (!conn_) {
    xcb_connection_t* c = connectTo(display_);
    if (!c) return {};
    conn_ = std::make_unique<Conn>();
    conn_->c = c;
    conn_->root = rootOf(c);
    conn_->clients = atom(c, "_NET_CLIENT_LIST");
    conn_->pidAtom = atom(c, "_NET_WM_PID");
    // Told of every change of the root's properties from now on; the list is read after this.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, conn_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    conn_->ready = std::make_unique<ReadyFd>(xcb_get_file_descriptor(c));
  }
  // Other root properties (the active window, the desktop) change often and say nothing here.
  // Events read in while waiting for replies are queued already; the socket is read only when the
  // event loop saw something come on it.
  const bool unread = conn_->ready->take();
  while (xcb_generic_event_t* e =
             unread ? xcb_poll_for_event(conn_->c) : xcb_poll_for_queued_event(conn_->c)) {
    // The mask removes the top bit, which marks events that another client sent.
    if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == conn_->clients)
      conn_->stale = true;
    std::free(e);
  }
  if (xcb_connection_has_error(conn_->c)) {
    conn_.reset();
    return {};
  }
  if (conn_->stale) {
    // A change that arrives while these queries wait for replies is queued as an event, and marks
    // the list stale at the next read.
    conn_->stale = false;
    windows_ = listWindows(conn_->c, conn_->root, conn_->clients, conn_->pidAtom);
    ++fetches_;
  }
  return windows_;
}

// Gives nullopt when the pid is not positive, the display cannot be reached or no listed window
// has that pid, and false when the request cannot be made or the server rejects it. True means
// that the request was sent, not that the window has the focus.
std::optional<bool> activateWindowOf(qint32 pid, const QByteArray& display) {
  if (pid <= 0) return std::nullopt;
  xcb_connection_t* c = connectTo(display);
  if (!c) return std::nullopt;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(c, &xcb_disconnect);
  const xcb_window_t root = rootOf(c);
  const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
  for (const DesktopWindow& w : listWindows(c, root, atom(c, "_NET_CLIENT_LIST"), atom(c, "_NET_WM_PID"))) {
    // The first window listed with this pid is taken, and the loop ends there.
    if (w.pid != pid) continue;
    if (active == XCB_ATOM_NONE) return false;
    // Source indication 2: a pager asks, on the user's behalf, so focus-stealing prevention lets it.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w.id;
    ev.type = active;
    ev.data.data32[0] = 2;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    ev.data.data32[2] = 0;
    // The event names the window but goes to the root with the substructure masks, which is how
    // the window manager gets it.
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&ev));
    // Waits for the server's verdict, so the request has been handled before the connection
    // closes.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, sent), &std::free);
    return !error;
  }
  return std::nullopt;
}
#else
struct DesktopWindowList::Conn {};
DesktopWindowList::DesktopWindowList(QByteArray display) : display_(std::move(display)) {}
DesktopWindowList::~DesktopWindowList() = default;
QList<DesktopWindow> DesktopWindowList::read() {
  return {};
}
std::optional<bool> activateWindowOf(qint32, const QByteArray&) {
  return std::nullopt;
}
#endif
