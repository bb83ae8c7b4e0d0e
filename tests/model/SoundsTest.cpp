#include "l10n/L10n.h"
#include "model/SoundPack.h"
#include "model/SoundPackFile.h"
#include "platform/Prefs.h"
#include "platform/SoundPlayer.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"
#include "support/FakeSoundPlayer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using Played = FakeSoundPlayer::Played;

QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
  return path;
}

// A sound map, switch and volume known to each test.
void resetSounds(AppSettings& s) {
  s.setSounds(true);
  s.setVolume(0.5);
  s.setSoundMap(SoundPack::all().first().rawMap());
}

}  // namespace

TEST(SoundsCatalogue, ShipsEveryNameTheBuiltInPacksUseAsShortMonoWav) {
  QSet<QString> used;
  for (const SoundPack& pack : SoundPack::all())
    for (const QString& v : pack.map)
      if (!v.isEmpty()) used.insert(v);
  const QStringList& names = Sounds::system();
  for (const QString& name : used) EXPECT_TRUE(names.contains(name)) << name.toStdString();
  QStringList sorted = names;
  sorted.sort(Qt::CaseSensitive);
  EXPECT_EQ(names, sorted);

  for (const QString& name : names) {
    QFile f(":/sounds/" + name + ".wav");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray h = f.read(44);
    ASSERT_EQ(h.left(4), "RIFF");
    ASSERT_EQ(h.mid(8, 4), "WAVE");
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    EXPECT_EQ(u16(22), 1) << "mono " << name.toStdString();
    EXPECT_EQ(u32(24), 22050u) << name.toStdString();
    const double seconds = double(f.size() - 44) / (u32(24) * u16(22) * u16(34) / 8);
    EXPECT_GT(seconds, 0.05) << name.toStdString();
    EXPECT_LT(seconds, 1.0) << name.toStdString();
  }
}

TEST(SoundsCatalogue, DisplayNames) {
  EXPECT_EQ(Sounds::displayName(""), L("Không"));
  EXPECT_EQ(Sounds::displayName("/a/b/ding.aiff"), QString::fromUtf8("♪ ding.aiff"));
  EXPECT_EQ(Sounds::displayName("/a/b/"), QString::fromUtf8("♪ b"));
  EXPECT_EQ(Sounds::displayName("Glass"), "Glass");
}

TEST(SoundsPlay, EventUsesTheMapThenTheDefaultPackAndHonoursTheSwitch) {
  FakeSoundPlayer player;
  AppSettings& s = AppSettings::shared();
  resetSounds(s);
  QTemporaryDir dir;
  const QString custom = writeFile(dir.filePath("ding.wav"), "RIFF");

  StringMap map = s.soundMap();
  map.remove("meeting");           // falls back to the default pack: "Ping"
  map.insert("taskDone", "");      // explicit silence
  map.insert("ciFailed", custom);  // custom file
  map.insert("ciPassed", "Nope");  // a name this machine lacks
  map.insert("bogus", "Glass");    // never an event
  s.setSoundMap(map);

  Sounds::play(SoundEvent::meeting);
  Sounds::play(SoundEvent::taskDone);
  Sounds::play(SoundEvent::ciFailed);
  Sounds::play(SoundEvent::ciPassed);
  EXPECT_EQ(player.played, (std::vector<Played>{{true, "Ping", 0.5}, {false, custom, 0.5}}));

  player.played.clear();
  s.setSounds(false);
  for (SoundEvent e : SoundEvent::allCases()) Sounds::play(e);
  EXPECT_TRUE(player.played.empty());
  Sounds::play("Glass", 0.25);  // previews ignore the switch
  EXPECT_EQ(player.played, (std::vector<Played>{{true, "Glass", 0.25}}));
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

// With no audio device (as here) the real player stays silent: no error, no crash, no hang.
TEST(SoundsPlay, SystemPlayerIsSilentWithoutADevice) {
  QTemporaryDir dir;
  QFile src(":/sounds/Pop.wav");
  ASSERT_TRUE(src.open(QIODevice::ReadOnly));
  const QString wav = writeFile(dir.filePath("pop.wav"), src.readAll());
  const QString mp3 = writeFile(dir.filePath("not.mp3"), "not audio");
  SoundPlayer& real = SoundPlayer::current();
  real.playBuiltIn("Glass", 0.8);
  real.playBuiltIn("Unknown", 0.8);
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
