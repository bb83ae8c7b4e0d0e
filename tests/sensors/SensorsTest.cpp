/*
 * Checks how programs that use the microphone are turned into applications a user would recognise.
 * A raw client id is matched against known programs, shortened helper ids and desktop entries; the
 * result is then named, ranked for calls, or gathered into one sensor state. Tests that need
 * desktop entries write them into a temporary home first, so the outcome does not depend on what
 * the machine has installed.
 */
#include "l10n/L10n.h"
#include "sensors/Sensors.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {
// A desktop entry in the test's own data folder.
void install(const QString& id, const QString& name) {
  const QString dir = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
  QDir().mkpath(dir);
  QFile f(dir + u'/' + id + QStringLiteral(".desktop"));
  // A failed assertion here leaves this helper only; the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The name is inserted as it is, so a caller can add more keys after a line break, such as a
  // translated Name[vi].
  f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\n").arg(name).toUtf8());
}
}  // namespace

// Zoom wins although Chrome stands before it in the list. Among browsers alone the first one
// stays, and a plain recorder is no call application.
TEST(Sensors, CallApplicationRanksNativeBeforeBrowser) {
  const QList<std::pair<QStringList, std::optional<QString>>> cases = {
      {{"google-chrome", "Zoom"}, QStringLiteral("Zoom")},
      {{"firefox"}, QStringLiteral("firefox")},
      {{"firefox", "google-chrome"}, QStringLiteral("firefox")},
      {{"org.gnome.SoundRecorder"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [ids, want] : cases)
    EXPECT_EQ(Sensors::callApp(ids), want) << ids.join(u',').toStdString();
}

TEST(Sensors, ApplicationOfAnAudioClient) {
  TempHome home;
  install(QStringLiteral("org.example.Recorder"), QStringLiteral("Recorder"));
  // An id with extra parts at the end falls back to the application it belongs to:
  // "org.example.Recorder.worker" gives "org.example.Recorder", whose entry exists. An id that
  // leads to no known application gives nothing.
  const QList<std::pair<const char*, std::optional<QString>>> cases = {
      {"chrome", QStringLiteral("google-chrome")},  // program name of a known application
      {"zoom", QStringLiteral("Zoom")},
      {"com.google.Chrome.helper.renderer", QStringLiteral("com.google.Chrome")},  // helper id by prefix
      {"org.example.Recorder", QStringLiteral("org.example.Recorder")},            // a desktop entry
      {"org.example.Recorder.worker", QStringLiteral("org.example.Recorder")},
      {"paplay", std::nullopt},  // nothing the system knows
      {"org.unknown.Thing", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(Sensors::appID(QString::fromUtf8(id)), want) << id;
}

// A translated name is used only for the interface language, so the German name of Notes is passed
// over for the plain one. An id without any entry is its own name. Commas in names must survive.
TEST(Sensors, NamesFromTheTableThenTheDesktopEntryInTheInterfaceLanguage) {
  TempHome home;
  L10n::testing = true;  // Vietnamese
  install(QStringLiteral("org.example.Recorder"), QStringLiteral("Sound Recorder, Pro\nName[vi]=Máy ghi âm"));
  install(QStringLiteral("org.example.Notes"), QStringLiteral("Notes, Voice\nName[de]=Notizen"));
  EXPECT_EQ(Sensors::name(QStringLiteral("discord")), QStringLiteral("Discord"));
  EXPECT_EQ(Sensors::name(QStringLiteral("org.example.Recorder")), QStringLiteral("Máy ghi âm"));
  EXPECT_EQ(Sensors::name(QStringLiteral("org.example.Notes")), QStringLiteral("Notes, Voice"));
  EXPECT_EQ(Sensors::name(QStringLiteral("org.unknown.Thing")), QStringLiteral("org.unknown.Thing"));
  EXPECT_EQ(Sensors::name(QStringLiteral("parecord")), QStringLiteral("parecord"));
  L10n::testing = false;
}

TEST(Sensors, SampleListsEachApplicationOnceSortedWithoutThisOne) {
  const QList<AudioClient> recording = {
      {QStringLiteral("zoom"), 10},       {QStringLiteral("chrome"), 11}, {QStringLiteral("chrome"), 12},
      {QStringLiteral("quillmaren"), 13}, {QStringLiteral("paplay"), 14},
  };
  // Chrome records in two processes, 11 and 12, and is listed once, while quillmaren itself is
  // left out. Zoom sorts before google-chrome because capital letters come first. The two flags
  // are the muted microphone and the camera.
  const SensorState s = Sensors::state(recording, true, false);
  EXPECT_EQ(s.micApps, (QStringList{"Zoom", "google-chrome", "paplay"}))
      << "a recorder without a desktop entry counts by its program name";
  EXPECT_TRUE(s.micMuted);
  EXPECT_FALSE(s.camera);
}
