// How a toast is laid out, which buttons it has, and what opening it does.
#include "IslandFixture.h"
#include "l10n/L10n.h"
#include "notch/Toasts.h"

#include <gtest/gtest.h>

using namespace island;
using Layout = Toasts::Frame::Layout;
using Action = Toasts::Button::Action;

namespace {
// Builds a toast with only its texts, symbol and tint set. Each test then adds the one field it is
// about, such as a link or an ask, and the rest keep their defaults.
Toast toast(const QString& title, const QString& subtitle = QString()) {
  Toast t;
  t.title = title;
  t.subtitle = subtitle;
  t.symbol = "checkmark.circle.fill";
  t.tint = Qt::green;
  return t;
}
}  // namespace

// The island rows fit the notch plus 150 with a floor of 340: 200 gives 350, while 100 would give
// 250 and is raised. The banner rows fit the notch plus 300 with a floor of 520: 250 gives 550,
// while 200 would give 500. Compact frames report width 0 and are measured by their wings instead.
TEST(Toasts, LayoutAndWidthByStyle) {
  Toast plain = toast("Build done", "shop");
  // The variants are copies of the plain toast, so a different frame can only come from the flag
  // or the ask added here.
  Toast compact = plain;
  compact.compact = true;
  Toast asking = plain;
  asking.ask = permission("A");
  struct Case {
    const char* name;
    Toast t;
    ToastStyle style;
    double notch;
    Layout layout;
    double width, wing;
  };
  const Case cases[] = {
      {"island, narrow notch", plain, ToastStyle::island, 200, Layout::twoRow, 350, 0},
      {"island, minimum", plain, ToastStyle::island, 100, Layout::twoRow, 340, 0},
      {"banner, minimum", plain, ToastStyle::banner, 200, Layout::twoRow, 520, 0},
      {"banner, wide notch", plain, ToastStyle::banner, 250, Layout::twoRow, 550, 0},
      {"island with a prompt is banner-wide", asking, ToastStyle::island, 200, Layout::twoRow, 520, 0},
      {"compact flag, any style", compact, ToastStyle::banner, 200, Layout::compact, 0, 52},
      {"compact style", plain, ToastStyle::compact, 200, Layout::compact, 0, 170},
      {"card", plain, ToastStyle::card, 200, Layout::card, 380, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Toasts::Frame f = Toasts::frame(c.t, c.style, c.notch);
    EXPECT_EQ(f.layout, c.layout);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.wingWidth, c.wing);
  }
  EXPECT_TRUE(Toasts::frame(asking, ToastStyle::island, 200).width >= 520);
  // The prompt borrows the banner's width but not its banner flag, so code that reads the flag
  // still treats it as an island toast.
  EXPECT_FALSE(Toasts::frame(asking, ToastStyle::island, 200).banner);
  // An ask's subtitle (a path or a command) is cut in its middle so its end stays; others at the end.
  for (ToastStyle style : {ToastStyle::island, ToastStyle::card, ToastStyle::banner}) {
    EXPECT_TRUE(Toasts::frame(asking, style, 200).elideMiddle);
    EXPECT_FALSE(Toasts::frame(plain, style, 200).elideMiddle);
  }
  // Compact texts: the flag shows the tinted subtitle, the style the white title.
  Toasts::Frame f = Toasts::frame(compact, ToastStyle::island, 200);
  // Only the subtitle fits on the right here, so the tooltip carries both texts.
  EXPECT_EQ(f.rightText, "shop");
  EXPECT_TRUE(f.rightTinted);
  EXPECT_EQ(f.tooltip, "Build done · shop");
  // Without a subtitle the tooltip is the title alone, with no trailing separator.
  f = Toasts::frame(toast("Only title"), ToastStyle::compact, 200);
  EXPECT_EQ(f.rightText, "Only title");
  EXPECT_FALSE(f.rightTinted);
  EXPECT_EQ(f.tooltip, "Only title");
}

// The lists are compared in order, so deny must come before allow and close must come last. The
// middle value of a button is true for open, allow and answer, and false for deny and close.
TEST(Toasts, ButtonsByContent) {
  Toast link = toast("Run failed");
  link.url = QUrl("https://example.org/run/1");
  Toast named = link;
  named.action = QStringLiteral("Xem");
  // Action text alone adds no button: with no link or ask behind it, a press would have nothing to
  // open.
  Toast actionOnly = toast("x");
  actionOnly.action = QStringLiteral("Xem");
  Toast perm = toast("Claude");
  perm.ask = permission("A");
  Toast asks = toast("Claude");
  // A question cannot be settled by one press as a permission can, so its button carries the open
  // action instead of allow or deny.
  asks.ask = question("Q", {{"Which?", std::nullopt, {"a", "b"}, false}});
  struct Case {
    const char* name;
    Toast t;
    QList<Toasts::Button> buttons;
  };
  const Toasts::Button close{QString(), false, Action::close};
  const Case cases[] = {
      {"url without action text", link, {{L("Mở"), true, Action::open}, close}},
      {"url with action text", named, {{"Xem", true, Action::open}, close}},
      {"action text but nothing to open", actionOnly, {close}},
      {"permission",
       perm,
       {{L("Từ chối"), false, Action::deny}, {L("Cho phép"), true, Action::allow}, close}},
      {"questions", asks, {{L("Trả lời"), true, Action::open}, close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Toasts::buttons(c.t), c.buttons);
  }
}

// The first two rows fix the priority: an ask beats a pane, and a pane beats a link. Only then
// does the address decide. Local files are revealed whatever their extension, except the desktop
// entry under /usr/share/applications, which is started. Script and data addresses give nothing.
// Despite the test's name, a meeting app's own scheme also counts as a link.
TEST(Toasts, OpeningRevealsFilesAndOpensOnlyWebLinks) {
  using Kind = Toasts::Open::Kind;
  struct Case {
    const char* name;
    std::optional<QString> pane;
    std::optional<QUrl> url;
    bool ask;
    Kind kind;
  };
  const Case cases[] = {
      {"a prompt opens the island", "sounds", QUrl("https://x.org"), true, Kind::expand},
      {"a pane wins over a url", "sounds", QUrl("https://x.org"), false, Kind::pane},
      {"https link", std::nullopt, QUrl("https://example.org/a"), false, Kind::link},
      {"http link", std::nullopt, QUrl("http://example.org/a"), false, Kind::link},
      {"a file is revealed", std::nullopt, QUrl::fromLocalFile("/tmp/report.pdf"), false, Kind::reveal},
      {"a downloaded program is revealed, never run", std::nullopt,
       QUrl::fromLocalFile("/home/u/Downloads/Tool.app"), false, Kind::reveal},
      {"an executable is revealed", std::nullopt, QUrl::fromLocalFile("/home/u/Downloads/setup.sh"), false,
       Kind::reveal},
      {"script links do nothing", std::nullopt, QUrl("javascript:alert(1)"), false, Kind::nothing},
      {"data links do nothing", std::nullopt, QUrl("data:text/html,x"), false, Kind::nothing},
      {"a meeting app's link goes to the desktop", std::nullopt, QUrl("zoommtg://zoom.us/join?confno=1"),
       false, Kind::link},
      {"an application's desktop entry is started", std::nullopt,
       QUrl::fromLocalFile("/usr/share/applications/org.gnome.SystemMonitor.desktop"), false, Kind::app},
      {"nothing to open", std::nullopt, std::nullopt, false, Kind::nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Toast t = toast("x");
    t.pane = c.pane;
    t.url = c.url;
    // Added last and only on request, since an ask overrides whatever pane or link the row has
    // set.
    if (c.ask) t.ask = permission("A");
    // Only the kind is compared, so these rows do not check which pane, link or file the result
    // carries.
    EXPECT_EQ(Toasts::open(t).kind, c.kind);
  }
}
