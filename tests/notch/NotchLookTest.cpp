/*
 * Pins down how NotchLook turns state flags into the numbers and colours the island is drawn with,
 * and how NotchMotion turns a motion name into an easing curve. A table of states drives one
 * parameterised test: each row is written into a fresh NotchLook by property name, then the
 * getters are compared with the row. Later tests cover colour fallbacks, the shape and length of
 * the spring curves and the reduced motion. The last one runs the same curves in a live QML
 * animation, where Qt's spline easing consumes them.
 */
#include "notch/NotchLook.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <cmath>
#include <memory>

namespace {
// The defaults describe a collapsed black notch with nothing to show, so a row names only the
// fields in which it differs. An empty {} is therefore a real case, not a missing one.
struct State {
  bool island = false, expanded = false, lockScreen = false, opened = false, hasCollapsed = false,
       idleIsland = false, inlineToast = false, inlineCompact = false;
  const char* toastStyle = "island";
  const char* background = "black";
};

// Properties are set by name, and QObject accepts an unknown name by adding a dynamic property, so
// a misspelt one would leave the look at its default without an error here. Note that
// inlineCompact is written to inlineToastCompact.
void apply(NotchLook& look, const State& s) {
  look.setProperty("island", s.island);
  look.setProperty("expanded", s.expanded);
  look.setProperty("lockScreen", s.lockScreen);
  look.setProperty("opened", s.opened);
  look.setProperty("hasCollapsed", s.hasCollapsed);
  look.setProperty("idleIsland", s.idleIsland);
  look.setProperty("inlineToast", s.inlineToast);
  look.setProperty("inlineToastCompact", s.inlineCompact);
  look.setProperty("toastStyle", QString(s.toastStyle));
  look.setProperty("background", QString(s.background));
  look.setProperty("notch", QSizeF(200, 32));
}

// Rows fill this by position, and six doubles stand side by side: inserting or reordering a field
// shifts the values without a compile error.
struct OutlineCase {
  const char* name;
  State state;
  // The rows show three sizes: 22 and 28 when expanded, 18 and 24 for a full inline toast, 10 and
  // 16 otherwise. A toast counts as compact through either its own flag or the "compact" style.
  // The glow strip is 6 only where the glow is on and the bottom radius is 10.
  double bottom, islandRadius, shadowOpacity, shadowRadius, shadowOffset, glowDrop;
  // The background in effect, not the one chosen: glass on a collapsed notch comes out as black,
  // and the glow background is drawn on black too.
  const char* surface;
  bool glow;
};

class Outline : public ::testing::TestWithParam<OutlineCase> {};
}  // namespace

// The top radius is 8 in every state, so it is checked here and has no column in the table.
TEST_P(Outline, FollowsTheState) {
  const OutlineCase& c = GetParam();
  NotchLook look;
  apply(look, c.state);
  EXPECT_EQ(look.shapeTop(), 8);
  EXPECT_EQ(look.shapeBottom(), c.bottom);
  EXPECT_EQ(look.islandRadius(), c.islandRadius);
  EXPECT_DOUBLE_EQ(look.shadowOpacity(), c.shadowOpacity);
  EXPECT_EQ(look.shadowRadius(), c.shadowRadius);
  EXPECT_EQ(look.shadowOffset(), c.shadowOffset);
  EXPECT_EQ(look.glowDrop(), c.glowDrop);
  EXPECT_EQ(look.surface(), c.surface);
  EXPECT_EQ(look.glow(), c.glow);
}

// name, state, bottom, island radius, shadow opacity/radius/offset, glow strip, surface, glow
INSTANTIATE_TEST_SUITE_P(
    Look, Outline,
    ::testing::Values(
        OutlineCase{"notchCollapsed", {}, 10, 16, 0, 14, 6, 0, "black", false},
        OutlineCase{
            "notchIslandToast", {.opened = true, .inlineToast = true}, 18, 24, 0, 14, 6, 0, "black", false},
        OutlineCase{"notchCompactToast",
                    {.opened = true, .inlineToast = true, .inlineCompact = true},
                    10,
                    16,
                    0,
                    14,
                    6,
                    0,
                    "black",
                    false},
        OutlineCase{"notchCompactStyle",
                    {.opened = true, .inlineToast = true, .toastStyle = "compact"},
                    10,
                    16,
                    0,
                    14,
                    6,
                    0,
                    "black",
                    false},
        OutlineCase{"idleIsland", {.island = true, .idleIsland = true}, 10, 16, 0, 6, 2, 0, "black", false},
        OutlineCase{
            "islandWithChips", {.island = true, .hasCollapsed = true}, 10, 16, 0.3, 6, 2, 0, "black", false},
        OutlineCase{"islandToast",
                    {.island = true, .opened = true, .inlineToast = true},
                    18,
                    24,
                    0.3,
                    6,
                    2,
                    0,
                    "black",
                    false},
        OutlineCase{"islandExpanded",
                    {.island = true, .expanded = true, .opened = true},
                    22,
                    28,
                    0.45,
                    14,
                    6,
                    0,
                    "black",
                    false},
        // the lock-screen copy never takes the expanded look
        OutlineCase{"lockScreenExpanded",
                    {.island = true, .expanded = true, .lockScreen = true, .hasCollapsed = true},
                    10,
                    16,
                    0.3,
                    6,
                    2,
                    0,
                    "black",
                    false},
        OutlineCase{"glassOpened",
                    {.expanded = true, .opened = true, .background = "glass"},
                    22,
                    28,
                    0.45,
                    14,
                    6,
                    0,
                    "glass",
                    false},
        OutlineCase{"glassCollapsed",
                    {.hasCollapsed = true, .background = "glass"},
                    10,
                    16,
                    0,
                    14,
                    6,
                    0,
                    "black",
                    false},
        OutlineCase{"gradientToast",
                    {.opened = true, .inlineToast = true, .background = "gradient"},
                    18,
                    24,
                    0,
                    14,
                    6,
                    0,
                    "gradient",
                    false},
        OutlineCase{"glowCollapsed",
                    {.hasCollapsed = true, .background = "glow"},
                    10,
                    16,
                    0,
                    14,
                    6,
                    6,
                    "black",
                    true},
        OutlineCase{"glowEmpty", {.background = "glow"}, 10, 16, 0, 14, 6, 0, "black", false},
        OutlineCase{"glowExpanded",
                    {.expanded = true, .opened = true, .background = "glow"},
                    22,
                    28,
                    0.45,
                    14,
                    6,
                    0,
                    "black",
                    true},
        OutlineCase{"glowCompactToast",
                    {.opened = true, .inlineToast = true, .inlineCompact = true, .background = "glow"},
                    10,
                    16,
                    0,
                    14,
                    6,
                    6,
                    "black",
                    true},
        OutlineCase{"glowIslandStyleToast",
                    {.opened = true, .inlineToast = true, .background = "glow"},
                    18,
                    24,
                    0,
                    14,
                    6,
                    0,
                    "black",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotchLook, SurfaceColoursAndGlow) {
  NotchLook look;
  look.setProperty("background", "gradient");
  look.setProperty("opened", true);
  look.setProperty("gradientA", "#FF0000");
  // The two ends have different fallbacks: an unreadable second colour becomes black, an
  // unreadable first one indigo.
  look.setProperty("gradientB", "nope");
  EXPECT_EQ(look.gradientStart(), QColor(255, 0, 0));
  EXPECT_EQ(look.gradientEnd(), QColor(Qt::black));
  EXPECT_DOUBLE_EQ(look.surfaceDim(), 0.3);
  // Five hex digits match none of the lengths QColor reads, so this tests a near miss and not just
  // a stray word.
  look.setProperty("gradientA", "#12345");  // not a colour text: indigo
  EXPECT_EQ(look.gradientStart(), QColor(0x5E, 0x5C, 0xE6));

  // rgb() leaves the alpha out, so the hue is compared exactly and the opacity separately, with a
  // tolerance for QColor's rounding.
  EXPECT_EQ(look.glowColor().rgb(), QColor(Qt::cyan).rgb());  // no accent
  EXPECT_NEAR(look.glowColor().alphaF(), 0.9, 0.01);
  look.setProperty("accentColor", QColor(Qt::red));
  EXPECT_EQ(look.glowColor().rgb(), QColor(Qt::red).rgb());

  look.setProperty("notch", QSizeF(200, 32));
  look.setProperty("island", false);
  // Half of the 32 high notch hides the top of the glow; a free island has no such part, hence 0
  // further down.
  EXPECT_EQ(look.glowHiddenTop(), 16);
  EXPECT_DOUBLE_EQ(look.glowFade(), 0.6 * 32);
  look.setProperty("island", true);
  EXPECT_EQ(look.glowHiddenTop(), 0);
  look.setProperty("idleIsland", true);
  EXPECT_EQ(look.surfaceOpacity(), 0);
}

TEST(NotchMotion, SpringsSettleOnTargetAndOnlyUnderdampedOnesOvershoot) {
  for (const char* motion : {"smooth", "bouncy", "snappy"}) {
    for (bool opening : {true, false}) {
      const MotionCurve c = opening ? NotchMotion::open(motion) : NotchMotion::close(motion);
      // Each cubic segment takes six numbers: two control points and an end point, as x, y pairs.
      // The start is implied, (0, 0) or the end before it, and Qt wants the last end point at (1,
      // 1).
      ASSERT_EQ(c.bezier.size() % 6, 0);
      EXPECT_DOUBLE_EQ(c.bezier[c.bezier.size() - 2].toDouble(), 1.0);
      EXPECT_DOUBLE_EQ(c.bezier.last().toDouble(), 1.0);
      double peak = 0, lastX = 0;
      bool monotoneX = true;
      // Walks the x, y pairs. With two segments the indexes run 0 to 10, and the end points sit at
      // 4 and 10, where i % 6 is 4.
      for (qsizetype i = 0; i < c.bezier.size(); i += 2) {
        const double x = c.bezier[i].toDouble();
        if (i % 6 == 4) {  // segment end points
          // Time must rise strictly from one end point to the next, or the easing would have no
          // single value at some moment.
          monotoneX = monotoneX && x > lastX;
          lastX = x;
        }
        // Control points count as well as end points. A Bezier curve stays within the hull of its
        // points, so a peak of at most 1 proves that a closing curve does not pass its target.
        peak = std::max(peak, c.bezier[i + 1].toDouble());
      }
      EXPECT_TRUE(monotoneX) << motion;
      if (opening)
        EXPECT_GT(peak, 1.0) << motion;
      else
        EXPECT_LE(peak, 1.0 + 1e-9) << motion;
      EXPECT_GT(c.durationMs, 200) << motion;
      EXPECT_LT(c.durationMs, 2000) << motion;
    }
  }
  // A faster response settles sooner.
  EXPECT_LT(NotchMotion::open("snappy").durationMs, NotchMotion::open("bouncy").durationMs);
  // The critically damped close of "smooth" (response 0.45) is at 1 - e^-x (1 + x) after t.
  EXPECT_NEAR(NotchMotion::springValue(0.45, 1.0, 0.45), 1 - std::exp(-2 * M_PI) * (1 + 2 * M_PI), 1e-12);
}

TEST(NotchMotion, ReducedIsAShortEaseInOutAndFadesOnly) {
  NotchLook look;
  look.setProperty("motion", "reduced");
  EXPECT_TRUE(look.reduced());
  EXPECT_EQ(look.openDuration(), 150);
  EXPECT_EQ(look.closeDuration(), 150);
  // One segment only: control points (0.42, 0) and (0.58, 1), then the end at (1, 1).
  EXPECT_EQ(look.openCurve(), (QVariantList{0.42, 0.0, 0.58, 1.0, 1.0, 1.0}));
  look.setProperty("motion", "bouncy");
  EXPECT_FALSE(look.reduced());
  // A damping of 0.64 is below 1, which is what makes this opening overshoot; the fallback close
  // below uses 1.0 and does not.
  EXPECT_EQ(look.openDuration(), NotchMotion::spring(0.55, 0.64).durationMs);
  look.setProperty("motion", "unknown");  // falls back like the default
  EXPECT_EQ(look.closeDuration(), NotchMotion::spring(0.5, 1.0).durationMs);
}

// The curves drive QML's spline easing. Too many segments corrupted memory inside Qt's easing
// code as soon as the island was hovered in and out quickly; this runs that hover on every curve.
TEST(NotchMotion, CurvesSurviveQuickToggling) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  // The flag that changes the width also selects the curve, so every toggle swaps the spline while
  // the previous animation may still be running.
  component.setData(R"(
    import QtQuick
    Item {
      property bool expanded: false
      property var openCurve
      property var closeCurve
      width: expanded ? 700 : 160
      Behavior on width {
        NumberAnimation {
          duration: 200
          easing.type: Easing.BezierSpline
          easing.bezierCurve: expanded ? openCurve : closeCurve
        }
      }
    })",
                    QUrl());
  for (const char* motion : {"smooth", "bouncy", "snappy", "reduced"}) {
    // The curves go in as initial properties, so they are set before the first toggle can start an
    // animation.
    std::unique_ptr<QObject> item(
        component.createWithInitialProperties({{"openCurve", NotchMotion::open(motion).bezier},
                                               {"closeCurve", NotchMotion::close(motion).bezier}}));
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    // Caps a curve at ten segments, 60 numbers; keep to this when making the springs more precise.
    EXPECT_LE(NotchMotion::open(motion).bezier.size(), 10 * 6) << motion;
    for (int i = 0; i < 120; ++i) {
      item->setProperty("expanded", !item->property("expanded").toBool());
      // Waits of 0 to 6 ms against a 200 ms animation: nearly every toggle interrupts one in
      // flight, at varying points.
      const QDeadlineTimer step(i % 7);
      // The body runs at least once, so events are handled even when the wait is 0 ms.
      do QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      while (!step.hasExpired());
    }
    EXPECT_GE(item->property("width").toDouble(), 0.0);
  }
}
