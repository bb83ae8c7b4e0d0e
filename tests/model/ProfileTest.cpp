/*
 * Covers a settings profile from its file bytes to the stored preferences. Profile::encode() and
 * decode() must agree byte for byte and value for value, and decoding refuses a profile whole when
 * a key is missing or has the wrong type. Applying one through AppSettings::setProfile() is
 * lenient instead: unknown names drop out or fall back to a default. The apply tests also check
 * that the result is stored at once and that settings outside the profile keep their values.
 */
#include "platform/Json.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "settings/Profile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Sets every profile field except moduleColors, which stays empty so that the expected bytes also
// cover an empty object.
Profile sample() {
  Profile p;
  p.modules = {"ci", "agents"};
  p.disabled = {"timer"};
  p.expandMode = "click";
  p.hoverDelay = 0.15;
  p.haptics = true;
  p.sounds = true;
  p.systemNotifications = false;
  p.size = "regular";
  p.accent = "custom";
  p.customAccent = "#FF9F0A";
  p.menuBarIcon = true;
  p.doneAfter = 30;
  p.limitWarn = 80;
  p.background = NotchBackground::glow;
  p.gradientA = "#1E1B4B";
  p.gradientB = "#000000";
  p.toastStyle = ToastStyle::banner;
  p.motion = Motion::snappy;
  p.placements = {{"media", "left"}};
  p.soundMap = {{"taskDone", "/x/ding.wav"}, {"agentAsk", ""}};
  p.volume = 0.8;
  return p;
}

QJsonObject sampleJson() {
  return sample().toJson();
}

}  // namespace

TEST(ProfileFile, BytesArePrettyPrintedWithSortedKeys) {
  // The layout is part of the format: a space on both sides of each colon, slashes escaped as \/,
  // and a blank line inside an empty object. Keys are sorted, but array elements keep their order,
  // so "ci" stays before "agents".
  const QByteArray expected =
      "{\n"
      "  \"accent\" : \"custom\",\n"
      "  \"background\" : \"glow\",\n"
      "  \"customAccent\" : \"#FF9F0A\",\n"
      "  \"disabled\" : [\n    \"timer\"\n  ],\n"
      "  \"doneAfter\" : 30,\n"
      "  \"expandMode\" : \"click\",\n"
      "  \"gradientA\" : \"#1E1B4B\",\n"
      "  \"gradientB\" : \"#000000\",\n"
      "  \"haptics\" : true,\n"
      "  \"hoverDelay\" : 0.15,\n"
      "  \"limitWarn\" : 80,\n"
      "  \"menuBarIcon\" : true,\n"
      "  \"moduleColors\" : {\n\n  },\n"
      "  \"modules\" : [\n    \"ci\",\n    \"agents\"\n  ],\n"
      "  \"motion\" : \"snappy\",\n"
      "  \"placements\" : {\n    \"media\" : \"left\"\n  },\n"
      "  \"size\" : \"regular\",\n"
      "  \"soundMap\" : {\n    \"agentAsk\" : \"\",\n    \"taskDone\" : \"\\/x\\/ding.wav\"\n  },\n"
      "  \"sounds\" : true,\n"
      "  \"systemNotifications\" : false,\n"
      "  \"toastStyle\" : \"banner\",\n"
      "  \"volume\" : 0.8\n"
      "}";
  EXPECT_EQ(sample().encode(), expected);
  EXPECT_EQ(Profile::decode(expected), std::optional(sample()));
}

TEST(ProfileFile, PathsOutsideTheBasicPlaneRoundTrip) {
  Profile p = sample();
  // U+1F3B5 takes two UTF-16 units, and the e followed by U+0301 must not be merged into one
  // character, because the path would then name a different file on disk.
  p.soundMap = {{"taskDone", QStringLiteral("/home/u/\U0001F3B5 ding.wav")},
                {"agentAsk", QStringLiteral("/home/u/cafe\u0301/\U0001F600.aiff")}};
  const QByteArray bytes = p.encode();
  // A lossy text conversion typically leaves question marks, and neither path contains one of its
  // own.
  EXPECT_FALSE(bytes.contains('?'));
  EXPECT_EQ(Profile::decode(bytes), std::optional(p));
}

TEST(ProfileFile, WriterNumbersAndKeyOrder) {
  // Small values switch to an exponent below 0.0001, written with at least two digits, as in
  // 1e-05. 1e16 fits a 64-bit integer and is spelled out, while 1e20 does not and takes the
  // exponent form. A third gets the fewest digits that read back as the same double.
  const std::pair<double, const char*> numbers[] = {{0.15, "0.15"},
                                                    {30, "30"},
                                                    {-0.2, "-0.2"},
                                                    {1e-4, "0.0001"},
                                                    {1e-5, "1e-05"},
                                                    {1.5e-7, "1.5e-07"},
                                                    {123456.789, "123456.789"},
                                                    {1e16, "10000000000000000"},
                                                    {1e20, "1e+20"},
                                                    {2.5e100, "2.5e+100"},
                                                    {1.0 / 3, "0.3333333333333333"}};
  for (const auto& [value, text] : numbers)
    EXPECT_EQ(writeJsonSortedPretty(QJsonArray{value}), QByteArray("[\n  ") + text + "\n]") << text;
  // Whole numbers read as such keep every digit, past what a double holds.
  for (const char* text : {"9007199254740993", "-9223372036854775808", "299999999999999999"}) {
    // The first number is 2^53 + 1; passing through a double would turn it into 9007199254740992.
    // The second is the lowest 64-bit integer.
    const auto read = parseJsonArray(QByteArray("[") + text + "]");
    ASSERT_TRUE(read);
    EXPECT_EQ(writeJsonSortedPretty(*read), QByteArray("[\n  ") + text + "\n]");
  }
  // Keys sort by letter before case, and digit runs by value, so a9 comes before a10 and b before
  // B2. Plain byte order would give A, B2, a, a10, a9, b.
  const QJsonObject keys{{"b", 1}, {"B2", 1}, {"a10", 1}, {"a9", 1}, {"A", 1}, {"a", 1}};
  EXPECT_EQ(writeJsonSortedPretty(keys),
            "{\n  \"A\" : 1,\n  \"a\" : 1,\n  \"a9\" : 1,\n  \"a10\" : 1,\n  \"b\" : 1,\n  \"B2\" : 1\n}");
}

TEST(ProfileFile, RefusedWholeOnAnyMissingKeyWrongTypeOrUnknownEnumeration) {
  const QJsonObject good = sampleJson();
  // Fails when a key is added to or dropped from the profile. Since each key is required, such a
  // change also decides whether profiles saved earlier still load.
  ASSERT_EQ(good.size(), 22);
  for (const QString& key : good.keys()) {
    QJsonObject o = good;
    o.remove(key);
    EXPECT_FALSE(Profile::fromJson(o)) << "missing " << key.toStdString();
    // Puts the removed key back with a null value, so null is tested apart from absence.
    o.insert(key, QJsonValue::Null);
    EXPECT_FALSE(Profile::fromJson(o)) << "null " << key.toStdString();
  }
  // One wrong element refuses the whole profile: ["ci", 2] is not cut down to ["ci"]. Numbers and
  // booleans are not converted either, so 1 does not pass for true.
  const std::pair<const char*, QJsonValue> bad[] = {{"background", "neon"},
                                                    {"toastStyle", "Island"},
                                                    {"motion", 1},
                                                    {"volume", "0.8"},
                                                    {"haptics", 1},
                                                    {"modules", QJsonArray{"ci", 2}},
                                                    {"soundMap", QJsonObject{{"taskDone", 1}}},
                                                    {"placements", QJsonArray{}},
                                                    {"expandMode", true}};
  for (const auto& [key, value] : bad) {
    QJsonObject o = good;
    o.insert(key, value);
    EXPECT_FALSE(Profile::fromJson(o)) << key;
  }
  EXPECT_FALSE(Profile::decode("not json"));
  // Valid JSON, but the top level has to be an object.
  EXPECT_FALSE(Profile::decode("[]"));

  QJsonObject lenient = good;
  lenient.insert("expandMode", "Click");  // plain text: taken, and read as hover when applied
  lenient.insert("size", "huge");
  lenient.insert("extra", 1);  // other keys are ignored
  EXPECT_TRUE(Profile::fromJson(lenient));
}

class ProfileApply : public ::testing::Test {
 protected:
  // Declared before s_ so that the temporary home is in place when makeDetached() runs and is
  // still there when the settings are destroyed.
  TempHome home_;
  std::unique_ptr<AppSettings> s_ = AppSettings::makeDetached();
};

TEST_F(ProfileApply, AssignsEveryPreferenceAsTheStoreReadsIt) {
  Profile p = sample();
  p.modules = {"ci", "agents", "bogus", "ci"};
  p.disabled = {"bogus", "media"};
  // Differs from a known name only by its capital. Names are matched exactly, so this one reads as
  // hover, and "Regular" below reads as compact.
  p.expandMode = "Click";
  p.size = "Regular";
  p.volume = 3;
  s_->setProfile(p);

  // A repeated id stays repeated, unknown ones drop out, the rest follow in catalogue order.
  ModuleList order{ModuleID::ci, ModuleID::agents, ModuleID::ci};
  // Built from the catalogue, so the expected order stays right when modules are added.
  for (ModuleID m : ModuleID::allCases())
    if (!order.contains(m)) order.append(m);
  EXPECT_EQ(s_->modules(), order);
  EXPECT_EQ(s_->disabled(), ModuleSet{ModuleID::media});
  EXPECT_EQ(s_->expandMode(), ExpandMode::hover);
  EXPECT_EQ(s_->size(), NotchSize::compact);
  EXPECT_EQ(s_->volume(), 3.0);           // not clamped
  EXPECT_EQ(s_->soundMap(), p.soundMap);  // another machine's paths stay as they are
  EXPECT_EQ(s_->background(), NotchBackground::glow);
  EXPECT_EQ(s_->toastStyle(), ToastStyle::banner);
  EXPECT_EQ(s_->motion(), Motion::snappy);
  EXPECT_EQ(s_->accent(), "custom");
  EXPECT_EQ(s_->placements(), p.placements);
  EXPECT_EQ(s_->hoverDelay(), 0.15);

  // Saved at once: a store read afresh sees the same.
  const auto again = AppSettings::makeDetached();
  // Compared with what s_ now reports, not with p, because applying has already dropped the
  // unknown names.
  EXPECT_EQ(again->profile(), s_->profile());
  EXPECT_EQ(Prefs::standard().number("volume"), std::optional(3.0));
}

TEST_F(ProfileApply, ReadingAndAssigningBackChangesNothingAndLeavesTheRestAlone) {
  s_->setProfile(sample());
  // This and the next three settings are not part of a profile, so applying one must leave them as
  // set here.
  s_->setOnboardingDone(true);
  s_->setSystemLoad(false);
  s_->setLockScreen(false);
  s_->setSeenTools({"cargo"});
  const QVariantMap stored = Prefs::standard().all();

  // Compares the whole stored map, so a key added, lost or rewritten with another value by the
  // round trip shows up.
  s_->setProfile(s_->profile());
  EXPECT_EQ(Prefs::standard().all(), stored);
  Profile other = sample();
  other.volume = 0.1;
  s_->setProfile(other);
  EXPECT_TRUE(s_->onboardingDone());
  EXPECT_FALSE(s_->systemLoad());
  EXPECT_FALSE(s_->lockScreen());
  EXPECT_EQ(s_->seenTools(), QStringList{"cargo"});
}
