/*
 * Exercises the typed preference store by writing values, dropping the loaded state and reading
 * again, and by looking at its file directly. Each test starts with a TempHome so that the file
 * lies in a folder of its own. Prefs::resetAll stands between writing and reading wherever the
 * answer has to come from disk rather than memory.
 */
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

TEST(Prefs, TypedValuesSurviveAReload) {
  TempHome home;
  Prefs& p = Prefs::standard();
  p.set("text", QString("héllo"));
  p.set("number", 0.15);
  p.set("integer", 30);
  p.set("flag", true);
  // The length is given because the first byte is zero: without it the text would end there and
  // the array would be empty.
  p.set("data", QByteArray("\x00\x01[]", 4));
  p.set("list", QStringList{"ci", "agents"});
  p.set("dict", QVariantMap{{"media", "left"}});
  // A dictionary that looks like the data wrapper must stay a dictionary.
  p.set("tricky", QVariantMap{{"$data", "AAAA"}});

  Prefs::resetAll();
  EXPECT_EQ(p.string("text"), QString("héllo"));
  EXPECT_EQ(p.number("number"), 0.15);
  EXPECT_EQ(p.number("integer"), 30.0);
  EXPECT_EQ(p.boolean("flag"), true);
  EXPECT_EQ(p.data("data"), QByteArray("\x00\x01[]", 4));
  EXPECT_EQ(p.stringArray("list"), (QStringList{"ci", "agents"}));
  // The getters return optionals, so presence is asserted before the value is dereferenced.
  ASSERT_TRUE(p.stringDictionary("dict"));
  EXPECT_EQ(p.stringDictionary("dict")->value("media"), "left");
  ASSERT_TRUE(p.dictionary("tricky"));
  EXPECT_FALSE(p.data("tricky"));
  EXPECT_EQ(p.dictionary("tricky")->value("$data").toString(), "AAAA");
}

TEST(Prefs, WrongKindsAreDetected) {
  TempHome home;
  Prefs& p = Prefs::standard();
  p.set("n", 3.0);
  p.set("mixed", QVariantList{"ci", 4.0});
  p.set("dict", QVariantMap{{"a", "x"}, {"b", 2.0}});
  p.set("b", true);
  // Getters do not convert between kinds: 3.0 is neither a string nor a flag, and true is not a
  // number.
  EXPECT_FALSE(p.string("n"));
  EXPECT_FALSE(p.boolean("n"));
  EXPECT_FALSE(p.number("b"));
  EXPECT_FALSE(p.stringArray("mixed"));  // one wrong element spoils the whole array
  EXPECT_TRUE(p.array("mixed"));
  EXPECT_FALSE(p.stringDictionary("dict"));
  EXPECT_FALSE(p.string("absent"));
  EXPECT_FALSE(p.contains("absent"));
}

TEST(Prefs, EveryAssignmentIsOnDiskAtOnce) {
  TempHome home;
  Prefs::standard().set("hoverDelay", 0.3);
  // The file is read with no reset or flush after set, so the value must have been written before
  // set returned.
  QFile f(Paths::prefsFile("com.quillmaren.mac"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("\"hoverDelay\": 0.3"));
  Prefs::standard().remove("hoverDelay");
  // Without the reset, the removal could be seen in memory alone.
  Prefs::resetAll();
  EXPECT_FALSE(Prefs::standard().contains("hoverDelay"));
}

TEST(Prefs, UnparsableDocumentIsMovedAsideNotOverwritten) {
  TempHome home;
  // The broken file is in place before this test first asks for the store, so loading meets it.
  const QString file = home.write(".config/quillmaren/com.quillmaren.mac.json", "{ not json");
  EXPECT_TRUE(Prefs::standard().isEmpty());
  Prefs::standard().set("sounds", false);
  const QStringList aside = QDir(home.path() + "/.config/quillmaren").entryList({"*.corrupt-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(home.path() + "/.config/quillmaren/" + aside.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{ not json");
  // The original name exists again because set wrote a new document there, while the broken text
  // stays under the other name.
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(Prefs::standard().boolean("sounds"), false);
}

TEST(Prefs, WholeDomainsCopy) {
  TempHome home;
  Prefs& old = Prefs::domain("local.quillmaren");
  old.set("size", QString("regular"));
  old.set("badges", QByteArray("[]"));
  Prefs::standard().setAll(old.all());
  Prefs::resetAll();
  EXPECT_EQ(Prefs::standard().string("size"), QString("regular"));
  // The bytes are also valid text and valid JSON, yet they must come back as data after the copy.
  EXPECT_EQ(Prefs::standard().data("badges"), QByteArray("[]"));
}
