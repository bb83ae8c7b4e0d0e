// The open island's rules: section order and content, the empty line, width, quick bar, meters.
#include "l10n/L10n.h"
#include "notch/Chips.h"
#include "notch/Panel.h"

#include <gtest/gtest.h>

using Kind = Panel::CardRef::Kind;

// The module named calls moves to the front and the others keep their relative order, so agents
// still precedes media in the first check. A list without calls comes back in the order it went
// in, which rules out a general sort.
TEST(Panel, SectionsCallsFirst) {
  EXPECT_EQ(Chips::callsFirst({ModuleID::agents, ModuleID::media, ModuleID::calls}),
            QList<ModuleID>({ModuleID::calls, ModuleID::agents, ModuleID::media}));
  EXPECT_EQ(Chips::callsFirst({ModuleID::media, ModuleID::agents}),
            QList<ModuleID>({ModuleID::media, ModuleID::agents}));
}

// Each row asks for the cards of one module from a shared input that already holds two asks, one
// agent item, one alert and one build. The module picks which ids are used, so ids of other
// modules must not leak into its section. An empty list means the module shows no section.
TEST(Panel, SectionCardsPerModule) {
  Panel::SectionInputs in;
  in.askIds = {"A1", "A2"};
  in.agentItemIds = {"I1"};
  in.alertIds = {"gl-1"};
  in.buildItemIds = {"B1"};
  struct Case {
    const char* name;
    ModuleID module;
    // Null when the row needs the shared input unchanged. The loop tests it before the call
    // because calling an empty std::function throws.
    std::function<void(Panel::SectionInputs&)> set;
    QList<Panel::CardRef> cards;
  };
  const Case cases[] = {
      {"agents: asks then items",
       ModuleID::agents,
       nullptr,
       {{Kind::ask, "A1"}, {Kind::ask, "A2"}, {Kind::item, "I1"}}},
      {"ci: alerts then builds", ModuleID::ci, nullptr, {{Kind::alert, "gl-1"}, {Kind::item, "B1"}}},
      {"timer always", ModuleID::timer, nullptr, {{Kind::timer, "timer"}}},
      {"media only while something plays", ModuleID::media, nullptr, {}},
      {"shelf empty", ModuleID::shelf, nullptr, {}},
      {"shelf while dragging",
       ModuleID::shelf,
       [](auto& s) { s.dropTargeted = true; },
       {{Kind::shelf, "shelf"}}},
      {"privacy hidden during a call",
       ModuleID::privacy,
       [](auto& s) {
         // With both flags on the privacy section is empty. The next row sets the sensors flag
         // alone and gets its card, so it is the call that hides it.
         s.sensorsInUse = true;
         s.call = true;
       },
       {}},
      {"privacy without a call",
       ModuleID::privacy,
       [](auto& s) { s.sensorsInUse = true; },
       {{Kind::sensors, "sensors"}}},
      {"calls", ModuleID::calls, [](auto& s) { s.call = true; }, {{Kind::call, "call"}}},
      {"limits have no section", ModuleID::limits, nullptr, {}},
      {"battery has no section", ModuleID::battery, nullptr, {}},
      {"health has no section", ModuleID::health, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps a flag set by one case, such as the drag, from reaching the
    // next.
    Panel::SectionInputs s = in;
    if (c.set) c.set(s);
    EXPECT_EQ(Panel::section(c.module, s), c.cards);
  }
}

// The rows fit one rule: the line shows when the island is not collapsed and either the shelf is
// off or there are no files and no drag. With the shelf off, files or a drag no longer hide it, as
// the last two rows check.
TEST(Panel, EmptyLine) {
  struct Case {
    bool collapsed, shelfOff, files, dragging, shown;
  };
  const Case cases[] = {
      {false, false, false, false, true}, {true, false, false, false, false},
      {false, false, true, false, false}, {false, false, false, true, false},
      {false, true, true, false, true},   {false, true, false, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Panel::emptyLine(c.collapsed, c.shelfOff, c.files, c.dragging), c.shown)
        << c.collapsed << c.shelfOff << c.files << c.dragging;
}

TEST(Panel, WidthAndHeightCap) {
  // Only the second argument differs between the two compact calls: 120 stays at 480, while 200
  // widens the panel to 617.
  EXPECT_EQ(Panel::width(NotchSize::compact, 120, 120, 185), 480);
  EXPECT_EQ(Panel::width(NotchSize::compact, 200, 120, 185), 617);
  // The regular size still gives 520 when two of the measures are zero, so missing side content
  // cannot shrink the panel to nothing.
  EXPECT_EQ(Panel::width(NotchSize::regular, 0, 120, 0), 520);
  // Never below the screen's usable area.
  EXPECT_EQ(Panel::maxHeight(768, 4), 756);
  // On a height of 50 the result must still be at least 120, so the cap has a floor that outranks
  // the space given. Only the bound is checked, not an exact value.
  EXPECT_GE(Panel::maxHeight(50, 4), 120);
}

// The expected flags stand for timer, mirror, shelf and update, in that order. Every row after the
// first changes one input. The timer goes when its module is off or it is already running, the
// mirror when off or showing, the shelf when off, holding files or under a drag. The update flag
// is simply passed through.
TEST(Panel, QuickBarElements) {
  struct Case {
    const char* name;
    QSet<ModuleID> off;
    bool timer, mirror, shelfEmpty, dragging, update;
    Panel::QuickBar bar;
  };
  const Case cases[] = {
      {"everything offered", {}, false, false, true, false, false, {true, true, true, false}},
      {"timer off", {ModuleID::timer}, false, false, true, false, false, {false, true, true, false}},
      {"timer running", {}, true, false, true, false, false, {false, true, true, false}},
      {"mirror showing", {}, false, true, true, false, false, {true, false, true, false}},
      {"mirror off", {ModuleID::mirror}, false, false, true, false, false, {true, false, true, false}},
      {"shelf holds files", {}, false, false, false, false, false, {true, true, false, false}},
      {"drag over the island", {}, false, false, true, true, false, {true, true, false, false}},
      {"shelf off", {ModuleID::shelf}, false, false, true, false, false, {true, true, false, false}},
      {"update pending", {}, false, false, true, false, true, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Panel::quickBar(c.off, c.timer, c.mirror, c.shelfEmpty, c.dragging, c.update), c.bar);
  }
  EXPECT_EQ(Panel::presetMinutes(), QList<int>({5, 15, 25, 45}));
}

// Values such as 0.625 and 0.125 are exact in binary, so 62.5 and 12.5 are true halves and the
// expected 63 and 13 pin rounding upwards, free of floating-point error.
TEST(Panel, LevelsAndMeters) {
  struct Level {
    LevelInput hud;
    QString symbol, text;
    double fill;
  };
  // The symbol follows the raw value, not the rounded text: 0.004 reads "0" yet keeps one wave,
  // and only a real 0 gets the slash. Muting at 0.8 also gives the slash, with a word for the text
  // and an empty fill. Two waves still hold at 0.625 and three at 0.7; brightness changes symbol
  // at exactly 0.5.
  const Level levels[] = {
      {{LevelInput::Kind::volume, 0.5, false}, "speaker.wave.2.fill", "50", 0.5},
      {{LevelInput::Kind::volume, 0.625, false}, "speaker.wave.2.fill", "63", 0.625},
      {{LevelInput::Kind::volume, 0.004, false}, "speaker.wave.1.fill", "0", 0.004},
      {{LevelInput::Kind::volume, 0, false}, "speaker.slash.fill", "0", 0},
      {{LevelInput::Kind::volume, 0.8, true}, "speaker.slash.fill", L("Tắt"), 0},
      {{LevelInput::Kind::volume, 0.7, false}, "speaker.wave.3.fill", "70", 0.7},
      {{LevelInput::Kind::brightness, 0.49, false}, "sun.min.fill", "49", 0.49},
      {{LevelInput::Kind::brightness, 0.5, false}, "sun.max.fill", "50", 0.5},
  };
  for (const Level& l : levels) {
    const Panel::Level v = Panel::level(l.hud);
    EXPECT_EQ(v.symbol, l.symbol) << l.hud.value;
    EXPECT_EQ(v.text, l.text) << l.hud.value;
    EXPECT_DOUBLE_EQ(v.fill, l.fill) << l.hud.value;
  }
  struct Meter {
    QString label;
    double value;
    double arc;
    QColor color;
    int percent;
  };
  const QColor red(255, 69, 58), orange(255, 159, 10), green(48, 209, 88);
  // The arc is held between 0.02 and 1, but the percentage is not: 0 still draws a sliver, and 1.3
  // fills the ring while reading 130. The values 0.7 and 0.9 already take the orange and red
  // colours.
  const Meter meters[] = {{"CPU", 0, 0.02, green, 0},
                          {"CPU", 0.7, 0.7, orange, 70},
                          {"RAM", 0.9, 0.9, red, 90},
                          {"RAM", 1.3, 1, red, 130},
                          {"CPU", 0.125, 0.125, green, 13}};
  for (const Meter& m : meters) {
    const Panel::Meter v = Panel::meter(m.label, m.value, true);
    EXPECT_DOUBLE_EQ(v.arc, m.arc) << m.value;
    EXPECT_EQ(v.color, m.color) << m.value;
    EXPECT_EQ(v.percent, m.percent) << m.value;
  }
  // The tooltip uses the same rounded percentage as the meter, so 0.125 must read 13 here too.
  EXPECT_EQ(Panel::meter("CPU", 0.125, true).tooltip,
            L("CPU của cả máy: ") + L("{0}% · bấm để mở Activity Monitor", 13));
  EXPECT_EQ(Panel::meter("GPU", 0.5, true).tooltip,
            L("Bộ nhớ đang dùng: ") + L("{0}% · bấm để mở Activity Monitor", 50));
  // Without a system monitor installed the tooltip promises no click.
  EXPECT_EQ(Panel::meter("CPU", 0.125, false).tooltip, L("CPU của cả máy: ") + "13%");
}
