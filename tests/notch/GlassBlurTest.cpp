// The glass surface asks the compositor for its blur behind the island's outline, only where the
// compositor announces one, and lets go of it when the glass goes. Runs on its own X server, the
// test playing the compositor.
#include "notch/NotchShapeItem.h"
#include "support/XSession.h"

#include <xcb/xcb.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <cstring>
#include <functional>
#include <optional>

namespace {
xcb_connection_t* conn() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name) {
  xcb_connection_t* c = conn();
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

// The window's blur rectangles, or none when it asks for no blur.
std::optional<QList<QRect>> blurOf(xcb_window_t w) {
  xcb_connection_t* c = conn();
  auto* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, atom("_KDE_NET_WM_BLUR_BEHIND_REGION"), XCB_ATOM_CARDINAL, 0, 4096),
      nullptr);
  if (!r || r->type == XCB_ATOM_NONE) {
    std::free(r);
    return std::nullopt;
  }
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
  QList<QRect> out;
  for (int i = 0; i + 3 < xcb_get_property_value_length(r) / 4; i += 4)
    out << QRect(int(v[i]), int(v[i + 1]), int(v[i + 2]), int(v[i + 3]));
  std::free(r);
  return out;
}

bool eventually(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) XSession::pause(20);
  return done();
}
}  // namespace

TEST(GlassBlur, AsksTheCompositorForItsBlurOnlyWhereItOffersOne) {
  QM_EXPECT_CHILD_ON_X("GlassBlurOnX.*");
}

TEST(GlassBlurOnX, FollowsTheOutlineAndLetsGo) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by GlassBlur on its X server";
  QQuickWindow window;
  window.resize(400, 200);
  auto* outline = new NotchShapeItem(window.contentItem());
  outline->setProperty("island", true);
  outline->setProperty("islandRadius", 20.0);
  outline->setProperty("surface", QStringLiteral("glass"));
  outline->setPosition({50, 10});
  outline->setSize({300, 80});
  window.show();
  ASSERT_TRUE(eventually([&] { return window.isExposed(); }));
  const auto w = xcb_window_t(window.winId());

  // No compositor: the faint tint, and nothing asked of anyone.
  XSession::pause(200);
  EXPECT_FALSE(outline->blurred());
  EXPECT_FALSE(blurOf(w));

  // A compositor that blurs: it owns its selection and names the blur on the root window.
  xcb_connection_t* c = conn();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t manager = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, manager, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(c, manager, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
  const uint32_t announced = 0;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom("_KDE_NET_WM_BLUR_BEHIND_REGION"),
                      XCB_ATOM_CARDINAL, 32, 1, &announced);
  xcb_flush(c);

  // The glass comes on again (the notch opens): the outline is blurred behind, rounded corners
  // and all, and no tint is painted.
  outline->setProperty("surface", QStringLiteral("black"));
  outline->setProperty("surface", QStringLiteral("glass"));
  ASSERT_TRUE(eventually([&] { return blurOf(w).has_value(); }));
  EXPECT_TRUE(outline->blurred());
  const double ratio = window.devicePixelRatio();
  const QList<QRect> rects = blurOf(w).value_or(QList<QRect>{});
  QRect bounds;
  for (const QRect& r : rects) bounds |= r;
  EXPECT_EQ(bounds, QRectF(50 * ratio, 10 * ratio, 300 * ratio, 80 * ratio).toAlignedRect())
      << bounds.x() << "," << bounds.width();
  EXPECT_GT(rects.size(), 1) << "the rounded corners are cut out";
  EXPECT_FALSE(QRegion(QRect(50 * ratio, 10 * ratio, 2, 2)).intersects(QRegion([&] {
    QRegion all;
    for (const QRect& r : rects) all |= r;
    return all;
  }())))
      << "the corner outside the rounding is not blurred";

  // It follows the outline as it moves.
  outline->setX(60);
  ASSERT_TRUE(eventually([&] {
    QRect b;
    for (const QRect& r : blurOf(w).value_or(QList<QRect>{})) b |= r;
    return b.x() == qRound(60 * ratio);
  }));

  // A black surface (the notch closes, or another background): the blur is let go.
  outline->setProperty("surface", QStringLiteral("black"));
  EXPECT_TRUE(eventually([&] { return !blurOf(w).has_value(); }));
  EXPECT_FALSE(outline->blurred());
}
