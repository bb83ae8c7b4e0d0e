/*
 * Checks how the program picks a mode from its command line, carries old preferences into a new
 * domain, and prints its diagnostic report. The first tests call the functions directly and hand
 * them arguments, preferences or readings. The later ones start the built executable found under
 * QM_BINARY_DIR, with display variables they control, and judge its exit status and output; the
 * last also looks at the log and the desktop notification. Tests that touch preferences or start
 * the program create a TempHome first, and the table-driven ones that start it make a new one for
 * each row.
 */
#include "app/Entry.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/Dump.h"
#include "store/RealSources.h"
#include "support/DBusMock.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QFile>
#include <QProcess>
#include <QTextStream>

// The rows pin rank, not position: "--update-install --update-check" gives UpdateCheck although
// the install option comes first. Version and help win over a dump or an unknown option, while an
// unknown option wins over a dump. Options match whole words and case, so "--dumpx" and
// "--Selftest" are unknown, but words without a leading dash, such as "x--hook", still launch.
TEST(Entry, ModeByPrecedenceAndExactWords) {
  const struct {
    QStringList args;
    EntryMode mode;
  } cases[] = {
      {{"quillmaren"}, EntryMode::Launch},
      {{"quillmaren", "--hook", "claude", "--dump"}, EntryMode::Hook},
      {{"quillmaren", "--dump", "--selftest"}, EntryMode::SelfTest},
      {{"quillmaren", "--update-install", "--update-check"}, EntryMode::UpdateCheck},
      {{"quillmaren", "--update-install"}, EntryMode::UpdateInstall},
      {{"quillmaren", "--fetch-update-feed", "https://example.org/v.json"}, EntryMode::FetchFeed},
      {{"quillmaren", "--dump"}, EntryMode::Dump},
      {{"quillmaren", "x--hook", "sounds.notchsounds"}, EntryMode::Launch},
      {{"quillmaren", "--dumpx"}, EntryMode::Unknown},
      {{"quillmaren", "-hook"}, EntryMode::Unknown},
      {{"quillmaren", "--Selftest", "--dump"}, EntryMode::Unknown},
      {{"quillmaren", "--demo"}, EntryMode::Launch},
      {{"quillmaren", "--dump", "--version"}, EntryMode::Version},
      {{"quillmaren", "--bogus", "--help"}, EntryMode::Help},
      {{"--hook"}, EntryMode::Hook},  // the executable path counts too
  };
  for (const auto& c : cases) EXPECT_EQ(Entry::chooseMode(c.args), c.mode) << c.args.join(' ').toStdString();
  EXPECT_EQ(Entry::hookAgent({"q", "--hook", "codex"}), "codex");
  // With no word after --hook the agent is an empty string; the lookup must not read past the end
  // of the list.
  EXPECT_EQ(Entry::hookAgent({"q", "--hook"}), "");
}

TEST(Entry, MigrationCopiesTheOldDomainOnceAndNeverOverwrites) {
  TempHome home;
  Prefs& old = Prefs::domain("local.quillmaren");
  Prefs& own = Prefs::domain("com.quillmaren.mac");

  EXPECT_FALSE(Entry::migratePreferences("com.quillmaren.mac"));  // old domain empty
  old.set("doneAfter", 45.0);
  old.set("modules", QStringList{"ci", "agents"});
  EXPECT_FALSE(Entry::migratePreferences("local.quillmaren"));  // same identifier
  EXPECT_FALSE(Entry::migratePreferences(""));
  // The last two refusals ran while the old domain already held entries, so they come from the
  // identifier and not from a lack of things to copy.
  EXPECT_TRUE(own.isEmpty());

  EXPECT_TRUE(Entry::migratePreferences("com.quillmaren.mac"));
  EXPECT_EQ(own.all(), old.all());
  // Changing the old value after the copy makes a second copy visible: own would turn from 45 to
  // 90.
  old.set("doneAfter", 90.0);
  EXPECT_FALSE(Entry::migratePreferences("com.quillmaren.mac"));  // own domain has entries now
  EXPECT_EQ(own.number("doneAfter"), 45.0);
  EXPECT_EQ(old.number("doneAfter"), 90.0);  // the old domain is left as it was
}

TEST(Entry, DumpReportRunsInProcess) {
  TempHome home;
  QString text;
  QTextStream out(&text);
  EXPECT_EQ(runDump(out, 0, realSources()), 0);
  EXPECT_TRUE(text.contains("Modules (order, ✕ = off): ")) << text.toStdString();
  // The leading newline requires the battery text to start a line of its own, after earlier
  // output.
  EXPECT_TRUE(text.contains("\nBattery: ")) << text.toStdString();
}

// A missing battery replaces both the percentage and the plugged part with "none", while the
// calendar part is printed either way.
TEST(Entry, DumpBatteryLine) {
  BatteryState b;
  b.percent = 80;
  b.plugged = true;
  EXPECT_EQ(dumpBatteryLine(b, true), "Battery: 80% plugged=true · Calendar authorized: true");
  b.plugged = false;
  EXPECT_EQ(dumpBatteryLine(b, false), "Battery: 80% plugged=false · Calendar authorized: false");
  EXPECT_EQ(dumpBatteryLine(std::nullopt, false), "Battery: none · Calendar authorized: false");
}

// The report's table after the items, in its order, with temperatures in the user's locale.
TEST(Entry, DumpTailLinesFollowTheTable) {
  TempHome home;
  const auto settings = AppSettings::makeDetached();
  ModuleList order;
  for (ModuleID m : ModuleID::allCases()) order << m;
  settings->setModules(order);
  settings->setDisabled({ModuleID::timer});
  // The expected text is built from the same module list, so adding a module does not break this
  // test. A disabled module keeps its place in the order and gets ✕ straight after its title.
  const QString modules = [&] {
    QStringList titles;
    for (ModuleID m : order) titles << m.title() + (m == ModuleID::timer ? "✕" : "");
    return titles.join(", ");
  }();
  // The default locale is shared by the whole process, so it is kept here and put back at the end.
  // The checks in between are EXPECTs, which do not return early and skip the restore.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  DumpReadings r;
  // The Buds carry a detail text and print as "Buds (45%)"; the Mouse has none and prints as its
  // bare name, without empty brackets.
  r.devices = {{"bt:1", "Buds", "headphones", "45%", 45, {}},
               {"usb:1-2:Mouse", "Mouse", "mouse", {}, {}, {}}};
  BatteryState battery;
  battery.percent = 62;
  r.battery = battery;
  // German formatting with one decimal turns 51.25 into "51,3". The headline takes the higher
  // reading, 63.0 from NVMe, and both sensors then follow in their given order.
  r.thermals = {{"CPU", 51.25}, {"NVMe", 63.0}};
  r.fans = {{0, 2100, 1200, 6000, 2100, false}, {1, 3000, 1200, 6000, 3000, true}};
  // The job's missing last field prints as "-", and plugged was never set on the battery, so its
  // default shows as false.
  EXPECT_EQ(
      dumpTableTail({{"7", "lint", "acme/app", "failed", std::nullopt}}, *settings, r, {}),
      QStringList({"ALERT job 7 lint — acme/app · failed → -", "Modules (order, ✕ = off): " + modules,
                   "Devices: Buds (45%), Mouse", "Battery: 62% plugged=false · Calendar authorized: false",
                   "Temperature: 63,0°C NVMe", "  CPU: 51,3°C", "  NVMe: 63,0°C",
                   "Fan 0: actual=2100 min=1200 max=6000 target=2100 forced=false",
                   "Fan 1: actual=3000 min=1200 max=6000 target=3000 forced=true"}));

  // Nothing read: empty device list, "none" for battery and temperature, no sensor or fan lines.
  EXPECT_EQ(dumpTableTail({}, *settings, {}, {}).mid(1),
            QStringList({"Devices: ", "Battery: none · Calendar authorized: false", "Temperature: none"}));
  QLocale::setDefault(before);
}

// The real executable, without any display, as `make run` uses it on a headless machine.
TEST(Entry, DumpRunsHeadless) {
  TempHome home;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  // A platform chosen for the test run itself would otherwise reach the child and could hide a
  // need for a display.
  env.remove("QT_QPA_PLATFORM");
  p.setProcessEnvironment(env);
  p.start(qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren", {"--dump"});
  // Also false when the program could not be started, so the test stops before reading a
  // meaningless exit code.
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QString report = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(report.contains("Modules (order, ✕ = off): ")) << report.toStdString();
}

// The built program without a display: information modes answer, the island says it needs a
// display on one line and exits 1 (never an abort), and unknown options are refused with the usage.
TEST(Entry, OptionsAndMissingDisplayEndCleanly) {
  const QString program = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  const struct {
    QStringList args;
    const char* display;  // "" unset
    int status;
    // Standard output is compared as a prefix and standard error as a substring, so the rows fix
    // the opening words and not the complete usage text.
    const char* out;
    const char* err;
  } cases[] = {
      {{"--version"}, "", 0, "Quillmaren 1.0.0 (1)\n", ""},
      {{"--help"}, "", 0, "usage: quillmaren", ""},
      {{"--bogus"}, ":0", 2, "", "unknown option --bogus\nusage: quillmaren"},
      {{"-x"}, "", 2, "", "unknown option -x"},
      {{}, "", 1, "", "no display"},
      {{"--demo"}, "", 1, "", "no display"},
      {{}, ":987", 1, "", "cannot open the display :987"},
  };
  for (const auto& c : cases) {
    TempHome home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DISPLAY");
    // Added after the removal above, so the child sees a display only where the row names one. The
    // --bogus row names one and still ends with 2: options are refused whether or not a display is
    // set.
    if (*c.display) env.insert("DISPLAY", c.display);
    // Leak checking at exit could change the exit status and add lines to standard error, both of
    // which are checked below. The option is appended so that existing sanitizer options stay in
    // force.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    p.setProcessEnvironment(env);
    p.start(program, c.args);
    ASSERT_TRUE(p.waitForFinished(60000));
    // Reading drains the process buffers, so each stream is read once and kept for the trace and
    // the checks.
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    SCOPED_TRACE(c.args.join(' ').toStdString() + " / " + err.toStdString());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.status);
    EXPECT_TRUE(out.startsWith(c.out)) << out.toStdString();
    EXPECT_TRUE(err.contains(c.err));
    if (c.status == 1) {
      EXPECT_EQ(err.count('\n'), 1) << "one line";
    }
  }
}

// A Wayland session without XWayland, or the Wayland platform forced: a native window would be
// placed by the compositor, take the focus and sit in the task list, so the program says why on
// standard error, in its log and in one desktop notification, and ends with status 1.
TEST(Entry, WithoutXWaylandTheIslandSaysWhyAndEnds) {
  const QString program = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  const struct {
    const char* what;
    QStringList set;  // NAME=value
    const char* err;
  } cases[] = {
      {"a Wayland session with no XWayland",
       {"WAYLAND_DISPLAY=wayland-9", "XDG_SESSION_TYPE=wayland"},
       "needs XWayland"},
      {"the Wayland platform forced",
       {"QT_QPA_PLATFORM=wayland", "DISPLAY=:987", "WAYLAND_DISPLAY=wayland-9"},
       "QT_QPA_PLATFORM=wayland is not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    DBusMock notifications;
    // A skip returns from the whole test, so the remaining rows are not tried either.
    if (!notifications.start("notification_daemon", "org.freedesktop.Notifications"))
      GTEST_SKIP() << notifications.why().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_TYPE"})
      env.remove(name);
    // Splits at the first "=" only: "DISPLAY=:987" gives "DISPLAY" and ":987", and a value that
    // contains "=" itself stays whole.
    for (const QString& kv : c.set) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    // Sends the child's session bus traffic to the mock, which records the calls counted below.
    env.insert("DBUS_SESSION_BUS_ADDRESS", notifications.address());
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(c.err)) << err.toStdString();

    QFile log(home.path() + "/.local/state/Quillmaren/logs/app.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_TRUE(log.readAll().contains(c.err));

    const QDBusMessage calls =
        notifications.call("/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock", "GetCalls");
    ASSERT_EQ(calls.type(), QDBusMessage::ReplyMessage) << calls.errorMessage().toStdString();
    // Must stay const: on a non-const QDBusArgument, beginStructure() and endArray() pick the
    // overloads that write instead of read.
    const QDBusArgument list = calls.arguments().value(0).value<QDBusArgument>();
    int notifies = 0;
    list.beginArray();
    while (!list.atEnd()) {
      double when = 0;
      QString method;
      list.beginStructure();
      // The argument is a cursor, so fields come out in their order on the wire. The call's own
      // arguments are read too, though unused, to consume the structure before it is closed.
      list >> when >> method;
      QVariant args;
      list >> args;
      list.endStructure();
      // Other methods called on the notification service are recorded as well and must not count
      // as notifications.
      if (method == "Notify") ++notifies;
    }
    list.endArray();
    EXPECT_EQ(notifies, 1);
  }
}
