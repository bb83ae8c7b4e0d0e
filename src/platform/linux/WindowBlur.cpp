/*
 * Asks an X11 compositor to blur what lies behind a window, by storing rectangles in a property of
 * that window. available() waits on several server replies to learn whether a compositor runs and
 * announces the effect; setRegion() writes or removes the property without checking the outcome.
 * Both borrow the X connection that Qt owns, so it is never closed here, and without one they
 * report false or do nothing.
 */
#include "platform/WindowBlur.h"

#include <QGuiApplication>
#include <cstdlib>
#include <vector>

#ifdef QM_HAVE_XCB
#include <xcb/xcb.h>

namespace {
xcb_connection_t* connection() {
  // Null before the application object exists, or when Qt runs on a platform other than X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const QByteArray& name, bool onlyIfExists) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, onlyIfExists, uint16_t(name.size()), name.constData()), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

const QByteArray kBlur = QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION");
}  // namespace

namespace WindowBlur {

bool available() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  // A compositing manager owns its selection…
  const xcb_atom_t cm = atom(c, "_NET_WM_CM_S0", false);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm), nullptr);
  const bool compositing = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  if (!compositing) return false;
  // …and its blur names itself among the root window's properties.
  const xcb_atom_t blur = atom(c, kBlur, true);
  // The name was only looked up, not created: if no client has interned it, no root property can
  // bear it.
  if (blur == XCB_ATOM_NONE) return false;
  xcb_list_properties_reply_t* list =
      xcb_list_properties_reply(c, xcb_list_properties(c, screen->root), nullptr);
  if (!list) return false;
  const xcb_atom_t* atoms = xcb_list_properties_atoms(list);
  const int n = xcb_list_properties_atoms_length(list);
  bool found = false;
  for (int i = 0; i < n && !found; ++i) found = atoms[i] == blur;
  std::free(list);
  return found;
}

void setRegion(quint32 window, const QList<QRect>& rects) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  const xcb_atom_t blur = atom(c, kBlur, false);
  if (rects.isEmpty()) {
    xcb_delete_property(c, window, blur);
  } else {
    std::vector<uint32_t> data;
    data.reserve(size_t(rects.size()) * 4);
    for (const QRect& r : rects)
      data.insert(data.end(), {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())});
    // Each rectangle takes four 32-bit values, so two rectangles send eight; replace mode drops
    // the former region.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, blur, XCB_ATOM_CARDINAL, 32, uint32_t(data.size()),
                        data.data());
  }
  // xcb buffers requests, and nothing after this would push them out.
  xcb_flush(c);
}

}  // namespace WindowBlur

#else

namespace WindowBlur {
bool available() {
  return false;
}
void setRegion(quint32, const QList<QRect>&) {}
}  // namespace WindowBlur

#endif
