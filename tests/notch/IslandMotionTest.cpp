// The island's transitions, shake, equaliser bars and toast art, as rules.
#include "notch/IslandMotion.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cmath>

using IslandMoves::TransitionEnd;

// For an edge, the third value is a shift towards it, 18 for trailing and -18 for leading, and the
// last one is 1 or 0 to match. Reduced motion gives the same plain end with or without an edge.
TEST(IslandMotion, TransitionsByMotionAndEdge) {
  struct Case {
    const char* motion;
    const char* edge;  // nullptr: the liquid transition
    TransitionEnd end;
  };
  const Case cases[] = {
      {"bouncy", nullptr, {0, 6, 0, 1, 0.5}},     {"smooth", nullptr, {0, 6, 0, 1, 0.5}},
      {"reduced", nullptr, {0, 0, 0, 1, 0.5}},  // a plain fade
      {"snappy", "trailing", {0, 6, 18, 0.4, 1}}, {"bouncy", "leading", {0, 6, -18, 0.4, 0}},
      {"reduced", "leading", {0, 0, 0, 1, 0.5}},  {"reduced", "trailing", {0, 0, 0, 1, 0.5}},
  };
  for (const Case& c : cases) {
    // The edge may be null, and adding a null pointer to a std::string is undefined, so it is
    // replaced by a word.
    SCOPED_TRACE(std::string(c.motion) + " " + (c.edge ? c.edge : "liquid"));
    const TransitionEnd got = c.edge ? IslandMoves::ooze(c.motion, c.edge) : IslandMoves::liquid(c.motion);
    EXPECT_EQ(got, c.end);
  }
}

TEST(IslandMotion, ShakeTrack) {
  IslandMotion m;
  EXPECT_EQ(m.shake(), (QVariantList{-12.0, 10.0, -8.0, 6.0, -3.0, 0.0}));
  // Six offsets at 70 ms each make up the 420 ms. Adding an offset without changing the step would
  // break this equality.
  EXPECT_EQ(m.shakeStep() * m.shake().size(), 420);
  EXPECT_EQ(m.shakeDuration(), 420);
}

TEST(IslandMotion, ShakeIsOneSmoothCurveThroughItsOffsets) {
  // Unlike the list in shake(), this one starts with the resting 0, so entry k is the offset at 70
  // * k ms.
  const QList<double> offsets{0, -12, 10, -8, 6, -3, 0};
  for (int k = 0; k < offsets.size(); ++k) EXPECT_NEAR(IslandMoves::shakeAt(70.0 * k), offsets[k], 1e-9) << k;
  // Before the start and after 420 ms the island is at rest.
  EXPECT_EQ(IslandMoves::shakeAt(-5), 0);
  EXPECT_EQ(IslandMoves::shakeAt(500), 0);
  // It keeps moving through the middle keyframes instead of stopping at each one, with no kink.
  for (int k = 1; k < offsets.size() - 1; ++k) {
    // Measures the movement over half a millisecond on each side of a keyframe. Both must match
    // the slope between the neighbouring offsets: at k = 1 that is (10 - 0) / 140 * 0.5, about
    // 0.036, and not 0 as it would be if the curve paused there. The first and last keyframes are
    // left out because they lack a neighbour.
    const double before = IslandMoves::shakeAt(70.0 * k - 0.5) - IslandMoves::shakeAt(70.0 * k - 1);
    const double after = IslandMoves::shakeAt(70.0 * k + 1) - IslandMoves::shakeAt(70.0 * k + 0.5);
    const double expected = (offsets[k + 1] - offsets[k - 1]) / 140 * 0.5;
    EXPECT_NEAR(before, expected, 0.02) << k;
    EXPECT_NEAR(after, expected, 0.02) << k;
  }
}

TEST(IslandMotion, BarsSwingBetweenThreeAndEleven) {
  const auto at0 = IslandMoves::bars(0);
  // The first bar starts at its lowest point while the other two are already near the top, so the
  // bars don't move in step.
  EXPECT_DOUBLE_EQ(at0[0], 3);
  EXPECT_NEAR(at0[1], 10.13, 0.01);
  EXPECT_NEAR(at0[2], 9.47, 0.01);
  for (double t = 0; t < 5; t += 0.013)
    for (double h : IslandMoves::bars(t)) {
      // The limits have no tolerance, so even a rounding error beyond 3 or 11 would fail.
      EXPECT_GE(h, 3);
      EXPECT_LE(h, 11);
    }
}

TEST(IslandMotion, BarsClockTicksOnlyWhileRunning) {
  BarsClock clock;
  int frames = 0;
  QObject::connect(&clock, &BarsClock::heightsChanged, [&frames] { ++frames; });
  clock.setRunning(true);
  // An upper limit for slow machines; the loop ends as soon as four frames have come.
  QDeadlineTimer deadline(10000);
  while (frames < 4 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_GE(frames, 4);
  clock.setRunning(false);
  EXPECT_FALSE(clock.running());
  // Cleared after stopping, so frames from the running phase don't count in the quiet period.
  frames = 0;
  QDeadlineTimer quiet(300);
  while (!quiet.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(frames, 0);  // stopped means no frames at all
}

// Unplugged, the fill is right from the start and the colour changes once shown: red up to and
// including 20, white from 21. Plugged in, the bar is green throughout and its fill goes from 0 to
// the level, so 80 % ends at 0.8. The glow needs both plugged and shown, whatever the level.
TEST(IslandMotion, ChargeArt) {
  struct Case {
    int percent;
    bool plugged, shown;
    double fill;
    QColor bar;
    bool plug, bolt, glows;
  };
  const QColor green(48, 209, 88), red(255, 69, 58), white(Qt::white);
  const Case cases[] = {
      {15, false, false, 0.15, green, true, false, false}, {15, false, true, 0.15, red, true, false, false},
      {20, false, true, 0.20, red, true, false, false},    {21, false, true, 0.21, white, true, false, false},
      {0, true, false, 0, green, false, true, false},      {0, true, true, 0, green, false, true, true},
      {80, true, false, 0, green, false, true, false},  // the bar grows from empty
      {80, true, true, 0.8, green, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.percent).arg(c.plugged).arg(c.shown).toStdString());
    const IslandMoves::ChargeFace f = IslandMoves::charge(c.percent, c.plugged, c.shown);
    EXPECT_DOUBLE_EQ(f.fill, c.fill);
    EXPECT_EQ(f.bar, c.bar);
    EXPECT_EQ(f.plug, c.plug);
    EXPECT_EQ(f.bolt, c.bolt);
    EXPECT_EQ(f.glows, c.glows);
  }
  // The plug is checked at its end, slid away and invisible, and the bolt below at its start,
  // small and invisible.
  const IslandMoves::ChargeFace unplugged = IslandMoves::charge(50, false, true);
  EXPECT_EQ(unplugged.plugOffset, -6);
  EXPECT_EQ(unplugged.plugOpacity, 0);
  const IslandMoves::ChargeFace popping = IslandMoves::charge(50, true, false);
  EXPECT_EQ(popping.boltScale, 0.2);
  EXPECT_EQ(popping.boltOpacity, 0);
}

// A connecting device comes in from -75 and then floats between -8 and 8, with its fifth value
// switching sign between 1.5 and -1.5. A disconnecting one starts at rest and leaves towards 35
// while it fades.
TEST(IslandMotion, DeviceArt) {
  struct Case {
    bool connected, shown, floating;
    IslandMoves::DeviceFace face;
  };
  const Case cases[] = {
      {true, false, false, {-75, 1, 0, 0.6, 10, true, false}},
      {true, true, false, {-8, 1, 1, 1, 1.5, true, true}},
      {true, true, true, {8, 1, 1, 1, -1.5, true, true}},
      {false, false, false, {0, 1, 1, 1, 0, false, false}},
      {false, true, false, {35, 0, 0.45, 0.85, 6, false, false}},
      {false, true, true, {35, 0, 0.45, 0.85, 6, false, false}},  // never floats
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.connected).arg(c.shown).arg(c.floating).toStdString());
    EXPECT_EQ(IslandMoves::device(c.connected, c.shown, c.floating), c.face);
  }
}

TEST(IslandMotion, InnermostChangeChoosesTheCurve) {
  using IslandMoves::ChangeState;
  using IslandMoves::Curve;
  // The baseline for every case; fields not named keep their defaults.
  const ChangeState rest{.layoutKey = {"a"}};
  // Copies the baseline and changes the copy, so each state differs from it just in what the
  // callback sets.
  auto with = [&rest](auto set) {
    ChangeState s = rest;
    set(s);
    return s;
  };
  struct Case {
    const char* name;
    ChangeState before, after;
    Curve curve;
  };
  // Built from the baseline and not from each other, so going from the toast state to this one
  // changes two things at once: the toast is cleared and the island opens. The precedence cases
  // rely on that.
  const ChangeState open = with([](ChangeState& s) { s.expanded = true; });
  const ChangeState toast = with([](ChangeState& s) { s.toast = "T"; });
  // A level differs from a toast: its going is expected to use the opening curve as well as its
  // coming.
  const ChangeState volume = with([](ChangeState& s) { s.levelKind = "volume"; });
  const Case cases[] = {
      {"nothing changed keeps the last curve", rest, rest, Curve::close},
      {"opening", rest, open, Curve::open},
      {"closing", open, rest, Curve::close},
      {"a toast arrives", rest, toast, Curve::open},
      {"a toast goes", toast, rest, Curve::close},
      {"layout changes settle", rest, with([](ChangeState& s) {
         s.layoutKey = {"a", "b"};
       }),
       Curve::close},
      {"a level shows", rest, volume, Curve::open},
      {"a level goes", volume, rest, Curve::open},
      {"volume to brightness", volume, with([](ChangeState& s) { s.levelKind = "brightness"; }), Curve::open},
      {"opening on a toast's tap: the open state wins over the toast going", toast, open, Curve::open},
      {"closing while a toast arrives: the open state wins", open, toast, Curve::close},
      {"an unlock report wins over everything", open, with([](ChangeState& s) { s.flashAt = "12:00"; }),
       Curve::open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last curve passed in is always close, so an expected open can't come from the fallback.
    // The order of precedence is the unlock report, then the open state, then the toast.
    EXPECT_EQ(IslandMoves::curveFor(c.before, c.after, Curve::close), c.curve);
  }
}

TEST(IslandMotion, LayoutKey) {
  IslandMoves::LayoutInputs in;
  // Name and count are joined into one entry, "ITEM2", so a changed count alone gives a different
  // key.
  in.running = {{"ITEM", 2}};
  in.alerts = {"gl-1"};
  in.playing = "mpv";
  in.timer = true;
  in.event = "e1";
  in.shelf = 3;
  in.call = "Meet";
  // The last two flags share one entry; the second is left at its default, which gives
  // "truefalse".
  in.mic = true;
  in.badges = {"B1"};
  EXPECT_EQ(IslandMoves::layoutKey(in),
            QStringList({"ITEM2", "gl-1", "mpv", "t", "e1", "3", "Meet", "truefalse", "B1"}));
  // Empty lists add no entries, while single values keep their place as an empty string, "0" or
  // "falsefalse". That leaves six entries here against nine above.
  EXPECT_EQ(IslandMoves::layoutKey({}), QStringList({"", "", "", "0", "", "falsefalse"}));
}
