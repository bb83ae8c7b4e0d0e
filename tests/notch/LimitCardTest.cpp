// Which usage-limit windows an item card shows at each width, and what each badge says.
#include "notch/cards/LimitCard.h"

#include <gtest/gtest.h>

namespace {
// A fixed instant, so that reset texts do not depend on when the test runs.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

LimitWindow window(const QString& label, double used, int resetsIn = 3600) {
  return LimitWindow{label, used, kNow.addSecs(resetsIn)};
}

// Order is kept, so comparing these lists checks the order of the windows as well as the choice.
QStringList labels(const QList<LimitWindow>& ws) {
  QStringList out;
  for (const LimitWindow& w : ws) out << w.label;
  return out;
}

// Reads the name from the badge's window, because the badge's own label is empty where a narrower
// level drops it.
QStringList shownLabels(const LimitCard::Result& r) {
  QStringList out;
  for (const LimitCard::Badge& b : r.shown) out << b.window.label;
  return out;
}
}  // namespace

TEST(LimitCard, WhichWindowsShowAtEachLevel) {
  const QList<LimitWindow> quiet{window("a", 1), window("b", 2), window("c", 3), window("d", 4),
                                 window("e", 5)};
  QList<LimitWindow> oneHot = quiet;
  // Only "e", the last window, becomes hot; the other four stay at 1 to 4 percent.
  oneHot[4].used = 94;
  struct Case {
    const char* name;
    QList<LimitWindow> windows;
    int level;
    QStringList shown, hidden;
  };
  // A higher level means less room. Levels 0 and 1 show three windows; level 2 keeps only those
  // that are no longer quiet. With "e" at 94, level 0 starts from a, b, c and gives c's place to
  // e, which leaves c and d hidden in their old order.
  const Case cases[] = {
      {"quiet wide", quiet, 0, {"a", "b", "c"}, {"d", "e"}},
      {"quiet narrower", quiet, 1, {"a", "b", "c"}, {"d", "e"}},
      {"quiet narrowest", quiet, 2, {}, {"a", "b", "c", "d", "e"}},
      {"hot window takes the third place", oneHot, 0, {"a", "b", "e"}, {"c", "d"}},
      {"only warm windows when narrowest", oneHot, 2, {"e"}, {"a", "b", "c", "d"}},
      {"nothing", {}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LimitCard::Result r = LimitCard::badges(c.windows, c.level, kNow);
    EXPECT_EQ(shownLabels(r), c.shown);
    EXPECT_EQ(labels(r.hidden), c.hidden);
  }
  // Narrower levels drop the names of quiet windows.
  for (const LimitCard::Badge& b : LimitCard::badges(quiet, 1, kNow).shown) EXPECT_FALSE(b.label);
  const LimitCard::Result hot = LimitCard::badges(oneHot, 0, kNow);
  EXPECT_EQ(hot.shown[2].label, QString("e"));
  EXPECT_TRUE(hot.shown[2].detail->startsWith("94% · "));
}

TEST(LimitCard, Details) {
  // Expected texts are built with resetText() itself, so the wording can change without breaking
  // the test. It fits the windows below that use the default reset of 3600 seconds.
  const QString reset = window("x", 0).resetText(kNow);
  struct Case {
    const char* name;
    QList<LimitWindow> windows;
    QList<std::optional<QString>> details;
  };
  // Just one badge carries the reset time: the highest hot one, or on a tie the one that resets
  // later, here 7200 seconds over 3600. At 100 the reset replaces the percentage. 89.6 reads "90%"
  // but gets no reset, since hot is decided before rounding.
  const Case cases[] = {
      {"quiet", {window("5h", 20), window("7d", 44)}, {std::nullopt, std::nullopt}},
      {"warm", {window("5h", 76)}, {QString("76%")}},
      {"worst hot carries the reset",
       {window("5h", 94), window("7d", 76)},
       {"94% · " + reset, QString("76%")}},
      {"later reset wins a tie",
       {window("5h", 94), window("7d", 94, 7200)},
       {QString("94%"), "94% · " + window("7d", 94, 7200).resetText(kNow)}},
      {"full", {window("5h", 100)}, {"→ " + reset}},
      {"just below hot rounds up", {window("5h", 89.6)}, {QString("90%")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LimitCard::Result r = LimitCard::badges(c.windows, 0, kNow);
    // Fatal on a mismatch, because the loop below indexes details by the position of the shown
    // badge.
    ASSERT_EQ(r.shown.size(), c.details.size());
    for (int i = 0; i < r.shown.size(); ++i) {
      EXPECT_EQ(r.shown[i].detail, c.details[i]) << i;
      EXPECT_EQ(r.shown[i].label, c.windows[i].label);
    }
  }
}

TEST(LimitCard, ColoursTooltipsAndFit) {
  const QColor green(48, 209, 88), orange(255, 159, 10), red(255, 69, 58);
  // The pairs sit on either side of each limit: 70 is already orange and 90 already red, and use
  // above 100 stays red.
  const std::pair<double, QColor> colours[] = {
      {69.9, green}, {70, orange}, {89.9, orange}, {90, red}, {130, red}};
  for (const auto& [used, colour] : colours) EXPECT_EQ(LimitCard::colour(used), colour) << used;

  // A half rounds up: 42.5 reads 43%, while 42.4 below reads 42%.
  const LimitWindow w = window("5h", 42.5);
  EXPECT_EQ(LimitCard::tooltip(w, kNow), "5h · 43% · " + w.resetText(kNow));
  EXPECT_EQ(LimitCard::tooltip(window("5h", 42.4), kNow), "5h · 42% · " + w.resetText(kNow));
  // Two windows give one line break: a line each, with none at the end.
  EXPECT_EQ(LimitCard::hiddenTooltip({window("a", 1), window("b", 2)}, kNow).count('\n'), 1);

  // The widest row that fits; none when even the narrowest does not.
  EXPECT_EQ(LimitCard::fit({120, 80, 30}, 200), 0);
  // Widths run from widest to narrowest and the result is an index: 120 is over 100, 80 fits, so
  // 1.
  EXPECT_EQ(LimitCard::fit({120, 80, 30}, 100), 1);
  // A row exactly as wide as the space still fits.
  EXPECT_EQ(LimitCard::fit({120, 80, 30}, 30), 2);
  EXPECT_EQ(LimitCard::fit({120, 80, 30}, 20), -1);
}
