#include "platform/DesktopWindows.h"

#ifdef QM_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                   &std::free);
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;
Reply property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longs) {
  const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, prop, type, 0, longs);
  return Reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
}
}  // namespace

QList<DesktopWindow> desktopWindows() {
  QList<DesktopWindow> out;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return out;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return out;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t clients = atom(c, "_NET_CLIENT_LIST"), pidAtom = atom(c, "_NET_WM_PID");
  if (screen && clients != XCB_ATOM_NONE) {
    const Reply list = property(c, screen->root, clients, XCB_ATOM_WINDOW, 4096);
    if (list && list->format == 32) {
      const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
      const int n = xcb_get_property_value_length(list.get()) / 4;
      for (int i = 0; i < n; ++i) {
        DesktopWindow w;
        if (const Reply pid = property(c, ids[i], pidAtom, XCB_ATOM_CARDINAL, 1);
            pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
          w.pid = qint32(*static_cast<const uint32_t*>(xcb_get_property_value(pid.get())));
        // WM_CLASS: instance and class, each ending in NUL.
        if (const Reply cls = property(c, ids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256); cls) {
          const QByteArray raw(static_cast<const char*>(xcb_get_property_value(cls.get())),
                               xcb_get_property_value_length(cls.get()));
          const QList<QByteArray> parts = raw.split('\0');
          w.instance = QString::fromUtf8(parts.value(0));
          w.wmClass = QString::fromUtf8(parts.value(1));
        }
        out << w;
      }
    }
  }
  xcb_disconnect(c);
  return out;
}
#else
QList<DesktopWindow> desktopWindows() {
  return {};
}
#endif
