// The demonstration's in-process helper over the simulated machine: the controller's commands
// move the simulated fans, clamped to their range, and automatic gives them back.
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "fans/SimulatedFanService.h"
#include "smc/Fans.h"
#include "smc/HelperProtocol.h"
#include "smc/SimulatedSmc.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {
// Runs the event loop in slices of at most 20 ms until the condition holds or 20 s have passed,
// and returns the condition's last answer, so a timeout reads as false. The condition is called
// many times and may do work of its own, as the last test relies on.
template <class F>
bool waitFor(F done) {
  QDeadlineTimer deadline(20000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}
}  // namespace

TEST(SimulatedFanService, CommandsMoveTheSimulatedFansWithinTheirRange) {
  // The test keeps a share of the same simulated machine, so it can read the fans directly instead
  // of trusting the helper's replies.
  std::shared_ptr<SmcTransport> smc(SimulatedSmc::demo(false));
  SimulatedFanService service(smc, std::make_shared<QMutex>());
  EXPECT_EQ(service.status(), FanService::Enabled);
  std::unique_ptr<HelperConnection> c(service.connectHelper(nullptr));

  // An empty reply means success and a text is the error. A target of -1 marks a case with no fan
  // to look at.
  struct Case {
    const char* name;
    qint64 fan, rpm;
    std::optional<QString> reply;
    int target;
  } cases[] = {
      {"inside the range", 0, 3000, std::nullopt, 3000},
      {"below the minimum: the minimum", 0, 10, std::nullopt, 1200},
      {"above the maximum: the maximum", 1, 99999, std::nullopt, 6200},
      {"no such fan", 7, 3000, HelperProtocol::kFanUnavailable, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The outer optional tells whether a reply came, the inner one what it said; a plain optional
    // could not tell success from silence.
    std::optional<std::optional<QString>> got;
    c->setFan(k.fan, k.rpm, [&](std::optional<QString> r) { got = r; });
    EXPECT_FALSE(got) << "replies never arrive inside the call";
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(*got, k.reply);
    // Index 7 lies outside the fan list, so reading it back must be skipped.
    if (k.target < 0) continue;
    const QList<FanReading> fans = Fans::read(*smc);
    EXPECT_TRUE(fans[k.fan].forced);
    EXPECT_EQ(fans[k.fan].target, k.target);
  }

  std::optional<std::optional<QString>> back;
  // Fan 0 is still forced from the cases above, so this shows the release and not just an
  // untouched fan.
  c->setAuto(0, [&](std::optional<QString> r) { back = r; });
  ASSERT_TRUE(waitFor([&] { return back.has_value(); }));
  EXPECT_EQ(*back, std::nullopt);
  EXPECT_FALSE(Fans::read(*smc)[0].forced);

  QByteArray json;
  c->fans([&](QByteArray j) { json = j; });
  ASSERT_TRUE(waitFor([&] { return !json.isEmpty(); }));
  EXPECT_EQ(Fans::fromJson(json)->size(), 2);
}

// The demonstration's store: enabling fan control needs no installed helper, and a fixed speed
// reaches the simulated fan.
TEST(SimulatedFanService, DemonstrationStoreIsControllable) {
  TempHome home;
  std::unique_ptr<FanStore> store(FanStore::makeDefault(true, nullptr));
  EXPECT_TRUE(store->backendPresent());
  store->updateFans(QDateTime::currentDateTimeUtc(), true);
  // The read finishes through the event loop, and a choice for fan 0 makes sense only once both
  // fans are listed.
  ASSERT_TRUE(waitFor([&] { return store->fans().size() == 2; }));
  FanControl* control = store->control();
  control->enable();
  ASSERT_TRUE(waitFor([&] { return control->enabled() && control->available(); }))
      << control->status().toStdString();
  control->setChoice(0, FanChoice::fixed(4000));
  // Each fresh read runs a control step: the first asks the helper, the next sends the speed.
  ASSERT_TRUE(waitFor([&] {
    store->updateFans(QDateTime::currentDateTimeUtc(), true);
    QCoreApplication::processEvents();
    return !store->fans().isEmpty() && store->fans()[0].forced && store->fans()[0].target == 4000;
  })) << "the fixed speed never reached the simulated fan";
  control->restoreAutomaticAndClose();
}
