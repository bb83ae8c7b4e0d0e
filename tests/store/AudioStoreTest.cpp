/*
 * Drives AudioStore with a fake audio system, a fake clock and temporary proc and dev folders, and
 * checks the level indicator, call tracking, microphone and camera toasts and muting. Level tests
 * change audio.state and then call sampleLevels or let the timer do it. Call tests mostly hand
 * finished readings to applySensors through sample(), one second apart; those that call
 * sampleSensors make the store read for itself and, unless the modules are off, wait with
 * spinUntil because the result arrives later. The fixture collects announced toasts in order, so
 * many checks rest on their count.
 */
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "store/AudioStore.h"
#include "support/FakeClock.h"
#include "support/FakeMedia.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
class AudioStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static flag that outlives the fixture; TearDown clears it so that later tests do not
    // inherit it.
    L10n::testing = true;
    QObject::connect(&store, &AudioStore::announce, [this](const Toast& t, bool) { toasts.append(t); });
  }

  void volume(double value, bool muted = false, const QString& device = QStringLiteral("speakers")) {
    audio.state.output = OutputLevel{device, value, muted};
  }
  // One sensor sample `seconds` after the previous one.
  void sample(const QStringList& mic, bool camera = false, bool muted = false, double seconds = 1) {
    // Time passes before the reading is applied, so the reading carries the new time, even on the
    // first call.
    clock.advance(seconds);
    store.applySensors({mic, camera, muted});
  }
  void TearDown() override { L10n::testing = false; }
  QStringList titles() const {
    QStringList out;
    for (const Toast& t : toasts) out.append(t.title);
    return out;
  }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  std::unique_ptr<AppSettings> settings = AppSettings::makeDetached();
  FakeAudioSystem audio;
  // Must stay below home, settings and audio: members are built in declaration order and this
  // initializer uses all three.
  AudioStore store{&audio, *settings, home.path() + QStringLiteral("/proc"),
                   home.path() + QStringLiteral("/dev")};
  QList<Toast> toasts;
};
}  // namespace

TEST_F(AudioStoreTest, VolumeIndicatorNeedsARealChangeOnTheSameOutput) {
  volume(0.5);
  store.sampleLevels();  // the first sample only seeds
  EXPECT_FALSE(store.hasLevel());
  volume(0.504);
  store.sampleLevels();
  EXPECT_FALSE(store.hasLevel());  // exactly the step
  // 0.0041 above the previous sample, just over the step of 0.004.
  volume(0.5081);
  store.sampleLevels();
  ASSERT_TRUE(store.hasLevel());
  EXPECT_TRUE(store.levelIsVolume());
  EXPECT_DOUBLE_EQ(store.levelValue(), 0.5081);

  // Long enough for the indicator to clear itself, so the next check cannot pass on the old one.
  scheduler.advance(1.6);
  EXPECT_FALSE(store.hasLevel());
  // The volume stays at 0.5081; the mute switch alone counts as a change.
  volume(0.5081, true);
  store.sampleLevels();
  ASSERT_TRUE(store.hasLevel());
  EXPECT_EQ(store.levelSymbol(), QStringLiteral("speaker.slash.fill"));

  scheduler.advance(1.6);
  volume(0.9, false, QStringLiteral("headphones"));
  store.sampleLevels();
  EXPECT_FALSE(store.hasLevel());  // another output: no indicator

  // A failed reading drops the remembered level. Without it, going from 0.9 to 0.2 on the same
  // headphones would show the indicator.
  audio.state.output.reset();
  store.sampleLevels();
  volume(0.2, false, QStringLiteral("headphones"));
  store.sampleLevels();
  EXPECT_FALSE(store.hasLevel());  // an unreadable sample in between: nothing to compare
}

TEST_F(AudioStoreTest, VolumeWinsOverBrightnessAndANewerIndicatorOutlivesTheOlder) {
  volume(0.5);
  store.sampleLevels(0.5);
  volume(0.6);
  // Volume and brightness both change within this one sample, and only one of them can be shown.
  store.sampleLevels(0.8);
  ASSERT_TRUE(store.levelIsVolume());
  store.sampleLevels(0.8);
  EXPECT_TRUE(store.levelIsVolume());  // the brightness change is not shown later either

  scheduler.advance(1.0);
  // The volume indicator is 1.0 s old and still up when brightness replaces it.
  store.sampleLevels(0.3);
  ASSERT_TRUE(store.hasLevel());
  EXPECT_FALSE(store.levelIsVolume());
  EXPECT_EQ(store.levelSymbol(), QStringLiteral("sun.min.fill"));
  // By now the volume indicator would be 1.6 s old and due to go, but the brightness one is only
  // 0.6 s old. A clearing that did not check which indicator it belongs to would remove it too
  // early.
  scheduler.advance(0.6);  // the first indicator's clearing finds a newer one
  EXPECT_TRUE(store.hasLevel());
  // The brightness indicator has now reached 1.6 s itself.
  scheduler.advance(1.0);
  EXPECT_FALSE(store.hasLevel());
}

TEST_F(AudioStoreTest, LevelsModuleOffSeedsAgainAfterwards) {
  volume(0.5);
  store.sampleLevels();
  settings->set(ModuleID::levels, false);
  volume(0.9);
  store.sampleLevels();
  settings->set(ModuleID::levels, true);
  // The volume rose from 0.5 to 0.9 while the module was off. This sample must seed with 0.9 and
  // not compare it with the old 0.5.
  store.sampleLevels();
  EXPECT_FALSE(store.hasLevel());
  store.startLevelTimer();
  volume(0.1);
  // Just over one 0.15 s timer period, so a poll sees the drop from 0.9 to 0.1 without a direct
  // call to sampleLevels.
  scheduler.advance(0.16);
  EXPECT_TRUE(store.hasLevel());
}

TEST_F(AudioStoreTest, CallStartsPausesAndEnds) {
  sample({"Zoom"});
  ASSERT_TRUE(store.hasCall());
  EXPECT_EQ(store.callName(), QStringLiteral("Zoom"));
  const QDateTime since = store.callSince();
  EXPECT_EQ(titles(), QStringList{"Đang gọi"});
  EXPECT_EQ(toasts[0].event, SoundEvent::callStart);
  EXPECT_TRUE(toasts[0].compact);

  // With the first Zoom sample at 0 s, the empty ones fall at 1 to 5 s and Zoom returns at 6 s,
  // five seconds into the grace.
  for (int i = 0; i < 5; ++i) sample({});
  sample({"Zoom", "google-chrome"}, true);  // back within 8 s: the same call
  EXPECT_EQ(store.callSince(), since);
  EXPECT_TRUE(store.callVideo());
  EXPECT_EQ(toasts.size(), 1);  // no microphone or camera toast during a call

  sample({"discord"});  // another call application: same call
  EXPECT_EQ(store.callApp(), QStringLiteral("discord"));
  EXPECT_EQ(store.callSince(), since);

  sample({});  // first sample without: the call ends 8 s from here
  // On the same count discord was seen at 7 s and the first empty sample came at 8 s. These seven
  // reach 15 s, still inside the grace; the one after them, at 16 s, ends the call.
  for (int i = 0; i < 7; ++i) sample({});
  EXPECT_TRUE(store.hasCall());
  sample({});
  EXPECT_FALSE(store.hasCall());
  ASSERT_EQ(titles().last(), QStringLiteral("Đã kết thúc"));
  // The grace is not part of the length: the call ran from 0 to 8 s, not to 16 s.
  EXPECT_EQ(toasts.last().subtitle, QStringLiteral("0:08"));  // up to the first sample without it
}

TEST_F(AudioStoreTest, MicrophoneAndCameraToasts) {
  sample({"org.gnome.SoundRecorder", "org.example.Other"}, true);
  ASSERT_EQ(toasts.size(), 1);  // one toast per sample: the first new microphone user
  EXPECT_EQ(toasts[0].title, QStringLiteral("Micro đang bật"));
  EXPECT_EQ(toasts[0].subtitle, QStringLiteral("org.gnome.SoundRecorder"));
  // The camera was already on in the first sample, so it has to go off before the next one can
  // count as switching on.
  sample({}, false);
  sample({}, true);
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[1].title, QStringLiteral("Camera đang bật"));
  EXPECT_EQ(toasts[1].subtitle, QStringLiteral("Camera"));

  // The mirror's own use of the camera does not count.
  sample({}, false);
  store.setMirrorOn(true);
  sample({}, true);
  EXPECT_FALSE(store.camera());
  EXPECT_EQ(toasts.size(), 2);
}

TEST_F(AudioStoreTest, ModulesOffClearOrEndTheCall) {
  sample({"Zoom"});
  settings->set(ModuleID::calls, false);
  sample({"Zoom"});
  EXPECT_TRUE(store.hasCall());  // treated as gone: it ends after the grace
  // The sample above was the first to count as gone, so the eighth of these falls exactly 8 s
  // later, although Zoom is listed in all of them.
  for (int i = 0; i < 8; ++i) sample({"Zoom"});
  EXPECT_FALSE(store.hasCall());
  EXPECT_EQ(titles().last(), QStringLiteral("Đã kết thúc"));

  settings->set(ModuleID::calls, true);
  sample({"Zoom"}, true);
  ASSERT_TRUE(store.hasCall());
  settings->set(ModuleID::calls, false);
  settings->set(ModuleID::privacy, false);
  const qsizetype before = toasts.size();
  // With both modules off the state is cleared inside the call, so the checks follow without
  // spinUntil.
  store.sampleSensors();
  EXPECT_FALSE(store.hasCall());
  EXPECT_TRUE(store.micApps().isEmpty());
  EXPECT_FALSE(store.camera());
  EXPECT_EQ(toasts.size(), before);  // cleared without an end toast
}

TEST_F(AudioStoreTest, MuteFromTheCallCard) {
  sample({"Zoom"});
  store.toggleMute();
  // The mute request finishes later, so the new state has to be waited for.
  ASSERT_TRUE(spinUntil([&] { return store.callMuted(); }));
  EXPECT_TRUE(store.micMuted());
  EXPECT_EQ(audio.muteRequests, QList<bool>{true});

  audio.muteWorks = false;
  store.toggleMute();
  // The call start was the first toast, so the second reports the failure. The failed request
  // leaves callMuted as it was.
  ASSERT_TRUE(spinUntil([&] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts.last().title, QStringLiteral("Không tắt được mic"));
  EXPECT_TRUE(toasts.last().subtitle.contains(QStringLiteral("Zoom")));
  EXPECT_TRUE(store.callMuted());
}

TEST_F(AudioStoreTest, ReadingUsesServerAndProcessTableAndKeepsWhatFailed) {
  // A camera node, and a process holding it open.
  ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/dev/video0")));
  const QString fd = home.path() + QStringLiteral("/proc/4242/fd");
  ASSERT_TRUE(QDir().mkpath(fd));
  // The target is the plain /dev/video0 although the node stands in the temporary dev folder, so
  // the match goes by device name. The link may dangle; the machine needs no camera.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/video0"), fd + QStringLiteral("/7")));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), fd + QStringLiteral("/1")));
  // A process with no open files must not disturb the search.
  ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/proc/4243/fd")));
  audio.state.recording = {{QStringLiteral("zoom"), 1}};
  audio.state.inputMuted = true;
  store.sampleSensors();
  // The call has to appear as well, since it comes from this reading and not from sample().
  ASSERT_TRUE(spinUntil([&] { return !store.sensorBusy() && store.hasCall(); }));
  EXPECT_TRUE(store.camera());
  EXPECT_TRUE(store.micMuted());
  EXPECT_TRUE(store.callVideo());

  // The server goes away and the process table cannot be listed: nothing changes.
  audio.state = AudioSnapshot{};
  // Removing the folder makes the listing fail. An empty folder would be a valid reading that says
  // no process holds the camera.
  QDir(home.path() + QStringLiteral("/proc")).removeRecursively();
  clock.advance(20);
  store.sampleSensors();
  ASSERT_TRUE(spinUntil([&] { return !store.sensorBusy(); }));
  EXPECT_TRUE(store.hasCall());
  // Tells more than hasCall: a single reading without the application would only start the grace
  // and leave the call running. The name also shows that the recording id "zoom" was mapped to
  // "Zoom".
  EXPECT_EQ(store.micApps(), QStringList{"Zoom"});
  EXPECT_TRUE(store.camera());
}

TEST_F(AudioStoreTest, NoCameraNodeMeansNoCameraInUse) {
  const QString fd = home.path() + QStringLiteral("/proc/4242/fd");
  ASSERT_TRUE(QDir().mkpath(fd));
  // The same link as in the test above, but without a node in the dev folder it must not count as
  // camera use.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/video0"), fd + QStringLiteral("/7")));
  store.sampleSensors();
  ASSERT_TRUE(spinUntil([&] { return !store.sensorBusy(); }));
  EXPECT_FALSE(store.camera());
  // A folder is enough here, because only the entry's name matters.
  ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/dev/video0")));
  store.sampleSensors();
  ASSERT_TRUE(spinUntil([&] { return store.camera(); }));
}

TEST_F(AudioStoreTest, OutputChangeAsksForDeviceScansNowAndLater) {
  int scans = 0;
  QObject::connect(&store, &AudioStore::devicesRescanRequested, [&] { ++scans; });
  audio.moveOutput(QStringLiteral("headphones"));
  // Nothing has advanced the scheduler yet, so the first request must come with the change itself;
  // the second needs the delay.
  EXPECT_EQ(scans, 1);
  scheduler.advance(2.1);
  EXPECT_EQ(scans, 2);
}

TEST_F(AudioStoreTest, OpeningTheCallAppCollapses) {
  QString opened;
  int collapses = 0;
  QObject::connect(&store, &AudioStore::openAppRequested, [&](const QString& id) { opened = id; });
  QObject::connect(&store, &AudioStore::collapseRequested, [&] { ++collapses; });
  // Without a call there is nothing to open, and the panel must not collapse either.
  store.openCallApp();
  EXPECT_EQ(collapses, 0);
  sample({"discord"});
  store.openCallApp();
  EXPECT_EQ(opened, QStringLiteral("discord"));
  EXPECT_EQ(collapses, 1);
}

// Switching the levels module on while running starts the brightness poll; switching it off stops
// the 0.15 s timer.
TEST_F(AudioStoreTest, LevelsModuleSwitchStartsAndStopsTheBrightnessPoll) {
  settings->set(ModuleID::levels, false);
  int reads = 0;
  double brightness = 0.5;
  store.startLevelTimer(
      [&]() -> std::optional<double> {
        // The count shows whether the poll is running, even while the brightness stays the same.
        ++reads;
        return brightness;
      },
      AudioStore::LevelPoll::onChange);
  scheduler.advance(1);
  EXPECT_EQ(reads, 0);

  settings->set(ModuleID::levels, true);
  // Taken after the switch, so a reading made by switching on is not mistaken for one made by the
  // timer.
  const int atStart = reads;
  scheduler.advance(0.16);
  scheduler.advance(0.16);
  EXPECT_GT(reads, atStart);
  brightness = 0.9;
  scheduler.advance(0.16);
  EXPECT_TRUE(store.hasLevel()) << "a brightness change shows";

  settings->set(ModuleID::levels, false);
  const int atStop = reads;
  // Room for six periods of 0.15 s, so a timer left running would show up in the count.
  scheduler.advance(1);
  EXPECT_EQ(reads, atStop);
}
