#include "l10n/L10n.h"
#include "model/SoundPack.h"
#include "model/SoundPackFile.h"
#include "platform/MediaBackend.h"
#include "platform/Prefs.h"
#include "platform/SoundPlayer.h"
#include "platform/SoundTheme.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"
#include "support/FakeSoundPlayer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using Played = FakeSoundPlayer::Played;

QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
  return path;
}

// The 44-byte header of a mono 16-bit WAV at 22050 Hz holding `frames` frames.
QByteArray wavHeader(quint32 frames) {
  QByteArray h;
  auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  h.append("RIFF");
  u32(36 + frames * 2);
  h.append("WAVEfmt ");
  u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
  h.append("data");
  u32(frames * 2);
  return h;
}

// A sound map, switch and volume known to each test.
void resetSounds(AppSettings& s) {
  s.setSounds(true);
  s.setVolume(0.5);
  s.setSoundMap(SoundPack::all().first().rawMap());
}

}  // namespace

// The older alert names stay as stored and play as the nearest freedesktop sound, which this
// machine's theme has (the freedesktop theme is a dependency); they show by the sound's readable
// name in the language chosen.
TEST(SoundsCatalogue, OlderAlertNamesPlayAsFreedesktopSounds) {
  L10n::setChoice("en");
  const struct {
    const char* stored;
    const char* plays;
    const char* shown;
  } cases[] = {
      {"Basso", "dialog-error", "Error"},
      {"Blow", "device-removed", "Device removed"},
      {"Bottle", "power-plug", "Charger connected"},
      {"Frog", "window-question", "Question"},
      {"Funk", "window-attention", "Attention"},
      {"Glass", "complete", "Complete"},
      {"Hero", "service-login", "Login"},
      {"Morse", "message-new-instant", "Instant message"},
      {"Ping", "bell", "Bell"},
      {"Pop", "audio-volume-change", "Volume change"},
      {"Purr", "dialog-information", "Information"},
      {"Sosumi", "dialog-warning", "Warning"},
      {"Submarine", "alarm-clock-elapsed", "Alarm"},
      {"Tink", "message", "Message"},
      {"complete", "complete", "Complete"},  // a theme name is itself
      {"glass", "glass", "Glass"},           // names are case-sensitive; another theme's shows as named
  };
  FakeSoundPlayer player;
  for (const auto& c : cases) {
    EXPECT_EQ(Sounds::current(c.stored), c.plays) << c.stored;
    EXPECT_EQ(Sounds::displayName(c.stored), QString::fromUtf8(c.shown)) << c.stored;
    if (Sounds::legacy().contains(c.stored)) {
      EXPECT_TRUE(
          QFileInfo::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/") + c.plays + ".oga"))
          << c.plays;
      EXPECT_TRUE(Sounds::system().contains(c.plays)) << c.plays;
      player.played.clear();
      Sounds::play(c.stored, 0.5);
      EXPECT_EQ(player.played, (std::vector<Played>{{true, c.plays, 0.5}})) << c.stored;
    }
  }
  L10n::setChoice("");
  EXPECT_EQ(Sounds::legacy().size(), 14);

  // Every value of the built-in packs is one of them, or silence.
  for (const SoundPack& pack : SoundPack::all())
    for (const QString& v : pack.map)
      EXPECT_TRUE(v.isEmpty() || Sounds::legacy().contains(v)) << v.toStdString();
  QStringList sorted = Sounds::system();
  sorted.sort(Qt::CaseSensitive);
  EXPECT_EQ(Sounds::system(), sorted);
  // The theme's speaker tests are not offered.
  EXPECT_FALSE(Sounds::system().contains("audio-test-signal"));
  EXPECT_FALSE(Sounds::system().contains("audio-channel-front-left"));
}

// A sound theme in XDG data folders: the theme's own sounds first, then its parents', then the
// freedesktop theme's; a theme inheriting itself ends; the desktop's choice from GTK, then KDE.
TEST(SoundsCatalogue, ThemeLookupFollowsParentsAndFallsBackOnFreedesktop) {
  QTemporaryDir root;
  const QString home = root.filePath("home"), system = root.filePath("system");
  auto put = [](const QString& path, const QByteArray& bytes = "OggS") {
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, bytes);
  };
  put(home + "/sounds/ocean/index.theme",
      "[Sound Theme]\nName=Ocean\nInherits=wave\nDirectories=stereo,extra\n");
  put(home + "/sounds/ocean/stereo/complete.ogg");
  put(home + "/sounds/ocean/extra/bell.wav");
  put(home + "/sounds/ocean/stereo/notes.txt", "not a sound");
  put(system + "/sounds/wave/index.theme", "[Sound Theme]\nInherits=ocean\n");
  put(system + "/sounds/wave/stereo/bell.oga");
  put(system + "/sounds/wave/stereo/message.oga");
  put(system + "/sounds/freedesktop/stereo/complete.oga");
  put(system + "/sounds/freedesktop/stereo/dialog-error.oga");
  put(system + "/sounds/freedesktop/stereo/message.oga");

  const QMap<QString, QString> ocean = SoundTheme::sounds({home, system}, "ocean");
  EXPECT_EQ(ocean,
            (QMap<QString, QString>{{"bell", home + "/sounds/ocean/extra/bell.wav"},
                                    {"complete", home + "/sounds/ocean/stereo/complete.ogg"},
                                    {"dialog-error", system + "/sounds/freedesktop/stereo/dialog-error.oga"},
                                    {"message", system + "/sounds/wave/stereo/message.oga"}}));
  for (const QString& none : {QString(), QStringLiteral("missing"), QStringLiteral("../home/sounds/ocean")})
    EXPECT_EQ(SoundTheme::sounds({home, system}, none).keys(),
              (QStringList{"complete", "dialog-error", "message"}))
        << none.toStdString();
  EXPECT_TRUE(SoundTheme::sounds({root.filePath("nowhere")}, "ocean").isEmpty());

  const QString config = root.filePath("config");
  EXPECT_EQ(SoundTheme::current(config, "", {}), "");
  put(config + "/kdeglobals", "[Sounds]\nTheme=ocean\n");
  EXPECT_EQ(SoundTheme::current(config, "", {}), "ocean");
  put(config + "/gtk-3.0/settings.ini", "[Settings]\ngtk-sound-theme-name=wave\n");
  EXPECT_EQ(SoundTheme::current(config, "", {}), "wave");
  put(config + "/gtk-3.0/settings.ini", "[Settings]\ngtk-sound-theme-name=../../etc\n");
  EXPECT_EQ(SoundTheme::current(config, "", {}), "ocean");
}

// Each desktop keeps its sound theme in its own place: GNOME and its relatives in GSettings, KDE in
// kdeglobals, Xfce in its xsettings channel. The session's desktop wins over GTK's file; a desktop
// that names nothing (or a name that climbs out of the sounds folder) falls through to GTK's file.
TEST(SoundsCatalogue, TheDesktopsOwnThemeComesFirst) {
  QTemporaryDir root;
  const QString config = root.filePath("config");
  auto put = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, bytes);
  };
  put(config + "/kdeglobals", "[General]\nColorScheme=BreezeDark\n\n[Sounds]\nTheme=ocean\n");
  put(config + "/gtk-3.0/settings.ini", "[Settings]\ngtk-sound-theme-name=wave\n");
  put(config + "/xfce4/xfconf/xfce-perchannel-xml/xsettings.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<channel name=\"xsettings\" version=\"1.0\">\n"
      "  <property name=\"Gtk\" type=\"empty\">\n"
      "    <property name=\"SoundThemeName\" type=\"string\" value=\"not-this\"/>\n"
      "  </property>\n"
      "  <property name=\"Net\" type=\"empty\">\n"
      "    <property name=\"ThemeName\" type=\"string\" value=\"Greybird\"/>\n"
      "    <property name=\"SoundThemeName\" type=\"string\" value=\"smooth\"/>\n"
      "  </property>\n"
      "</channel>\n");
  QMap<QString, QString> dconf{{"org.gnome.desktop.sound", "Yaru"}, {"org.mate.sound", "mate"}};
  const SoundTheme::GSettingsRead gsettings = [&](const QString& schema, const QString& key) {
    return key == "theme-name" ? dconf.value(schema) : QString();
  };
  const struct {
    const char* desktops;
    const char* theme;
  } cases[] = {
      {"GNOME", "Yaru"},  {"ubuntu:GNOME", "Yaru"}, {"Budgie:GNOME", "Yaru"}, {"KDE", "ocean"},
      {"XFCE", "smooth"}, {"MATE", "mate"},         {"X-Cinnamon", "wave"},  // its schema holds nothing here
      {"", "wave"},       {"sway", "wave"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SoundTheme::current(config, c.desktops, gsettings), c.theme) << c.desktops;
  dconf["org.gnome.desktop.sound"] = "../../etc";
  EXPECT_EQ(SoundTheme::current(config, "GNOME", gsettings), "wave");
  put(config + "/xfce4/xfconf/xfce-perchannel-xml/xsettings.xml", "<channel><property name=\"Net\"");
  EXPECT_EQ(SoundTheme::current(config, "XFCE", gsettings), "wave");
}

// The real GSettings read, through GIO's keyfile backend and a schema compiled here. GIO keeps its
// schema list and backend for the life of a process, so the read runs in a fresh one.
TEST(SoundsCatalogue, GSettingsIsReadThroughGio) {
  const QString compiler = QStandardPaths::findExecutable("glib-compile-schemas");
  if (compiler.isEmpty()) GTEST_SKIP() << "glib-compile-schemas is not installed (libglib2.0-bin)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir root;
  const QString schemas = root.filePath("schemas"), config = root.filePath("config");
  QDir().mkpath(schemas);
  QDir().mkpath(config + "/glib-2.0/settings");
  writeFile(schemas + "/org.gnome.desktop.sound.gschema.xml",
            "<schemalist><schema id=\"org.gnome.desktop.sound\" path=\"/org/gnome/desktop/sound/\">"
            "<key name=\"theme-name\" type=\"s\"><default>'freedesktop'</default></key>"
            "<key name=\"event-sounds\" type=\"b\"><default>true</default></key>"
            "</schema></schemalist>");
  ASSERT_EQ(QProcess::execute(compiler, {schemas}), 0);
  writeFile(config + "/glib-2.0/settings/keyfile", "[org/gnome/desktop/sound]\ntheme-name='Yaru'\n");
  EXPECT_EXIT(
      {
        qputenv("GSETTINGS_SCHEMA_DIR", schemas.toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        const bool ok = SoundTheme::gsettingsText("org.gnome.desktop.sound", "theme-name") == "Yaru" &&
                        SoundTheme::gsettingsText("org.gnome.desktop.sound", "event-sounds").isEmpty() &&
                        SoundTheme::gsettingsText("org.gnome.desktop.sound", "no-such-key").isEmpty() &&
                        SoundTheme::gsettingsText("org.example.missing", "theme-name").isEmpty() &&
                        SoundTheme::current(config, "GNOME", SoundTheme::gsettingsText) == "Yaru";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SoundsCatalogue, DisplayNames) {
  EXPECT_EQ(Sounds::displayName(""), L("Không"));
  EXPECT_EQ(Sounds::displayName("/a/b/ding.aiff"), QString::fromUtf8("♪ ding.aiff"));
  EXPECT_EQ(Sounds::displayName("/a/b/"), QString::fromUtf8("♪ b"));
  EXPECT_EQ(Sounds::displayName("x-other-theme"), "X other theme");
}

// Every sound of the freedesktop theme shows a readable name of the language chosen, never its file
// name, and no two share one.
TEST(SoundsCatalogue, ThemeSoundsShowTranslatedNames) {
  const QDir theme("/usr/share/sounds/freedesktop/stereo");
  QStringList names;
  for (const QString& file : theme.entryList({"*.oga"}, QDir::Files))
    if (Sounds::system().contains(file.chopped(4))) names << file.chopped(4);
  ASSERT_GT(names.size(), 20) << "the freedesktop sound theme is a dependency";
  const struct {
    const char* language;
    const char* warning;
  } cases[] = {{"en", "Warning"}, {"de", "Warnung"}, {"ja", "警告"}};
  for (const auto& c : cases) {
    L10n::setChoice(c.language);
    QSet<QString> seen;
    for (const QString& name : names) {
      const QString shown = Sounds::displayName(name);
      // (English names may read as the file's: "Bell", "Complete".)
      if (QLatin1String(c.language) != "en") {
        EXPECT_FALSE(shown.contains('-') || shown.compare(name, Qt::CaseInsensitive) == 0 ||
                     shown.compare(QString(name).replace('-', ' '), Qt::CaseInsensitive) == 0)
            << c.language << ": " << name.toStdString() << " shows as " << shown.toStdString();
      }
      EXPECT_FALSE(seen.contains(shown)) << c.language << ": two sounds show as " << shown.toStdString();
      seen.insert(shown);
    }
    EXPECT_EQ(Sounds::displayName("dialog-warning"), QString::fromUtf8(c.warning)) << c.language;
    EXPECT_EQ(Sounds::displayName("Sosumi"), QString::fromUtf8(c.warning)) << c.language;
  }
  L10n::setChoice("");
}

TEST(SoundsPlay, EventUsesTheMapThenTheDefaultPackAndHonoursTheSwitch) {
  FakeSoundPlayer player;
  AppSettings& s = AppSettings::shared();
  resetSounds(s);
  QTemporaryDir dir;
  const QString custom = writeFile(dir.filePath("ding.wav"), "RIFF");

  StringMap map = s.soundMap();
  map.remove("meeting");           // falls back to the default pack: "Ping", played as "bell"
  map.insert("taskDone", "");      // explicit silence
  map.insert("ciFailed", custom);  // custom file
  map.insert("ciPassed", "Nope");  // a name this machine lacks
  map.insert("bogus", "Glass");    // never an event
  s.setSoundMap(map);

  Sounds::play(SoundEvent::meeting);
  Sounds::play(SoundEvent::taskDone);
  Sounds::play(SoundEvent::ciFailed);
  Sounds::play(SoundEvent::ciPassed);
  EXPECT_EQ(player.played, (std::vector<Played>{{true, "bell", 0.5}, {false, custom, 0.5}}));

  player.played.clear();
  s.setSounds(false);
  for (SoundEvent e : SoundEvent::allCases()) Sounds::play(e);
  EXPECT_TRUE(player.played.empty());
  Sounds::play("Glass", 0.25);  // previews ignore the switch
  EXPECT_EQ(player.played, (std::vector<Played>{{true, "complete", 0.25}}));
  resetSounds(s);
}

// A custom path may come from another machine (profile, hand-edited map): anything but a regular
// file of sound size is never handed to the player, and nothing blocks on a FIFO.
TEST(SoundsPlay, CustomPathsMustBeRegularFilesWithinTheLimit) {
  FakeSoundPlayer player;
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.wav");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = dir.filePath("folder.wav");
  QDir().mkpath(folder);
  const QString limit = writeFile(dir.filePath("limit.wav"), QByteArray(Sounds::kMaxFileBytes, 'a'));
  const QString over = writeFile(dir.filePath("over.wav"), QByteArray(Sounds::kMaxFileBytes + 1, 'a'));
  const QString gone = dir.filePath("gone.wav");

  for (const QString& path : {fifo, folder, over, gone, QStringLiteral("/dev/zero")}) {
    Sounds::play(path, 1.0);
    EXPECT_TRUE(player.played.empty()) << path.toStdString();
  }
  Sounds::play(limit, 1.0);
  EXPECT_EQ(player.played, (std::vector<Played>{{false, limit, 1.0}}));
}

// The real player is the media module found beside the program (here, in the build folder); with
// no audio device (as here) it stays silent: no error, no crash, no hang.
TEST(SoundsPlay, SystemPlayerIsSilentWithoutADevice) {
  ASSERT_NE(MediaBackend::get(), nullptr) << "the media module was not found or not loaded";
  EXPECT_TRUE(SoundPlayer::current().canPlay("wav"));
  QTemporaryDir dir;
  const QString wav = writeFile(dir.filePath("short.wav"), wavHeader(2205) + QByteArray(4410, '\0'));
  const QString mp3 = writeFile(dir.filePath("not.mp3"), "not audio");
  SoundPlayer& real = SoundPlayer::current();
  real.playNamed("complete", 0.8);
  real.playNamed("Unknown", 0.8);
  real.playFile(wav, 2.0);
  real.playFile(mp3, -1.0);
  real.playFile(dir.filePath("missing.wav"), 0.5);
  QCoreApplication::processEvents();
  SUCCEED();
}

class SoundImport : public ::testing::Test {
 protected:
  void SetUp() override { resetSounds(AppSettings::shared()); }
  void TearDown() override { resetSounds(AppSettings::shared()); }

  QString pack(const QJsonObject& o) {
    return writeFile(dir_.filePath(QString("pack%1.notchsounds").arg(n_++)), QJsonDocument(o).toJson());
  }
  static QJsonObject packJson(const QJsonObject& sounds, const QJsonObject& files = {}) {
    return {{"format", "quillmaren.sounds"}, {"version", 1}, {"sounds", sounds}, {"files", files}};
  }

  TempHome home_;  // a fresh sounds folder per test
  QTemporaryDir dir_;
  int n_ = 0;
};

TEST_F(SoundImport, MergesUsableSoundsStoresFilesOnceAndClampsVolume) {
  AppSettings& s = AppSettings::shared();
  const StringMap before = s.soundMap();
  const QByteArray audio("RIFF-ding");
  QJsonObject o = packJson(
      {{"taskDone", "file:ding.wav"}, {"agentAsk", "Glass"}, {"meeting", "Sosumi9"}, {"bogus", "Glass"}},
      {{"ding.wav", QString::fromLatin1(audio.toBase64())}});
  o.insert("volume", 1.7);
  const QString path = pack(o);

  EXPECT_EQ(s.importSounds(path), std::nullopt);
  const QString stored = SoundPackFile::folder() + "/ding.wav";
  StringMap expected = before;
  expected.insert("taskDone", stored);
  expected.insert("agentAsk", "Glass");
  EXPECT_EQ(s.soundMap(), expected);
  EXPECT_EQ(s.volume(), 1.0);
  EXPECT_EQ(Prefs::standard().stringDictionary("soundMap"), std::optional(expected));

  EXPECT_EQ(s.importSounds(path), std::nullopt);  // equal bytes are reused, not copied again
  EXPECT_EQ(QDir(SoundPackFile::folder()).entryList(QDir::Files), QStringList{"ding.wav"});
  EXPECT_EQ(s.soundMap().value("taskDone"), stored);
}

TEST_F(SoundImport, VolumeIsClampedOrKept) {
  AppSettings& s = AppSettings::shared();
  struct Case {
    std::optional<double> volume;
    double expected;
  };
  for (const Case& c : {Case{-0.2, 0.0}, Case{0.3, 0.3}, Case{std::nullopt, 0.5}}) {
    s.setVolume(0.5);
    QJsonObject o = packJson({{"taskDone", "Glass"}});
    o.insert("version", 7);  // never compared
    if (c.volume) o.insert("volume", *c.volume);
    EXPECT_EQ(s.importSounds(pack(o)), std::nullopt);
    EXPECT_EQ(s.volume(), c.expected);
  }
}

TEST_F(SoundImport, PackOfSilencesSilencesEveryEvent) {
  AppSettings& s = AppSettings::shared();
  QJsonObject sounds;
  for (SoundEvent e : SoundEvent::allCases()) sounds.insert(e.rawValue(), "");
  EXPECT_EQ(s.importSounds(pack(packJson(sounds))), std::nullopt);
  for (SoundEvent e : SoundEvent::allCases()) EXPECT_EQ(s.soundMap().value(e.rawValue(), "x"), "");
}

TEST_F(SoundImport, RefusedFilesChangeNothing) {
  AppSettings& s = AppSettings::shared();
  const StringMap before = s.soundMap();
  const QString foreign = L("File này không phải gói âm thanh của Quillmaren.");
  const QString nothing = L("Không có âm thanh nào dùng được trong file này.");

  const QString fifo = dir_.filePath("pipe.notchsounds");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = dir_.filePath("folder.notchsounds");
  QDir().mkpath(folder);
  // Exactly at the pack limit: refused before anything is read or parsed (sparse, so cheap).
  const QString huge = dir_.filePath("huge.notchsounds");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(SoundPackFile::kMaxPackBytes));
  }
  QJsonObject otherFormat = packJson({{"taskDone", "Glass"}});
  otherFormat.insert("format", "quillmaren.profile");
  QJsonObject noFiles = packJson({{"taskDone", "Glass"}});
  noFiles.remove("files");
  QJsonObject badVersion = packJson({{"taskDone", "Glass"}});
  badVersion.insert("version", "1");

  struct Case {
    const char* what;
    QString path;
    QString message;
  };
  const Case cases[] = {
      {"missing", dir_.filePath("missing.notchsounds"), foreign},
      {"fifo", fifo, foreign},
      {"folder", folder, foreign},
      {"at the size limit", huge, foreign},
      {"not json", writeFile(dir_.filePath("text.notchsounds"), "hello"), foreign},
      {"other format", pack(otherFormat), foreign},
      {"no files", pack(noFiles), foreign},
      {"version as text", pack(badVersion), foreign},
      {"unknown names and events only", pack(packJson({{"taskDone", "Nope"}, {"bogus", "Glass"}})), nothing},
      {"absolute path", pack(packJson({{"taskDone", "/etc/passwd"}})), nothing},
      {"file escaping the folder",
       pack(packJson({{"meeting", "file:../../evil.sh"}}, {{"../../evil.sh", "ZWNobyBoaQ=="}})), nothing},
  };
  for (const Case& c : cases) {
    s.setVolume(0.5);
    EXPECT_EQ(s.importSounds(c.path), std::optional(c.message)) << c.what;
    EXPECT_EQ(s.soundMap(), before) << c.what;
    EXPECT_EQ(s.volume(), 0.5) << c.what;
  }
  EXPECT_TRUE(QDir(SoundPackFile::folder()).entryList(QDir::Files).isEmpty());
}
