/*
 * Runs the fan controller over FakeService and a fake clock, and checks the commands it sends, its
 * status text and when it closes the connection. A test sets preferences and service state, builds
 * a controller, sets choices and then ticks. Commands stay pending until the test answers them, so
 * the state before and after an answer can be told apart. Preferences outlive a controller, so the
 * fixture clears them around each test.
 */
#include "FakeHelper.h"
#include "fans/FanControl.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "smc/HelperProtocol.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>

namespace {
// The values are index, actual, minimum, maximum, target and forced. This range spans 4800 rpm, so
// its middle is 3600 and a tenth of it is 480.
const FanReading kFan{0, 2000, 1200, 6000, 2000, false};
const FanReading kFan1{1, 2000, 1000, 5000, 2000, false};

class FanControlTest : public ::testing::Test {
 protected:
  void SetUp() override { Prefs::resetAll(); }
  void TearDown() override { Prefs::resetAll(); }
  // A controller that is on, with the helper installed and answering.
  std::unique_ptr<FanControl> on() {
    Prefs::standard().set("fanControlEnabled", true);
    // The marker must match the current one, or the constructor takes the registration for stale
    // and starts by unregistering it.
    Prefs::standard().set(FanControl::kMarkerKey, FanControl::marker());
    return std::make_unique<FanControl>(&service, true);
  }
  // One step, with the helper's first "fans" answered.
  void step(FanControl& c, const QList<FanReading>& fans, const QList<ThermalReading>& sensors = {}) {
    c.tick(fans, sensors);
    // last() is null if no connection was ever opened. Only "fans" is answered here; heartbeats
    // and fan commands stay pending for the test to settle.
    if (service.last()) service.last()->answerAll("fans");
  }
  QStringList sent() const { return service.last() ? service.last()->commands() : QStringList{}; }
  // Leaves out heartbeats and "fans" requests, so expectations do not depend on how many of those
  // a step sends.
  QStringList commandsOnly() const {
    QStringList out;
    for (const auto& s : sent())
      if (!s.startsWith("heartbeat") && s != "fans") out << s;
    return out;
  }
  // Delivers the queued unregister reply of FakeService.
  void drain() { QCoreApplication::processEvents(); }

  TempHome home;
  FakeClock clock;
  // Holds a pointer to the clock, so the clock has to be declared before it.
  FakeScheduler scheduler{&clock};
  FakeService service;
};
}  // namespace

TEST(FanControlRules, SelfChecksAndCurveTargets) {
  EXPECT_EQ(FanControl::selfTestFailure(), std::nullopt);
  const FanChoice curve = FanChoice::sensor("CPU", 55, 85);
  // 70 lies halfway between 55 and 85, so the target is 1200 + 0.5 * 4800 = 3600. Below 55 and
  // above 85 the target stays at the ends of the fan's range.
  EXPECT_EQ(FanControl::curveTarget(kFan, curve, 70), 3600);
  EXPECT_EQ(FanControl::curveTarget(kFan, curve, 40), 1200);
  EXPECT_EQ(FanControl::curveTarget(kFan, curve, 90), 6000);
  // Equal temperatures leave no slope to interpolate on, so the curve becomes a step: minimum
  // below 70, maximum from 70 on.
  const FanChoice stepCurve = FanChoice::sensor("CPU", 70, 70);
  EXPECT_EQ(FanControl::curveTarget(kFan, stepCurve, 69.9), 1200);
  EXPECT_EQ(FanControl::curveTarget(kFan, stepCurve, 70), 6000);
}

TEST_F(FanControlTest, WithoutAFanBackendControlStaysOff) {
  Prefs::standard().set("fanControlEnabled", true);
  FanControl c(&service, false);
  EXPECT_FALSE(c.enabled());
  // The stored preference already asked for control, so this checks that an explicit request is
  // refused as well, without trying to register.
  c.enable();
  EXPECT_FALSE(c.enabled());
  EXPECT_EQ(service.registers, 0);
}

TEST_F(FanControlTest, StoredChoicesRegisterTheHelperAtStart) {
  service.state = FanService::NotRegistered;
  Prefs::standard().set("fanControlEnabled", true);
  Prefs::standard().set("fanChoices", QByteArray(R"({"0":{"fixed":{"_0":2500}}})"));
  // Registration happens in the constructor, before any tick. It succeeds because the fake moves
  // to afterRegister, and only then is the current marker expected in the preferences.
  FanControl c(&service, true);
  EXPECT_EQ(c.choice(0), FanChoice::fixed(2500));
  EXPECT_EQ(service.registers, 1);
  EXPECT_TRUE(c.available());
  EXPECT_EQ(Prefs::standard().string(FanControl::kMarkerKey), FanControl::marker());
  c.setChoices(c.choices());
  EXPECT_EQ(service.registers, 1) << "the same choices again store again but do not register again";
}

TEST_F(FanControlTest, UnreadableStoredChoicesAreLeftInPlace) {
  Prefs::standard().set("fanChoices", QByteArray(R"({"0":{}})"));
  FanControl c(&service, true);
  EXPECT_TRUE(c.choices().isEmpty());
  // The choice for fan 0 names no case, so decoding fails. The controller starts empty but must
  // not write that empty map over the stored bytes.
  EXPECT_EQ(Prefs::standard().data("fanChoices"), QByteArray(R"({"0":{}})"));
}

TEST_F(FanControlTest, ApprovalPendingShowsNoErrorAndNoConnection) {
  service.state = FanService::NotRegistered;
  service.registerError = "needs approval";
  auto c = on();
  // registerError stays set for the whole test, so the service state alone decides whether its
  // text is shown: hidden while approval is pending, shown once the state is NotRegistered again.
  service.state = FanService::RequiresApproval;
  c->registerHelper();
  EXPECT_TRUE(c->needsApproval());
  EXPECT_TRUE(c->status().isEmpty());
  c->setChoices({{0, FanChoice::fixed(3000)}});
  c->tick({kFan}, {});
  EXPECT_TRUE(service.made.isEmpty());
  service.state = FanService::NotRegistered;
  c->registerHelper();
  EXPECT_EQ(c->status(), L("Không đăng ký được trợ lý quạt: {0}", QString("needs approval")));
}

TEST_F(FanControlTest, AStaleRegistrationIsRepairedOncePerRun) {
  Prefs::standard().set("fanControlEnabled", true);
  Prefs::standard().set(FanControl::kMarkerKey, "old");
  FanControl c(&service, true);
  // The unregister reply comes through the event loop, so the counts are settled only after this.
  drain();
  EXPECT_EQ(service.unregisters, 1);
  EXPECT_EQ(service.registers, 1);
  EXPECT_EQ(Prefs::standard().string(FanControl::kMarkerKey), FanControl::marker());
  // The first connection failure after that repair shows the hint instead of repairing again.
  c.setChoices({{0, FanChoice::fixed(3000)}});
  step(c, {kFan});
  // The repair at construction has used up the one allowed, so this failure must leave the
  // unregister count at 1 and show two lines: the error and the hint.
  Q_EMIT service.last()->invalidated("connection invalidated");
  drain();
  EXPECT_EQ(service.unregisters, 1);
  EXPECT_EQ(c.status(), L("Không kết nối được trợ lý quạt: {0}", QString("connection invalidated")) + "\n" +
                            L("Hãy tắt rồi bật lại trợ lý quạt trong mục Quạt."));
  // Switching off and on asks for a fresh registration.
  c.disable();
  c.enable();
  drain();
  EXPECT_EQ(service.unregisters, 2);
}

TEST_F(FanControlTest, FixedChoicesAreSentOnceAndReturnedWhenAutomatic) {
  auto c = on();
  QSignalSpy acks(c.get(), &FanControl::commandAcknowledged);
  // 9000 is above the fan's maximum of 6000, so the command carries 6000.
  c->setChoices({{0, FanChoice::fixed(9000)}});
  step(*c, {kFan});
  step(*c, {kFan});
  EXPECT_EQ(commandsOnly(), QStringList{"setFan 0 6000"}) << "limited to the range, sent once";
  service.last()->answerAll("setFan");
  EXPECT_EQ(acks.count(), 1);
  c->setChoices({{0, FanChoice::automatic()}});
  // Two steps with the setAuto answer still outstanding: the command must not go out again on the
  // second.
  step(*c, {kFan});
  step(*c, {kFan});
  EXPECT_EQ(commandsOnly(), (QStringList{"setFan 0 6000", "setAuto 0"}));
  ASSERT_TRUE(c->connected()) << "closed only when the answer comes";
  service.last()->answerAll("setAuto");
  EXPECT_FALSE(c->connected());
}

TEST_F(FanControlTest, SensorCurvesMoveWithinTheSlewLimit) {
  auto c = on();
  c->setChoices({{0, FanChoice::sensor("CPU", 55, 85)}, {1, FanChoice::sensor("GPU", 55, 85)}});
  // At 40 degrees the curve asks for the minimum, 1200. At 95 it asks for 6000, but each step may
  // add only 480, which gives 1680 and then 2160. Fan 1 follows "GPU", which is not among the
  // readings, so it gets no command.
  step(*c, {kFan, kFan1}, {{"CPU", 40}});
  step(*c, {kFan, kFan1}, {{"CPU", 95}});
  step(*c, {kFan, kFan1}, {{"CPU", 95}});
  EXPECT_EQ(commandsOnly(), (QStringList{"setFan 0 1200", "setFan 0 1680", "setFan 0 2160"}))
      << "steps of a tenth of the range; the fan whose sensor is missing is left alone";
  // With minimum equal to maximum a tenth of the range is zero, yet the fan must still be sent its
  // one possible speed.
  FanReading narrow{2, 3000, 3000, 3000, 3000, false};
  c->setChoices({{2, FanChoice::sensor("CPU", 55, 85)}});
  step(*c, {narrow}, {{"CPU", 95}});
  EXPECT_EQ(commandsOnly().last(), "setFan 2 3000");
}

TEST_F(FanControlTest, NothingToControlClosesEvenWhenOff) {
  auto c = on();
  c->setChoices({{0, FanChoice::fixed(3000)}});
  step(*c, {kFan});
  ASSERT_TRUE(c->connected());
  // Clears the choices and sends setAuto at once, without waiting for a tick. The connection stays
  // open until that command is answered, since closing it earlier could lose the command.
  c->disable();
  EXPECT_TRUE(c->choices().isEmpty());
  EXPECT_EQ(commandsOnly(), (QStringList{"setFan 0 3000", "setAuto 0"}));
  service.last()->answerAll("setAuto");
  EXPECT_FALSE(c->connected());
  EXPECT_EQ(service.state, FanService::Enabled) << "the helper stays installed";
  const int before = service.registers;
  c->registerHelper();
  EXPECT_EQ(service.registers, before) << "nothing until enabled again";
}

TEST_F(FanControlTest, HotStepsSendNothing) {
  auto c = on();
  c->setChoices({{0, FanChoice::fixed(3000)}});
  // Set before the first tick, so the connection itself must not be opened either.
  c->setHot(true);
  c->tick({kFan}, {});
  EXPECT_TRUE(service.made.isEmpty()) << "not even a heartbeat";
}

TEST_F(FanControlTest, RestoringWithoutAConnectionForgetsTargets) {
  auto c = on();
  c->setChoices({{0, FanChoice::fixed(3000)}});
  step(*c, {kFan});
  // The helper goes away while approval is pending: no repair, no connection.
  service.state = FanService::RequiresApproval;
  Q_EMIT service.last()->invalidated("connection invalidated");
  drain();
  EXPECT_FALSE(c->connected());
  EXPECT_TRUE(c->status().isEmpty());
  c->restoreAutomaticAndClose();
  // last() is still the first connection here, so its log would show a setAuto sent by the
  // restore.
  EXPECT_EQ(commandsOnly(), QStringList{"setFan 0 3000"}) << "nothing sent without a connection";
  service.state = FanService::Enabled;
  c->refreshStatus();
  step(*c, {kFan});
  EXPECT_EQ(service.made.size(), 2);
  // last() is now the second connection, whose log began empty, so this entry is a fresh send and
  // not the earlier one seen again.
  EXPECT_EQ(commandsOnly(), QStringList{"setFan 0 3000"}) << "a new connection sends the target again";
}

TEST_F(FanControlTest, HelperRefusals) {
  auto c = on();
  QSignalSpy hot(c.get(), &FanControl::overheated);
  c->setChoices({{0, FanChoice::fixed(3000)}});
  step(*c, {kFan});
  // Answered first and without an error, so the status checked next can only come from the setFan
  // refusal.
  service.last()->answerAll("heartbeat");
  service.last()->answerAll("setFan", HelperProtocol::kHeartbeatExpired);
  EXPECT_EQ(c->status(), HelperProtocol::kHeartbeatExpired);
  // The refusal survives the next heartbeat answer and goes with the next command's answer.
  step(*c, {kFan});
  service.last()->answerAll("heartbeat");
  EXPECT_EQ(c->status(), HelperProtocol::kHeartbeatExpired);
  EXPECT_EQ(commandsOnly(), (QStringList{"setFan 0 3000", "setFan 0 3000"})) << "refused: sent again";
  // The first setFan is already answered, so this reaches only the repeat. A heat refusal also
  // makes the controller hot, emits overheated once and shows a translated text instead of the raw
  // reply.
  service.last()->answerAll("setFan", HelperProtocol::kHeatPaused);
  EXPECT_TRUE(c->hot());
  EXPECT_EQ(hot.count(), 1);
  EXPECT_EQ(c->status(), L("Quạt đã về tự động vì máy quá nóng"));
  c->setHot(false);
  step(*c, {kFan});
  // A command accepted after the heat has passed is what clears the message.
  service.last()->answerAll("setFan");
  EXPECT_TRUE(c->status().isEmpty());
}

TEST_F(FanControlTest, AFanTheHelperGaveBackIsSentAgain) {
  auto c = on();
  c->setChoices({{0, FanChoice::fixed(3000)}});
  step(*c, {kFan});
  step(*c, {kFan});
  EXPECT_EQ(commandsOnly().size(), 1) << "not yet accepted: a read may predate the command";
  // From here on the target counts as accepted, so a later reading that is not forced means the
  // fan was given back.
  service.last()->answerAll("setFan");
  FanReading forced = kFan;
  forced.forced = true;
  step(*c, {forced});
  EXPECT_EQ(commandsOnly().size(), 1);
  step(*c, {kFan});  // read back as automatic: the helper's own fall-back
  EXPECT_EQ(commandsOnly(), (QStringList{"setFan 0 3000", "setFan 0 3000"}));
}

TEST_F(FanControlTest, HeartbeatTimeOutsAndLateAnswers) {
  auto c = on();
  c->setChoices({{0, FanChoice::fixed(3000)}});
  step(*c, {kFan});
  FakeConnection* first = service.last();
  // step() left the heartbeat unanswered, so five seconds on the fake clock run into the time
  // limit without any real waiting.
  scheduler.advance(5.0);
  EXPECT_EQ(c->status(), L("Không kết nối được trợ lý quạt: {0}", QString("no reply")));
  EXPECT_FALSE(c->connected());
  first->answerAll("heartbeat");  // too late, on a closed connection
  EXPECT_FALSE(c->status().isEmpty());
}

TEST_F(FanControlTest, AFansAnswerThatIsNotReadingsFailsTheConnection) {
  auto c = on();
  c->setChoices({{0, FanChoice::fixed(3000)}});
  // Calls tick directly because step() would answer "fans" with a valid array first, and answerAll
  // answers each call only once.
  c->tick({kFan}, {});
  // Valid JSON, but an object where an array of readings is expected.
  service.last()->answerAll("fans", QString("{}"));
  EXPECT_FALSE(c->connected());
  EXPECT_EQ(c->status(), L("Không kết nối được trợ lý quạt: {0}", QString("no reply")));
}
