/*
 * Exercises a sound pack from both ends. Building one from a sound map embeds custom audio files
 * as base64, and resolved() turns a decoded pack back into a map, writing the audio into the
 * sounds folder through the same rules that store() applies. The tests fix those rules: which
 * names, sizes and file kinds are taken, how clashing names are numbered, and what is logged on
 * refusal. Each test that touches the disk first sets up its own TempHome, so folder contents
 * never carry over.
 */
#include "model/SoundPackFile.h"
#include "platform/Paths.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QByteArray bytesOf(qint64 n, char fill = 'a') {
  return QByteArray(qsizetype(n), fill);
}
QStringList soundsFolderEntries() {
  // Hidden entries are not listed, as QDir::Hidden is not given, and a missing folder yields an
  // empty list.
  return QDir(SoundPackFile::folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}
}  // namespace

TEST(SoundPackFile, WritesNamedSoundsAndCustomFiles) {
  TempHome home;
  const QString ding = home.write("Music/ding.wav", "RIFFding");
  // Four kinds of entry: a named sound is kept as it is, a path becomes "file:" plus its base
  // name, a silent entry stays, and an unknown event is dropped even though its sound name is
  // fine.
  const SoundPackFile f({{"taskDone", "Glass"}, {"ciFailed", ding}, {"netUp", ""}, {"bogus", "Tink"}}, 0.6);
  EXPECT_EQ(f.format, "quillmaren.sounds");
  EXPECT_EQ(f.version, 1);
  EXPECT_EQ(f.volume, 0.6);
  EXPECT_EQ(f.sounds,
            (QMap<QString, QString>{{"taskDone", "Glass"}, {"ciFailed", "file:ding.wav"}, {"netUp", ""}}));
  EXPECT_EQ(f.files.keys(), QStringList{"ding.wav"});
  EXPECT_EQ(QByteArray::fromBase64(f.files.value("ding.wav").toLatin1()), "RIFFding");

  // The bytes travel: resolving puts the audio into the sounds folder.
  auto back = SoundPackFile::fromJson(f.toJson());
  ASSERT_TRUE(back);
  // The keys come in a fixed order, not sorted; sorting would put "files" first.
  EXPECT_TRUE(
      f.toJson().startsWith("{\"format\":\"quillmaren.sounds\",\"version\":1,\"volume\":0.6,\"sounds\":"));
  // The argument lists the system sound names known on this machine; a plain name outside it would
  // be dropped.
  const QMap<QString, QString> map = back->resolved({"Glass"});
  EXPECT_EQ(map.value("taskDone"), "Glass");
  EXPECT_EQ(map.value("netUp"), "");
  EXPECT_EQ(map.value("ciFailed"), SoundPackFile::folder() + "/ding.wav");
  QFile stored(map.value("ciFailed"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), "RIFFding");
}

TEST(SoundPackFile, WriterSkipsFilesItMustNotRead) {
  TempHome home;
  // Exactly 8000000 bytes is still accepted; one byte more, as in the next file, is not.
  const QString exact = home.write("a/limit.wav", bytesOf(8000000));
  const QString over = home.write("b/over.wav", bytesOf(8000001));
  const QString fifo = home.path() + "/pipe.wav";
  // Opening a pipe that has no writer blocks, so a reader that went by the suffix alone would hang
  // here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir().mkpath(home.path() + "/folder.wav");
  const SoundPackFile f({{"taskDone", exact},
                         {"agentAsk", over},
                         {"ciPassed", fifo},  // a pipe is never opened for reading
                         {"ciFailed", home.path() + "/folder.wav"},
                         {"meeting", home.path() + "/missing.wav"}},
                        1.0);
  // A skipped file loses its entry in both maps, so the pack never refers to audio it does not
  // hold.
  EXPECT_EQ(f.sounds.keys(), QStringList{"taskDone"});
  EXPECT_EQ(f.files.keys(), QStringList{"limit.wav"});
}

TEST(SoundPackFile, ResolvingDropsWhatCannotBeUsed) {
  TempHome home;
  SoundPackFile f;
  // Only two entries survive. This one is refused for its path although the pack holds its bytes;
  // Hero is not among the known names; an absolute path is never taken from a pack; missing.wav
  // has no bytes, and those of bad.wav do not decode. The last entry names no known event.
  f.sounds = {{"meeting", "file:../../evil.sh"},
              {"taskDone", "Glass"},
              {"ciPassed", "Hero"},
              {"ciFailed", "/usr/share/sounds/x.wav"},
              {"netUp", "file:missing.wav"},
              {"netDown", "file:bad.wav"},
              {"warning", "file:ok.wav"},
              {"nonsense", ""}};
  f.files = {{"../../evil.sh", QString::fromLatin1(QByteArray("#!/bin/sh").toBase64())},
             {"bad.wav", "***not base64***"},
             {"ok.wav", QString::fromLatin1(QByteArray("RIFF").toBase64())}};
  const QMap<QString, QString> map = f.resolved({"Glass"});
  EXPECT_EQ(map.keys(), (QStringList{"taskDone", "warning"}));
  EXPECT_FALSE(QFileInfo::exists(home.path() + "/evil.sh"));
  // Refused entries leave nothing behind, not even an empty bad.wav.
  EXPECT_EQ(soundsFolderEntries(), QStringList{"ok.wav"});
}

TEST(SoundPackFile, StoreNamesReusesAndRefuses) {
  TempHome home;
  const QString dir = SoundPackFile::folder();
  EXPECT_EQ(SoundPackFile::store("one", "ding.wav"), dir + "/ding.wav");
  EXPECT_EQ(SoundPackFile::store("one", "ding.wav"), dir + "/ding.wav");  // equal bytes: reused
  // The folder part of the name is dropped. As ding.wav already exists with other bytes, a number
  // goes before the extension.
  EXPECT_EQ(SoundPackFile::store("two", "other/ding.wav"), dir + "/ding 2.wav");
  EXPECT_EQ(SoundPackFile::store("three", "Ding.WAV"), dir + "/Ding.WAV");
  // The extension is recognised in either case, but a numbered name gets it in lower case.
  EXPECT_EQ(SoundPackFile::store("four", "Ding.WAV"), dir + "/Ding 2.wav");
  EXPECT_EQ(SoundPackFile::store(bytesOf(8000000), "big.mp3"), dir + "/big.mp3");

  struct Refused {
    QByteArray bytes;
    const char* name;
  };
  // The first name has an audio extension and is refused for its leading dot; the last is fine by
  // name and one byte over the limit.
  const Refused refused[] = {{"x", ".hidden.wav"},
                             {"x", "notes.txt"},
                             {"x", "noextension"},
                             {"x", ""},
                             {bytesOf(8000001), "huge.wav"}};
  for (const Refused& r : refused) EXPECT_FALSE(SoundPackFile::store(r.bytes, r.name)) << r.name;
}

// A NUL would cut the name on disk ("evil\0.wav" wrote "evil"); every refusal leaves a line.
TEST(SoundPackFile, ControlCharactersInNamesAreRefusedAndLogged) {
  TempHome home;
  // The control character is joined on as a QChar so that the NUL stays inside the string. 0x7f
  // and 0x85 show that a test for codes below 0x20 would not be enough.
  const QString names[] = {QStringLiteral("evil") + QChar(0) + QStringLiteral(".wav"),
                           QStringLiteral("bell") + QChar(7) + QStringLiteral(".wav"),
                           QStringLiteral("line") + QChar(10) + QStringLiteral("break.wav"),
                           QStringLiteral("del") + QChar(0x7f) + QStringLiteral(".wav"),
                           QStringLiteral("c1") + QChar(0x85) + QStringLiteral(".wav")};
  for (const QString& name : names) EXPECT_FALSE(SoundPackFile::store("x", name)) << name.toStdString();
  EXPECT_TRUE(soundsFolderEntries().isEmpty()) << soundsFolderEntries().join(",").toStdString();
  EXPECT_FALSE(SoundPackFile::store("x", "notes.txt"));

  const QByteArray log = home.read(".local/state/Quillmaren/logs/app.log");
  // One line for each of the five names; notes.txt is refused for another reason and logged
  // separately.
  EXPECT_EQ(log.count("not stored: the name holds control characters"), 5) << log.constData();
  // The NUL is written as an escape, which keeps the log readable as text.
  EXPECT_TRUE(log.contains("\"evil\\u0000.wav\""));
  EXPECT_TRUE(log.contains("sound \"notes.txt\" not stored: not an audio file name"));

  SoundPackFile f;
  f.sounds = {{"netUp", "file:missing.wav"}, {"netDown", "Nope"}};
  // The returned map is ignored, as only the log lines matter. With no system sounds passed in,
  // Nope can match nothing.
  f.resolved({});
  const QByteArray after = home.read(".local/state/Quillmaren/logs/app.log");
  EXPECT_TRUE(after.contains("sound for netUp not taken: the pack holds no such file"));
  EXPECT_TRUE(after.contains("sound for netDown not taken: neither a system sound nor a file of the pack"));
}

// Someone else's data folder (or a link planted for the sounds folder) takes no sound: nothing is
// written through it.
TEST(SoundPackFile, AFolderSomeoneElseControlsTakesNothing) {
  TempHome home;
  const QString target = home.path() + "/elsewhere";
  QDir().mkpath(target);
  QDir().mkpath(Paths::appSupport());
  // The link has to stand before the first store, while no Sounds folder exists yet.
  ASSERT_TRUE(QFile::link(target, Paths::appSupport("Sounds")));
  EXPECT_FALSE(SoundPackFile::store("x", "ding.wav"));
  EXPECT_TRUE(QDir(target).isEmpty());
  // Removes the link itself and not its target, so the rest of the test depends on ownership
  // alone.
  QFile::remove(Paths::appSupport("Sounds"));

  if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make (chown)";
  // Root can still write into a folder owned by someone else, so the refusal below must come from
  // checking the owner and not from a failed write.
  ASSERT_EQ(::chown(QFile::encodeName(Paths::appSupport()).constData(), 65534, 65534), 0);
  EXPECT_FALSE(SoundPackFile::store("x", "ding.wav"));
  EXPECT_FALSE(QFileInfo::exists(Paths::appSupport("Sounds") + "/ding.wav"));
}

TEST(SoundPackFile, StoreReportsNothingWhenNothingWasWritten) {
  TempHome home;
  const QString dir = SoundPackFile::folder();
  // A folder where the file should go: no path comes back, and nothing else is overwritten.
  QDir().mkpath(dir + "/clash.wav");
  EXPECT_FALSE(SoundPackFile::store("abc", "clash.wav"));
  // An unwritable sounds folder: a file stands where the folder should be.
  TempHome other;
  // A file in the way makes creating the folder fail even for root, which removing write
  // permission would not.
  other.write(".local/share/Quillmaren/Sounds", "not a folder");
  EXPECT_FALSE(SoundPackFile::store("abc", "ding.wav"));
}

TEST(SoundPackFile, DecodingIsStrict) {
  struct Case {
    QByteArray json;
    bool ok;
  };
  // Both "sounds" and "files" are required, while "volume" may be absent or null. The version must
  // be a whole number but can be any one here: 7 passes, "1" and 1.5 do not.
  const Case cases[] = {
      {R"({"files":{},"sounds":{"taskDone":""},"version":7,"format":"x"})",
       true},  // format checked by the import
      {R"({"format":"quillmaren.sounds","version":1,"volume":null,"sounds":{},"files":{}})", true},
      {R"({"format":"quillmaren.sounds","version":1,"sounds":{}})", false},
      {R"({"format":"quillmaren.sounds","version":"1","sounds":{},"files":{}})", false},
      {R"({"format":"quillmaren.sounds","version":1.5,"sounds":{},"files":{}})", false},
      {R"({"format":"quillmaren.sounds","version":1,"sounds":{"taskDone":3},"files":{}})", false},
      {R"({"format":"quillmaren.sounds","version":1,"volume":"loud","sounds":{},"files":{}})", false},
      {R"([1,2])", false},
      {"not json", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SoundPackFile::fromJson(c.json).has_value(), c.ok) << c.json.constData();
}
