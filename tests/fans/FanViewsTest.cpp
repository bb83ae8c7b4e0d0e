/*
 * Drives the fan panel, the speed slider, the rotor, the enable control and the settings pane as
 * plain objects, with no window. PanelRig joins a fake helper service to a real FanControl and
 * FanStore; the tests call the panel as a user's gesture would and read the result from the stored
 * choice or from the model's roles. Time in the drag tests comes from the fake scheduler, so they
 * move it by hand. Settings go through shared objects, so each rig owns a temporary home and tests
 * that change the motion or accent set it back.
 */
#include "FakeHelper.h"
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "ui/fans/FanEnableModel.h"
#include "ui/fans/FanPanelModel.h"
#include "ui/fans/FanSliderLogic.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

namespace {
// A panel over a store showing the given fans, with fan control on and the helper answering.
struct PanelRig {
  // The two preferences are written before FanControl is built, so that it starts out with fan
  // control on. The store asks for fans through a lambda that holds this, so a rig must stay where
  // it was built.
  explicit PanelRig(QList<FanReading> fans, bool pane = false) : shown(std::move(fans)) {
    Prefs::standard().set("fanControlEnabled", true);
    Prefs::standard().set(FanControl::kMarkerKey, FanControl::marker());
    control = std::make_unique<FanControl>(&service, true);
    store = std::make_unique<FanStore>(
        control.get(), [this] { return shown; }, true);
    store->tick(clock.now());
    // The first read ends through the event loop, so events are pumped until the store is idle.
    // The 20 s limit keeps a stuck read from hanging the run; the test's own expectations then
    // fail.
    QDeadlineTimer deadline(20000);
    while (store->reading() && !deadline.hasExpired()) QCoreApplication::processEvents();
    panel.setPane(pane);
    panel.setStore(store.get());
  }
  QVariant role(int row, FanPanelModel::Role r) { return panel.data(panel.index(row), r); }
  // Every assignment of the choices, as the fixed rpm of fan 0 (or -1).
  QList<int> writes() const {
    QList<int> out;
    for (const auto& args : *assignments) out << args.value(0).toInt();
    return out;
  }

  // Members are built in this order and destroyed in reverse. The home has to exist before the
  // constructor writes preferences, the clock before the scheduler that points to it, and the
  // panel goes before the store and the store before the control.
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakeService service;
  QList<FanReading> shown;
  std::unique_ptr<FanControl> control;
  std::unique_ptr<FanStore> store;
  FanPanelModel panel;
  std::unique_ptr<QSignalSpy> assignments;
  QList<int> fixedHistory;
  // Adds one entry per choicesChanged signal, so the length of the list counts writes and its last
  // entry is the newest speed. Call it before the first gesture, or earlier changes are missed.
  void watchFan0() {
    QObject::connect(control.get(), &FanControl::choicesChanged, [this] {
      const FanChoice c = control->choice(0);
      fixedHistory << (c.kind == FanChoice::Fixed ? c.rpm : -1);
    });
  }
};

// kA stands still and kB turns at 2400 rpm. Their maximums differ, 6000 and 6200, so that a mix-up
// of rows shows.
const FanReading kA{0, 0, 1200, 6000, 0, false};
const FanReading kB{1, 2400, 1200, 6200, 2400, false};
}  // namespace

TEST(FanPanel, RowsReadAsTheRulesSay) {
  PanelRig r({kA, kB});
  ASSERT_EQ(r.panel.rowCount(), 2);
  EXPECT_EQ(r.role(0, FanPanelModel::NameRole), L("Trái"));
  EXPECT_EQ(r.role(1, FanPanelModel::NameRole), L("Phải"));
  EXPECT_EQ(r.role(0, FanPanelModel::SliderValueRole).toDouble(), 1200)
      << "automatic at 0 rpm shows the minimum";
  EXPECT_EQ(r.role(0, FanPanelModel::ValueTextRole), L("Dừng")) << "parked";
  EXPECT_TRUE(r.role(0, FanPanelModel::DimmedRole).toBool());
  EXPECT_EQ(r.role(1, FanPanelModel::ValueTextRole), "2400");
  EXPECT_EQ(r.panel.preset(), "automatic");
  EXPECT_TRUE(r.panel.showFans());
  EXPECT_FALSE(r.panel.locked());
  EXPECT_GT(r.panel.nameWidth(), 14);
  PanelRig none({});
  EXPECT_EQ(none.panel.nameWidth(), 40);
  EXPECT_TRUE(none.panel.noFans());
}

TEST(FanPanel, PresetsSetEveryFanAndHeatDisablesHalfAndMaximum) {
  // The odd maximum pins the rounding of half speed: (1200 + 6001) / 2 = 3600.5 becomes 3600,
  // while the other fan gives (1200 + 6200) / 2 = 3700 exactly.
  PanelRig r({{0, 2000, 1200, 6001, 2000, false}, {1, 2000, 1200, 6200, 2000, false}});
  r.panel.setAllHalf();
  EXPECT_EQ(r.control->choice(0), FanChoice::fixed(3600));
  EXPECT_EQ(r.control->choice(1), FanChoice::fixed(3700));
  EXPECT_EQ(r.panel.preset(), "half");
  r.panel.setAllMaximum();
  EXPECT_EQ(r.panel.preset(), "maximum");
  // Heat leaves the stored choices alone: the preset still reads "maximum" although the overheat
  // line says the fans went back to automatic.
  r.control->setHot(true);
  r.panel.setAllHalf();
  EXPECT_EQ(r.panel.preset(), "maximum") << "half is disabled while hot";
  EXPECT_EQ(r.panel.overheatLine(), L("Quạt đã về tự động vì máy quá nóng"));
  EXPECT_TRUE(r.panel.locked());
  r.panel.setAllAutomatic();
  EXPECT_EQ(r.panel.preset(), "automatic") << "automatic stays usable";
}

TEST(FanPanel, DraggingSendsAtOnceThenThrottlesThenSendsTheFinalValue) {
  PanelRig r({kA});
  r.watchFan0();
  r.panel.begin(0);
  EXPECT_TRUE(r.store->dragging());
  r.panel.change(0, 2000);
  EXPECT_EQ(r.fixedHistory, QList<int>{2000}) << "the first move away from automatic goes at once";
  // The steps fall at 0.1 to 0.5 s with 2100 to 2500 rpm. Only the one at 0.3 s, 2300, may follow
  // the first send; the next slot is at 0.6 s.
  for (int i = 1; i <= 5; ++i) {
    r.scheduler.advance(0.1);
    r.panel.change(0, 2000 + 100 * i);
  }
  EXPECT_EQ(r.fixedHistory, (QList<int>{2000, 2300}))
      << "at most one send per 0.3 s; 2500 waits as the trailing send";
  // Moves to 0.55 s, still short of 0.6 s, so the release comes while the 2500 send is waiting.
  r.scheduler.advance(0.05);
  QSignalSpy ended(r.store.get(), &FanStore::dragEnded);
  r.panel.end(0, 2650, true);
  EXPECT_EQ(r.fixedHistory.last(), 2650);
  EXPECT_FALSE(r.store->dragging());
  EXPECT_EQ(ended.count(), 1);
  const auto count = r.fixedHistory.size();
  // Runs well past 0.6 s, when the waiting send would have added 2500 after the final 2650.
  r.scheduler.advance(1);
  EXPECT_EQ(r.fixedHistory.size(), count) << "the waiting trailing send was cancelled";
  r.panel.begin(0);
  r.panel.end(0, 2650, true);
  EXPECT_EQ(r.fixedHistory.size(), count) << "releasing on the stored value writes nothing";
}

// A release commits even without a begin. The value is rounded first seen here as 2999.5 to 3000,
// and limited to the fan's range, as 900 to 1200.
TEST(FanPanel, SendsRoundAndLimit) {
  PanelRig r({kA});
  r.panel.end(0, 2999.5, true);
  EXPECT_EQ(r.control->choice(0), FanChoice::fixed(3000));
  r.scheduler.advance(1);
  r.panel.end(0, 900, true);
  EXPECT_EQ(r.control->choice(0), FanChoice::fixed(1200));
  r.control->setHot(true);
  r.panel.end(0, 4000, true);
  EXPECT_EQ(r.control->choice(0), FanChoice::fixed(1200)) << "nothing is written while hot";
  EXPECT_EQ(r.role(0, FanPanelModel::SliderValueRole).toDouble(), 1200) << "the draft is dropped";
}

TEST(FanPanel, PaneModesSensorsAndSteppers) {
  PanelRig r({kA, kB}, true);
  // The double negation means that the second row does have a divider; the first row has none.
  EXPECT_FALSE(r.role(1, FanPanelModel::ShowDividerRole).toBool() == false);
  EXPECT_FALSE(r.role(0, FanPanelModel::ShowDividerRole).toBool());
  r.panel.toggleModePicker(0);
  EXPECT_TRUE(r.role(0, FanPanelModel::ShowModePickerRole).toBool());
  r.panel.toggleModePicker(0);
  EXPECT_FALSE(r.role(0, FanPanelModel::ShowModePickerRole).toBool()) << "a second press closes it";

  // A sensor choice needs a temperature to follow, so without readings the request leaves the fan
  // on automatic.
  r.panel.select("sensor", 0);
  EXPECT_EQ(r.control->choice(0), FanChoice::automatic()) << "no temperatures: unchanged";
  r.store->thermalsRead({{"CPU die", 50}, {"GPU", 45}});
  r.panel.select("sensor", 0);
  EXPECT_EQ(r.control->choice(0), FanChoice::sensor("CPU die", 55, 85));
  // The start must stay at least one degree below the maximum. Raising it to 85 pushes the maximum
  // to 86; below, lowering the maximum to 55 pushes the start down to 54.
  r.panel.setStartsAt(0, 85);
  EXPECT_EQ(r.control->choice(0), FanChoice::sensor("CPU die", 85, 86));
  r.control->setChoice(0, FanChoice::sensor("CPU die", 55, 85));
  r.panel.setMaximumAt(0, 55);
  EXPECT_EQ(r.control->choice(0), FanChoice::sensor("CPU die", 54, 55));
  EXPECT_EQ(r.role(0, FanPanelModel::StartLabelRole), L("Bắt đầu {0}°C", 54));
  r.panel.chooseSensor(0, "GPU");
  EXPECT_EQ(r.control->choice(0).name, "GPU");
  // Switching from automatic to fixed begins at the speed the fan reads, 2400, so the change
  // itself causes no jump.
  r.panel.select("fixed", 1);
  EXPECT_EQ(r.control->choice(1), FanChoice::fixed(2400));
  r.panel.select("automatic", 1);
  EXPECT_EQ(r.control->choice(1), FanChoice::automatic());
}

TEST(FanPanel, NotchShowsOnlyTheEnableControlUntilTheHelperIsOn) {
  PanelRig r({kA});
  // With control off, the notch form hides the fans, while the pane form still lists them but
  // locked.
  r.control->disable();
  EXPECT_FALSE(r.panel.showFans());
  r.panel.setPane(true);
  EXPECT_TRUE(r.panel.showFans());
  EXPECT_TRUE(r.panel.locked());
}

TEST(FanSlider, PositionsMapOntoSnappedSpeeds) {
  FanSliderLogic s;
  // The thumb's centre runs from 9 to 209 in a width of 218, a travel of 200. At x = 110 the raw
  // speed is 1200 + 101 / 200 × 4800 = 3624, snapped to 3600; at x = 14 it is 1320, which snaps to
  // the minimum. Positions outside the travel are limited to its ends.
  s.set(1200, 6000, 1200, 218);
  struct Case {
    double x;
    int rpm;
  } cases[] = {{9, 1200}, {209, 6000}, {14, 1200}, {110, 3600}, {0, 1200}, {500, 6000}};
  for (const auto& c : cases) EXPECT_EQ(s.speedAt(c.x, 218), c.rpm) << c.x;
  // A width of 10 leaves no travel between the margins of 9. The offset 10 − 9 = 1 then serves as
  // the fraction itself, which gives the maximum.
  EXPECT_EQ(s.speedAt(10, 10), 6000) << "narrow: x − 9 without division";
  // An empty range must not divide by zero: each position gives 3000 and the thumb rests at the
  // left end.
  s.set(3000, 3000, 3000, 218);
  EXPECT_EQ(s.speedAt(150, 218), 3000);
  EXPECT_EQ(s.thumbX(), 9);
}

TEST(FanSlider, ClicksDragsEndsAndKeys) {
  FanSliderLogic s;
  s.set(1200, 6000, 3600, 218);
  QSignalSpy ends(&s, &FanSliderLogic::ended), ticks(&s, &FanSliderLogic::endReached),
      adjusted(&s, &FanSliderLogic::adjusted);
  // press() answers whether the thumb was hit, here at 109, halfway along the travel. The second
  // argument of ended carries the decision to commit.
  EXPECT_TRUE(s.press(s.thumbX(), 218));
  EXPECT_TRUE(s.bubbleVisible());
  s.release(s.thumbX(), 218, false);
  ASSERT_EQ(ends.count(), 1);
  EXPECT_FALSE(ends[0][1].toBool()) << "a click on the thumb without movement does not commit";
  EXPECT_FALSE(s.press(20, 218));
  s.release(20, 218, false);
  EXPECT_TRUE(ends[1][1].toBool()) << "a click on the track commits";
  s.press(s.thumbX(), 218);
  s.drag(209, 218);
  // 205 is a raw 5904 rpm but still counts as the maximum, so the way back to 209 gives no new
  // tick. The later move to 150 does leave it.
  s.drag(205, 218);
  s.drag(209, 218);
  EXPECT_EQ(ticks.count(), 1) << "reaching the maximum ticks once while it stays there";
  s.drag(150, 218);
  s.drag(209, 218);
  EXPECT_EQ(ticks.count(), 2) << "leaving and coming back ticks again";
  s.set(1200, 6000, 5980, 218);
  // Only 20 rpm remain above 5980, so the step stops at the maximum.
  s.stepRight();
  EXPECT_EQ(adjusted.last()[0].toDouble(), 6000);
}

TEST(FanSlider, BubblePhases) {
  FanSliderLogic s;
  s.set(1200, 6000, 1200, 218);
  s.press(150, 218);
  EXPECT_EQ(s.bubble(), FanSliderLogic::Moving);
  // The token names the glide started by this press. It is kept so that it can be delivered once
  // in time and once too late, during the second drag.
  const QString token = s.arrivalToken();
  s.release(150, 218, false);
  EXPECT_EQ(s.bubble(), FanSliderLogic::MovingReleased);
  s.glideEnded(token);
  EXPECT_EQ(s.bubble(), FanSliderLogic::Released);
  s.press(150, 218);
  s.drag(160, 218);
  s.glideEnded(token);
  EXPECT_EQ(s.bubble(), FanSliderLogic::Dragging) << "a stale glide does nothing";
}

TEST(FanRotor, SpeedBlurAndRestarts) {
  FanRotorLogic r;
  // Properties are set by name, so a misspelt one is not caught by the compiler and shows only in
  // the values below.
  r.setProperty("minimum", 1200);
  r.setProperty("maximum", 6000);
  EXPECT_EQ(r.period(), 0) << "standing still at 0 rpm";
  EXPECT_EQ(r.bladeOpacity(), 1);
  r.setProperty("rpm", 6000);
  EXPECT_NEAR(r.bladeOpacity(), 0.6, 1e-9);
  EXPECT_NEAR(r.glowScale(), 0.8, 1e-9);
  EXPECT_NEAR(r.period(), 1 / 1.6, 1e-9);
  // The spy starts after full speed is set. 5970 rpm keeps the same period and stays silent; 2640
  // rpm, 0.3 of the range, changes it, hence one signal.
  QSignalSpy restarts(&r, &FanRotorLogic::periodChanged);
  r.setProperty("rpm", 6000 - 30);  // still 1.6 turns
  r.setProperty("rpm", 1200 + 1440);
  EXPECT_EQ(restarts.count(), 1);
  r.setProperty("reducedMotion", true);
  EXPECT_EQ(r.period(), 0);
  EXPECT_FALSE(r.trails());
  EXPECT_GT(r.glowOpacity(), -1);
}

// The motion setting reaches the panel's rotors in the island and in the settings pane alike.
TEST(FanPanel, ReducedMotionStopsTheRotors) {
  for (bool pane : {false, true}) {
    PanelRig r({{0, 2400, 1200, 6000, 2400, false}}, pane);
    // The settings object outlives each rig, so both passes start from smooth motion and the last
    // line of the loop restores it.
    AppSettings::shared().setMotion(Motion::smooth);
    EXPECT_FALSE(r.role(0, FanPanelModel::ReducedMotionRole).toBool());
    QSignalSpy changed(&r.panel, &QAbstractItemModel::dataChanged);
    AppSettings::shared().setMotion(Motion::reduced);
    EXPECT_TRUE(r.role(0, FanPanelModel::ReducedMotionRole).toBool()) << pane;
    EXPECT_FALSE(changed.isEmpty());
    AppSettings::shared().setMotion(Motion::smooth);
  }
}

TEST(FanEnable, StatesAndTheConsentStep) {
  TempHome home;
  FakeService service;
  service.state = FanService::NotRegistered;
  FanControl control(&service, true);
  // Two models watch one control: a step taken in either shows in both once the control changes,
  // but the confirming state belongs to each model alone.
  FanEnableModel footer, notch;
  footer.setProperty("footer", true);
  footer.setControl(&control);
  notch.setControl(&control);
  EXPECT_EQ(footer.stateText(), L("Trợ lý quạt đang tắt"));
  EXPECT_EQ(footer.buttonText(), L("Bật trợ lý quạt"));
  EXPECT_FALSE(footer.showWarning()) << "the footer warns only while confirming";
  EXPECT_TRUE(notch.showWarning());
  EXPECT_TRUE(notch.showEnableButton());
  notch.pressEnable();
  EXPECT_FALSE(control.enabled()) << "the first press only asks";
  EXPECT_TRUE(notch.showConfirm());
  notch.cancel();
  EXPECT_TRUE(notch.showEnableButton());
  footer.pressMain();
  EXPECT_TRUE(footer.showConfirm());
  EXPECT_TRUE(footer.showWarning());
  EXPECT_TRUE(footer.buttonText().isEmpty());
  // Registration now reports an error and ends up awaiting approval. The control still counts as
  // enabled, so the dot, not enabled(), tells whether the helper is ready.
  service.afterRegister = FanService::RequiresApproval;
  service.registerError = "not in the group";
  service.state = FanService::RequiresApproval;
  footer.confirm();
  EXPECT_TRUE(control.enabled());
  EXPECT_FALSE(footer.dotGreen());
  EXPECT_EQ(footer.stateText(), L("Trợ lý quạt cần được cho phép"));
  EXPECT_EQ(footer.buttonText(), L("Mở Cài đặt hệ thống"));
  EXPECT_FALSE(footer.showApprovalHint());
  EXPECT_TRUE(notch.showApprovalHint());
  // The main button acts by state: it asks while off, shows the command while approval is missing,
  // and switches off at once when on.
  footer.pressMain();
  EXPECT_TRUE(footer.showCommand());
  EXPECT_EQ(footer.installCommand(), "install");
  service.state = FanService::Enabled;
  control.refreshStatus();
  EXPECT_TRUE(footer.dotGreen());
  EXPECT_EQ(footer.buttonText(), L("Tắt"));
  footer.pressMain();
  EXPECT_FALSE(control.enabled());
}

TEST(FanPane, SummaryAndSensors) {
  PanelRig r({{0, 0, 1200, 6000, 0, false}, {1, 2400, 1200, 6200, 2400, false}});
  FanPaneModel pane;
  pane.setStoreObject(r.store.get());
  EXPECT_EQ(pane.temperatureText(), "\u2014");
  EXPECT_EQ(pane.temperatureTone(), "");
  // The tone follows the exact temperature and the text the rounded one, so 59.9 reads 60° yet
  // stays green. The limits 60 and 85 belong to the warmer tone. The colder "A" comes first to
  // show that the hottest reading wins, not the first.
  struct Case {
    double celsius;
    const char* text;
    const char* tone;
  } cases[] = {{85, "85°", "red"}, {60, "60°", "orange"}, {59.9, "60°", "green"}, {59.5, "60°", "green"}};
  for (const auto& c : cases) {
    r.store->thermalsRead({{"A", 20}, {"Hot", c.celsius}});
    EXPECT_EQ(pane.temperatureText(), QString::fromUtf8(c.text)) << c.celsius;
    EXPECT_EQ(pane.temperatureTone(), c.tone) << c.celsius;
  }
  EXPECT_EQ(pane.temperatureTooltip(), "Hot");
  EXPECT_EQ(pane.fanSummaries(), (QStringList{L("Trái") + " " + L("Dừng"), L("Phải") + " 2400"}));
  EXPECT_EQ(pane.sensorsHeader(), L("Cảm biến") + " (2)");
  EXPECT_EQ(pane.sensorRows().size(), 2);

  // Die sensors make one "Chip" range line, detailed to one decimal; the header counts readings.
  r.store->thermalsRead({{"Package id 0", 46.04}, {"Core 1", 52.3}, {"GPU", 49}});
  EXPECT_EQ(pane.sensorsHeader(), L("Cảm biến") + " (3)");
  const QVariantList rows = pane.sensorRows();
  ASSERT_EQ(rows.size(), 2);
  const QVariantMap chip = rows[0].toMap();
  EXPECT_EQ(chip["name"].toString(), L("Chip"));
  EXPECT_EQ(chip["value"].toString(), QString::fromUtf8("46–52°"));
  EXPECT_EQ(chip["details"].toString(), QString::fromUtf8("Package id 0: 46.0°\nCore 1: 52.3°"));
  EXPECT_EQ(rows[1].toMap()["name"].toString(), "GPU");
}

TEST(FanPane, FanRowsTakeTheAccentColourCyanWithoutOne) {
  TempHome home;
  FanPaneModel pane;
  QSignalSpy changed(&pane, &FanPaneModel::changed);
  AppSettings::shared().setAccent("auto");
  EXPECT_EQ(pane.accent(), QColor(Qt::cyan));
  AppSettings::shared().setAccent("pink");
  // Stops the test before the next line dereferences an empty colour.
  ASSERT_TRUE(AppSettings::shared().accentColor());
  EXPECT_EQ(pane.accent(), *AppSettings::shared().accentColor());
  EXPECT_FALSE(changed.isEmpty());
  AppSettings::shared().setAccent("auto");
}
