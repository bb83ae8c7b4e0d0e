// The application's controller talking to the real fan helper over its socket.
#include "fan_helper/MockLogind.h"
#include "fans/FanControl.h"
#include "fans/HelperConnection.h"
#include "platform/Prefs.h"
#include "smc/Fans.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>

namespace {
// Runs this thread's event loop while waiting, which MockLogind::waitFor does not do; it only
// sleeps. Socket data and queued signals for the controller arrive through that loop. The
// condition is tested once more after the 20 s limit.
template <class F>
bool spin(F condition) {
  QDeadlineTimer deadline(20000);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (condition()) return true;
  }
  return condition();
}
}  // namespace

TEST(FanHelperLink, ControllerDrivesTheRealHelper) {
  // Must be up before the helper starts, because environment() carries the bus address only after
  // start() has read it. Being declared first, it also outlives the helper process.
  MockLogind logind;
  ASSERT_TRUE(logind.start());
  TempHome home;
  QTemporaryDir dir;
  const QString socket = dir.path() + "/helper.sock";
  QProcess helper;
  helper.setProcessEnvironment(logind.environment());
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The test program is the one that connects, so its own path is passed as the allowed
  // executable.
  helper.start(qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren-fanhelper",
               {"--socket", socket, "--simulate", "--allowed-exe", QCoreApplication::applicationFilePath()});
  // A missing socket reads as NotRegistered, as checked below, so the service must not be asked
  // before the helper has created it.
  ASSERT_TRUE(spin([&] { return QFileInfo::exists(socket); }));

  SocketFanService service(socket);
  EXPECT_EQ(service.status(), FanService::Enabled);
  EXPECT_EQ(SocketFanService(dir.path() + "/none").status(), FanService::NotRegistered);
  Prefs::standard().set("fanControlEnabled", true);
  Prefs::standard().set(FanControl::kMarkerKey, FanControl::marker());
  FanControl control(&service, true);
  QSignalSpy acks(&control, &FanControl::commandAcknowledged);
  const QList<FanReading> fans{{0, 2100, 1200, 6000, 2100, false}, {1, 2300, 1200, 6200, 2300, false}};
  control.setChoices({{1, FanChoice::fixed(3000)}});
  control.tick(fans, {});
  ASSERT_TRUE(spin([&] { return acks.count() == 1; })) << control.status().toStdString();
  EXPECT_TRUE(control.status().isEmpty());
  control.setChoices({{1, FanChoice::automatic()}});
  control.tick(fans, {});
  ASSERT_TRUE(spin([&] { return acks.count() == 2; }));
  EXPECT_TRUE(spin([&] { return !control.connected(); })) << "nothing left to control: closed";

  // The helper going away shows as a connection failure on the next step.
  control.setChoices({{0, FanChoice::fixed(2500)}});
  control.tick(fans, {});
  // Waits for the acknowledgement so that the connection is known to work before the helper is
  // stopped.
  ASSERT_TRUE(spin([&] { return acks.count() == 3; }));
  ::kill(pid_t(helper.processId()), SIGTERM);
  ASSERT_TRUE(helper.waitForFinished(20000));
  EXPECT_EQ(helper.exitCode(), 0);
  // No further tick is made; processing events alone must bring the loss to light.
  EXPECT_TRUE(spin([&] { return !control.status().isEmpty() && !control.connected(); }))
      << control.status().toStdString();
}
