// Each module from its platform source to what the composed application's island shows: the real
// application object (its composition of stores, readers and StoreFeed) fed by a fixture at the
// source (a calendar file, a real MPRIS player, a BlueZ mock, an hwmon tree, an ask file, a build
// process), read back from the island's view-model rows.
#include "agents/AgentAsks.h"
#include "app/AppDelegate.h"
#include "app/SystemSources.h"
#include "l10n/L10n.h"
#include "model/AgentAsk.h"
#include "model/Presets.h"
#include "notch/LockPanel.h"
#include "notch/NotchView.h"
#include "platform/Backlight.h"
#include "platform/Json.h"
#include "platform/ProcessTable.h"
#include "platform/Temperatures.h"
#include "platform/linux/BluezDevices.h"
#include "platform/linux/UPowerSource.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/SyncStore.h"
#include "support/DBusMock.h"
#include "support/EnvVar.h"
#include "support/MpvPlayer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace {
// Ends a child started by the test, whatever happens to the test.
struct Child {
  QProcess process;
  ~Child() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
  }
};

// A property of a view-model row (a gadget in a QVariant), as text.
QString field(const QVariant& row, const char* name) {
  const QMetaObject* mo = row.metaType().metaObject();
  if (!mo) return {};
  const int i = mo->indexOfProperty(name);
  return i < 0 ? QString() : mo->property(i).readOnGadget(row.constData()).toString();
}

QStringList chipIds(const NotchView& view) {
  QStringList out;
  for (const QVariant& c : view.chips()) out << field(c, "kind") + ':' + field(c, "id");
  return out;
}

// A chip whose "kind:id" starts so (an event's id is its calendar id and start).
bool hasChip(const NotchView& view, const QString& prefix) {
  const QStringList ids = chipIds(view);
  return std::any_of(ids.begin(), ids.end(), [&](const QString& id) { return id.startsWith(prefix); });
}

// The titles of the rows of the island's cards of one kind (the card's own title when it has none).
QStringList cardTitles(const NotchView& view, const QString& kind) {
  QStringList out;
  for (const QVariant& c : view.cards()) {
    if (field(c, "kind") != kind) continue;
    const QVariantList rows = c.value<CardView>().rows;
    if (rows.isEmpty()) out << field(c, "title");
    for (const QVariant& r : rows) out << field(r, "title") + field(r, "text");
  }
  return out;
}

bool spin(const std::function<bool()>& done, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

QString utc(const QDateTime& t) {
  return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QByteArray calendar(const QString& uid, const QString& summary, const QDateTime& start) {
  return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary +
          "\r\nDTSTART:" + utc(start) + "\r\nDTEND:" + utc(start.addSecs(1800)) +
          "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
      .toUtf8();
}

// The machine's proc tree with only the given processes and their descendants: what else runs here
// (a CI run's make, other tests' children) stays out of the island. Refreshed while it lives, so
// children started later join.
class OwnProcesses {
 public:
  explicit OwnProcesses(const QString& dir) : dir_(dir) {
    QDir().mkpath(dir_);
    for (const QString& name :
         QDir(QStringLiteral("/proc")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      bool numeric = false;
      name.toInt(&numeric);
      if (!numeric) QFile::link(QStringLiteral("/proc/") + name, dir_ + '/' + name);
    }
    Proc::setRoot(dir_);
    QObject::connect(&refresh_, &QTimer::timeout, [this] { link(); });
    refresh_.start(100);
  }
  ~OwnProcesses() { Proc::setRoot(QStringLiteral("/proc")); }
  void add(qint64 pid) {
    roots_ << int32_t(pid);
    link();
  }

 private:
  void link() {
    QSet<int32_t> keep(roots_.begin(), roots_.end());
    const std::vector<PInfo> all = Proc::all(QStringLiteral("/proc"));
    for (bool grew = true; grew;) {
      grew = false;
      for (const PInfo& p : all)
        if (keep.contains(p.ppid) && !keep.contains(p.pid)) grew = (keep.insert(p.pid), true);
    }
    for (int32_t pid : keep) {
      const QString name = QString::number(pid);
      if (!QFileInfo(dir_ + '/' + name).isSymLink())
        QFile::link(QStringLiteral("/proc/") + name, dir_ + '/' + name);
    }
  }
  QString dir_;
  QList<int32_t> roots_;
  QTimer refresh_;
};

class Wiring : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::testing = true;
    AppSettings& s = AppSettings::shared();
    s.setOnboardingDone(true);
    s.setDisabled({});
    s.setModules(ModuleID::allCases());
    options.systemServices = false;
    options.lockWindow = true;
  }
  void TearDown() override {
    delegate.reset();
    AppSettings::shared().setDisabled({});
    L10n::testing = false;
  }
  // The application as it starts, with the given device, sensor and calendar sources.
  AppDelegate& launch(std::function<void(SystemStores::Sources&)> change = {}) {
    options.systemSources = [change] {
      SystemStores::Sources s = liveSystemSources();
      // Nothing of this machine's own: no Bluetooth bus, no sensors, no USB devices.
      s.bluetooth = std::make_shared<BluezDevices>(QDBusConnection(QStringLiteral("none")));
      s.temperatures =
          std::make_shared<HwmonTemperatures>(QStringLiteral("/nonexistent"), QStringLiteral("/nonexistent"));
      s.usbRoot = QStringLiteral("/nonexistent");
      if (change) change(s);
      return s;
    };
    delegate = std::make_unique<AppDelegate>(options);
    delegate->launch();
    EXPECT_NE(delegate->island(), nullptr);
    return *delegate;
  }
  NotchView& island() { return *delegate->island(); }
  // A shell copy named `name` in the folder `folder` of the home, running the script `arg` there
  // (a long wait); the application then sees it, and nothing else of the machine's processes.
  void startNamed(QProcess& p, const QString& folder, const QString& name, const QString& arg) {
    const QString dir = home.path() + "/" + folder;
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::copy("/bin/sh", dir + "/" + name));
    home.write(folder + "/" + arg, "sleep 120\ntrue\n");
    if (!procs) procs = std::make_unique<OwnProcesses>(home.path() + "/proc");
    p.setWorkingDirectory(dir);
    p.start(dir + "/" + name, {arg});
    ASSERT_TRUE(p.waitForStarted());
    procs->add(p.processId());
  }

  TempHome home;
  std::unique_ptr<OwnProcesses> procs;
  AppDelegate::Options options;
  std::unique_ptr<AppDelegate> delegate;
};
}  // namespace

// A calendar file shows as the meeting chip and the calendar card; a file written later reaches the
// island through the calendar's change signal. On the lock screen the chips follow its setting.
TEST_F(Wiring, CalendarFileReachesChipCardAndLockScreenGate) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  home.write(".calendars/work/standup.ics", calendar("standup-1", "Standup", now.addSecs(300)));
  AppDelegate& app = launch();
  ASSERT_TRUE(spin([&] { return hasChip(island(), "event:standup-1"); }))
      << chipIds(island()).join(' ').toStdString();
  app.model().setExpanded(true);
  ASSERT_TRUE(spin([&] { return cardTitles(island(), "events").contains("Standup"); }));

  home.write(".calendars/work/review.ics", calendar("review-1", "Review", now.addSecs(3 * 3600)));
  EXPECT_TRUE(spin([&] { return cardTitles(island(), "events").contains("Review"); }))
      << cardTitles(island(), "events").join(',').toStdString();
  app.model().setExpanded(false);

  // The lock-screen copy: chips only while its setting shows activity.
  AppSettings::shared().setLockShows({LockContent::lock, LockContent::activity});
  EXPECT_EQ(app.lockIsland(), nullptr) << "the lock-screen copy is made at the first lock";
  app.lock().screenLocked(true);
  ASSERT_NE(app.lockIsland(), nullptr);
  NotchView& locked = *app.lockIsland();
  EXPECT_TRUE(spin([&] { return hasChip(locked, "event:standup-1"); }));
  AppSettings::shared().setLockShows({LockContent::lock});
  EXPECT_TRUE(spin([&] { return locked.chips().isEmpty(); })) << chipIds(locked).join(' ').toStdString();
  EXPECT_TRUE(hasChip(island(), "event:standup-1")) << "the island itself is not gated";
  app.lock().screenLocked(false);
}

// The lock-screen copy from the machine's own sources: the battery of a power-supply tree becomes
// its battery extra when the lock screen shows the battery; a brightness change shows the level on
// the island and never on the lock screen.
TEST_F(Wiring, BatteryAndLevelReachTheLockScreenCopyAsItsSettingsSay) {
  const QString fixtures = qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/fixtures/sysfs/";
  const QString backlight = home.path() + "/backlight/acpi_video0";
  QDir().mkpath(backlight);
  for (const char* f : {"actual_brightness", "max_brightness", "brightness", "type"})
    ASSERT_TRUE(QFile::copy(fixtures + "backlight/acpi_video0/" + f, backlight + "/" + f));
  AppSettings::shared().setLockShows({LockContent::lock, LockContent::battery});
  AppDelegate& app = launch([&](SystemStores::Sources& s) {
    s.power =
        std::make_unique<UPowerSource>(QDBusConnection(QStringLiteral("none")), fixtures + "power_supply");
    s.brightness = std::make_unique<SysfsBacklight>(home.path() + "/backlight");
  });
  app.lock().screenLocked(true);
  ASSERT_NE(app.lockIsland(), nullptr);
  NotchView& locked = *app.lockIsland();
  auto extras = [](const QVariantList& list) {
    QStringList out;
    for (const QVariant& x : list) out << field(x, "kind") + ':' + field(x, "text");
    return out;
  };
  EXPECT_TRUE(spin([&] { return extras(locked.rightExtras()).contains("battery:76%"); }))
      << extras(locked.rightExtras()).join(' ').toStdString();
  EXPECT_TRUE(extras(island().rightExtras()).isEmpty()) << "the island itself has no battery extra";

  home.write("backlight/acpi_video0/actual_brightness", "12\n");
  ASSERT_TRUE(spin([&] { return island().level().isValid(); })) << "no level from the backlight";
  locked.refresh();
  EXPECT_FALSE(locked.level().isValid());
  EXPECT_FALSE(locked.heldLevel().isValid());
  AppSettings::shared().setLockShows({LockContent::lock});
  app.lock().screenLocked(false);
}

// A private sound server with a recorder and a player: the privacy row names who records (the
// desktop entry's name in the interface language, a program without an entry by its program name),
// and an application heard without a media session is labelled by its entry's name.
TEST_F(Wiring, SoundServerClientsShowByTheirNames) {
  if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
      QStandardPaths::findExecutable("parec").isEmpty())
    GTEST_SKIP() << "pulseaudio and its tools are not installed";
  QTemporaryDir runtime;
  const QString socket = runtime.path() + "/native";
  EnvVar runtimePath("PULSE_RUNTIME_PATH", runtime.path().toUtf8());
  EnvVar statePath("PULSE_STATE_PATH", (runtime.path() + "/state").toUtf8());
  EnvVar server("PULSE_SERVER", ("unix:" + socket).toUtf8());
  Child pulse, recorder, bare, player;
  pulse.process.setProcessChannelMode(QProcess::MergedChannels);
  pulse.process.start(
      "pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                     "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                     "module-null-sink sink_name=speakers", "-L", "module-null-source source_name=mic"});
  ASSERT_TRUE(pulse.process.waitForStarted(10000));
  ASSERT_TRUE(spin([&] { return QFile::exists(socket); })) << pulse.process.readAll().toStdString();
  auto entry = [&](const QString& id, const QString& name, const QString& vi) {
    home.write(
        ".local/share/applications/" + id + ".desktop",
        ("[Desktop Entry]\nType=Application\nName=" + name + "\nName[vi]=" + vi + "\nExec=true\n").toUtf8());
  };
  entry("org.example.Recorder", "Recorder", "Máy ghi âm");
  entry("org.example.Player", "Player", "Trình phát");
  recorder.process.setStandardOutputFile(QProcess::nullDevice());
  recorder.process.start("parec",
                         {"--device=mic", "--raw", "--property=application.id=org.example.Recorder"});
  bare.process.setStandardOutputFile(QProcess::nullDevice());
  bare.process.start("parecord", {"--device=mic", "--raw", "--file-format=wav", "/dev/null"});
  player.process.setStandardInputFile("/dev/zero");
  player.process.start(
      "pacat", {"--playback", "--raw", "--device=speakers", "--property=application.id=org.example.Player"});
  for (Child* c : {&recorder, &bare, &player}) ASSERT_TRUE(c->process.waitForStarted(10000));

  AppDelegate& app = launch();
  app.model().setExpanded(true);
  auto card = [&](const QString& kind) -> std::optional<CardView> {
    for (const QVariant& c : island().cards())
      if (field(c, "kind") == kind) return c.value<CardView>();
    return std::nullopt;
  };
  EXPECT_TRUE(spin([&] {
    const auto c = card("sensors");
    return c && c->texts.value(0) == QStringLiteral("Micro: Máy ghi âm, parecord");
  })) << (card("sensors") ? card("sensors")->texts.join('|').toStdString() : "no privacy row");
  EXPECT_TRUE(spin([&] {
    const auto c = card("nowPlaying");
    return c && c->detail == QStringLiteral("Trình phát");
  })) << (card("nowPlaying") ? card("nowPlaying")->detail.toStdString() : "nothing plays");
}

// A real player on the session bus: the media chip and the now-playing card.
TEST_F(Wiring, MprisPlayerReachesChipAndCard) {
  if (!MpvPlayer::available()) GTEST_SKIP() << "mpv with its MPRIS plugin is not installed";
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  const QString wav = home.path() + "/tone.wav";
  ASSERT_TRUE(MpvPlayer::writeWav(wav, 60));
  MpvPlayer mpv;
  ASSERT_TRUE(mpv.start(wav, QStringLiteral("Wiring Song")));
  AppDelegate& app = launch();
  ASSERT_TRUE(spin([&] { return chipIds(island()).contains("media:media"); }))
      << chipIds(island()).join(' ').toStdString();
  app.model().setExpanded(true);
  EXPECT_TRUE(spin([&] { return cardTitles(island(), "nowPlaying").contains("Wiring Song"); }))
      << cardTitles(island(), "nowPlaying").join(',').toStdString();
}

// A Bluetooth device with a battery connects on a BlueZ bus: the devices card lists it.
TEST_F(Wiring, BluezDeviceReachesTheDevicesCard) {
  DBusMock mock;
  if (!mock.start("bluez5", "org.bluez")) GTEST_SKIP() << mock.why().toStdString();
  const QString iface = "org.bluez.Mock";
  mock.call("/", iface, "AddAdapter", {"hci0", "my-computer"});
  mock.call("/", iface, "AddDevice", {"hci0", "AA:BB:CC:DD:EE:FF", "Buds"});
  mock.call("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF", "org.freedesktop.DBus.Mock", "AddProperties",
            {"org.bluez.Battery1",
             QVariant::fromValue(QVariantMap{{"Percentage", QVariant::fromValue(uchar(18))}})});
  mock.call("/", iface, "ConnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  const QDBusConnection bus = mock.bus();
  AppDelegate& app =
      launch([bus](SystemStores::Sources& s) { s.bluetooth = std::make_shared<BluezDevices>(bus); });
  app.model().setExpanded(true);
  EXPECT_TRUE(spin([&] { return cardTitles(island(), "devices").contains("18%"); }))
      << cardTitles(island(), "devices").join(',').toStdString();
}

// A headset connecting on a BlueZ bus: its toast carries the device's picture (the icon theme's name
// the Bluetooth service gives it), as the devices card draws it.
TEST_F(Wiring, ConnectedDevicesToastCarriesItsPicture) {
  DBusMock mock;
  if (!mock.start("bluez5", "org.bluez")) GTEST_SKIP() << mock.why().toStdString();
  const QString iface = "org.bluez.Mock", device = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF";
  mock.call("/", iface, "AddAdapter", {"hci0", "my-computer"});
  mock.call("/", iface, "AddDevice", {"hci0", "AA:BB:CC:DD:EE:FF", "Buds"});
  mock.call(device, "org.freedesktop.DBus.Mock", "UpdateProperties",
            {"org.bluez.Device1", QVariantMap{{"Icon", QStringLiteral("audio-headset")}}});
  const QDBusConnection bus = mock.bus();
  AppDelegate& app =
      launch([bus](SystemStores::Sources& s) { s.bluetooth = std::make_shared<BluezDevices>(bus); });
  ASSERT_TRUE(spin([&] { return app.systemStores()->devices().scanned(); }));
  mock.call("/", iface, "ConnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  ASSERT_TRUE(spin([&] { return field(island().toast(), "art") == "device"; }))
      << field(island().toast(), "title").toStdString();
  EXPECT_EQ(field(island().toast(), "artKey"), "audio-headset");
  EXPECT_EQ(field(island().toast(), "artSymbol"), "headphones");
}

// Temperatures from an hwmon tree reach the header beside the fans (the demonstration's fans are the
// fan backend that gives the header its right side).
TEST_F(Wiring, HwmonTreeReachesTheHeadersTemperature) {
  const QString fixtures = qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/fixtures/sysfs/";
  AppSettings::shared().setSystemLoad(true);
  options.demo = true;
  AppDelegate& app = launch([&](SystemStores::Sources& s) {
    s.temperatures = std::make_shared<HwmonTemperatures>(fixtures + "hwmon", fixtures + "thermal");
  });
  QStringList names;
  for (const TemperatureSensor& t : HwmonTemperatures(fixtures + "hwmon", fixtures + "thermal").read())
    names << t.name;
  ASSERT_FALSE(names.isEmpty());
  app.model().setExpanded(true);
  auto tooltip = [&] { return field(island().system()->temperature(), "tooltip"); };
  EXPECT_TRUE(spin([&] {
    const QString t = tooltip();
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return t.contains(n); });
  })) << tooltip().toStdString();
}

// An ask file left by a live hook: the question chip, and the ask card when open.
TEST_F(Wiring, AskFileReachesChipAndCard) {
  QProcess hook;
  hook.start("/bin/sh", {"-c", "sleep 120", "--hook"});
  ASSERT_TRUE(hook.waitForStarted());
  AppDelegate& app = launch();
  AgentAsk ask;
  ask.id = uuidText(QUuid::createUuid());
  ask.pid = qint32(hook.processId());
  ask.session = "shop";
  ask.tool = "Bash";
  ask.summary = "npm test";
  ask.at = QDateTime::currentDateTimeUtc();
  ask.agent = AgentKind::claude;
  QDir().mkpath(AgentAsks::dir());
  QFile f(AgentAsks::dir() + "/" + ask.id + ".json");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(ask.encode());
  f.close();
  EXPECT_TRUE(spin([&] { return chipIds(island()).contains("ask:ask"); }))
      << chipIds(island()).join(' ').toStdString();
  app.model().setExpanded(true);
  EXPECT_TRUE(spin([&] {
    for (const QVariant& c : island().cards())
      if (field(c, "kind") == "ask") return true;
    return false;
  }));
  hook.kill();
  hook.waitForFinished();
}

// A build tool running on this machine shows under the build item; switching the Build & CI module
// off while it still runs hides it without announcing it as done.
TEST_F(Wiring, BuildProcessReachesTheIslandAndHidesQuietly) {
  // A program named like a build tool, with the build tool's arguments: a shell copy whose "build"
  // argument is a script that waits.
  QProcess cargo;
  startNamed(cargo, "shop", "cargo", "build");
  AppSettings::shared().setDoneAfter(1);
  AppDelegate& app = launch();
  auto buildChip = [&] {
    for (const QVariant& c : island().chips())
      if (field(c, "kind") == "agent" && field(c, "id") == uuidText(buildItem().id)) return true;
    return false;
  };
  ASSERT_TRUE(spin(buildChip)) << chipIds(island()).join(' ').toStdString();
  app.model().setExpanded(true);
  EXPECT_TRUE(spin([&] {
    const QStringList rows = cardTitles(island(), "item");
    return std::any_of(rows.begin(), rows.end(), [](const QString& r) { return r.contains("Cargo"); });
  })) << cardTitles(island(), "item").join(',').toStdString();
  app.model().setExpanded(false);

  QStringList announced;
  QObject::connect(&app.model(), &Model::toastChanged, [&] {
    if (app.model().toast()) announced << app.model().toast()->title;
  });
  spin([] { return false; }, 2500);  // worked longer than the least time worth announcing
  AppSettings::shared().setDisabled({ModuleID::ci});
  EXPECT_TRUE(spin([&] { return !buildChip(); }));
  spin([] { return false; }, 2500);  // a few ticks with the module off
  EXPECT_TRUE(announced.filter(QStringLiteral("xong")).isEmpty()) << announced.join(',').toStdString();
  cargo.kill();
  cargo.waitForFinished();
}

// A GitLab runner started as a user service: its job, read from the log its unit writes, shows as a
// row of the build card; when the log says the job failed, the failure is announced and its alert
// card shows.
TEST_F(Wiring, RunnerLogReachesTheBuildCardAndItsFailureTheAlerts) {
  const QString log = home.path() + "/runner/runner.log";
  home.write(".config/systemd/user/gitlab-runner.service",
             ("[Unit]\nDescription=runner\n[Service]\nExecStart=/usr/bin/gitlab-runner run\n"
              "StandardError=append:" +
              log + "\n")
                 .toUtf8());
  home.write("runner/runner.log",
             "Checking for jobs... received job=9 job_name=android:production "
             "repo_url=https://gitlab.com/g/app.git\n");
  QProcess runner;
  startNamed(runner, "bin", "gitlab-runner", "job");
  AppDelegate& app = launch();
  app.model().setExpanded(true);
  // The job's row: the project as its title, the job's name in its detail.
  auto rowShown = [&] {
    for (const QVariant& c : island().cards())
      for (const QVariant& r : c.value<CardView>().rows)
        if (field(r, "title") == "g/app" && field(r, "detail").startsWith("android:production")) return true;
    return false;
  };
  EXPECT_TRUE(spin(rowShown)) << cardTitles(island(), "item").join(',').toStdString();

  QStringList announced;
  QObject::connect(&app.model(), &Model::toastChanged, [&] {
    if (app.model().toast()) announced << app.model().toast()->title;
  });
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(
      "WARNING: Job failed: exit status 1  exit_code=1 failure_reason=script_failure job=9 "
      "job_name=android:production project_full_path=g/app\n");
  f.close();
  EXPECT_TRUE(spin([&] { return !cardTitles(island(), "alert").isEmpty(); }))
      << cardTitles(island(), "alert").join(',').toStdString();
  EXPECT_TRUE(spin([&] { return !announced.filter("android:production").isEmpty(); }))
      << announced.join(',').toStdString();
  runner.kill();
  runner.waitForFinished();
}

// What the phone's snapshot says of this machine comes from the stores that read it: the battery
// from its power-supply tree, the hottest sensor from hwmon, the fans from the fan backend.
TEST_F(Wiring, MachineHealthReachesThePhonesSnapshot) {
  const QString fixtures = qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/fixtures/sysfs/";
  options.demo = true;  // the demonstration's fans are the fan backend
  AppDelegate& app = launch([&](SystemStores::Sources& s) {
    s.temperatures = std::make_shared<HwmonTemperatures>(fixtures + "hwmon", fixtures + "thermal");
    s.power =
        std::make_unique<UPowerSource>(QDBusConnection(QStringLiteral("none")), fixtures + "power_supply");
  });
  ASSERT_NE(app.syncStore(), nullptr);
  double hottest = 0;
  for (const TemperatureSensor& t : HwmonTemperatures(fixtures + "hwmon", fixtures + "thermal").read())
    if (t.celsius >= 5 && t.celsius <= 125) hottest = std::max(hottest, t.celsius);
  ASSERT_GT(hottest, 0);
  SyncHealth h;
  EXPECT_TRUE(spin([&] {
    h = app.syncStore()->hub().health();
    return h.battery && h.temp && h.fan;
  })) << QJsonDocument(h.toJson()).toJson().toStdString();
  EXPECT_EQ(h.battery, 76);
  EXPECT_FALSE(h.charging);
  EXPECT_EQ(h.temp, qint64(std::round(hottest)));
  EXPECT_GT(h.fan.value_or(0), 0);
}
