/*
 * Checks how AppSettings reads stored preferences, falls back to defaults, notifies listeners and
 * writes values back. Tests seed Prefs through start(), which resets the preference objects and
 * then builds a detached AppSettings, so its values come from storage. Setters are then called,
 * and the outcome is looked at in the object itself, in the raw keys held by Prefs, and in the
 * tracking events caught by the fixture's listener. A test that needs another clean store declares
 * a further TempHome before it calls start() again.
 */
#include "analytics/Track.h"
#include "model/SoundPack.h"
#include "model/SoundPackFile.h"
#include "notch/cards/Icons.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
struct Event {
  QString name;
  QVariantMap params;
};

class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Track::setListener([this](const QString& n, const QVariantMap& p) { events.append({n, p}); });
  }
  // The listener set in SetUp captures this, so it has to be dropped before the fixture goes away;
  // an event reported later would append to a destroyed list.
  void TearDown() override { Track::setListener({}); }

  Prefs& prefs() { return Prefs::standard(); }
  // Stores values as if an earlier run (or something else) had written them, then starts afresh.
  std::unique_ptr<AppSettings> start(const QVariantMap& stored = {}) {
    for (auto it = stored.begin(); it != stored.end(); ++it) prefs().set(it.key(), it.value());
    // The reset comes after the writes and before the object is built, so the values count as
    // stored data. Prefs is fetched again through prefs() at each use, so no test keeps a
    // reference across this call.
    Prefs::resetAll();
    return AppSettings::makeDetached();
  }
  bool prefsFileExists() { return QFileInfo::exists(Paths::prefsFile(Prefs::kAppDomain)); }

  TempHome home;
  QList<Event> events;
};

// Builds the order AppSettings is expected to produce: the given modules first, repeats included,
// then the missing ones in catalogue order. A head of {ci, ci} therefore gives 17 entries, 2 plus
// the 15 other modules of the 16 in the catalogue.
ModuleList withRest(const ModuleList& head) {
  ModuleList out = head;
  for (ModuleID m : ModuleID::allCases())
    if (!head.contains(m)) out.append(m);
  return out;
}
}  // namespace

// Pins the defaults in one place. Changing a default changes behaviour for users who never stored
// that key, so an edit here should be deliberate.
TEST_F(AppSettingsTest, EmptyPreferencesGiveDefaultsAndWriteNothing) {
  auto s = start();
  EXPECT_EQ(s->modules(), ModuleID::allCases());
  EXPECT_EQ(s->disabled(), ModuleSet{ModuleID::timer});
  // The 16 catalogue modules less timer, the one module that starts switched off.
  EXPECT_EQ(s->activeModules().size(), 15);
  EXPECT_FALSE(s->activeModules().contains(ModuleID::timer));
  EXPECT_EQ(s->expandMode(), ExpandMode::hover);
  EXPECT_EQ(s->hoverDelay(), 0.15);
  EXPECT_TRUE(s->haptics() && s->systemLoad() && s->sounds() && s->systemNotifications());
  EXPECT_EQ(s->size(), NotchSize::compact);
  EXPECT_EQ(s->iconSize(), 16);
  EXPECT_EQ(s->accent(), "auto");
  EXPECT_TRUE(s->menuBarIcon());
  EXPECT_FALSE(s->onboardingDone());
  EXPECT_EQ(s->doneAfter(), 30);
  EXPECT_EQ(s->limitWarn(), 80);
  EXPECT_EQ(s->customAccent(), "#FF9F0A");
  EXPECT_EQ(s->background(), NotchBackground::black);
  EXPECT_EQ(s->gradientA(), "#1E1B4B");
  EXPECT_EQ(s->gradientB(), "#000000");
  EXPECT_EQ(s->toastStyle(), ToastStyle::island);
  EXPECT_EQ(s->motion(), Motion::bouncy);
  EXPECT_TRUE(s->moduleColors().isEmpty() && s->placements().isEmpty());
  // The default map is compared with the first pack itself, so reordering the packs changes the
  // default sounds as well.
  EXPECT_EQ(s->soundMap(), SoundPack::all().first().rawMap());
  EXPECT_EQ(s->volume(), 0.8);
  EXPECT_TRUE(s->lockScreen());
  EXPECT_EQ(s->lockShows(), LockContentSet{LockContent::lock});
  EXPECT_TRUE(s->badges().isEmpty() && s->lockBadges().isEmpty() && s->toolIcons().isEmpty());
  EXPECT_FALSE(s->lockOwnBadges() || s->lockIconRight() || s->lockBatteryLeft());
  EXPECT_TRUE(s->lockAuth());
  EXPECT_TRUE(s->seenTools().isEmpty());
  // Reading defaults must not store them; once written, a default could no longer be told apart
  // from a value somebody chose.
  EXPECT_FALSE(prefsFileExists());
  EXPECT_TRUE(events.isEmpty());
}

// A stored order is cleaned by dropping unknown ids and appending missing modules; repeats are
// kept. The stored order also decides the default for disabled: with at least one known id and no
// disabledModules key nothing is off, whereas an unusable order falls back to the catalogue with
// timer off.
TEST_F(AppSettingsTest, ModuleOrderIsNormalised) {
  struct Case {
    const char* what;
    QVariantMap stored;
    ModuleList modules;
    ModuleSet disabled;
  };
  // In the case with a number among texts the wrongly typed element rejects the whole list, so
  // even the valid "ci" is lost. An unknown text such as "bogus" costs only itself.
  const Case cases[] = {
      {"known ids first",
       {{"modules", QStringList{"ci", "agents", "bogus"}}},
       withRest({ModuleID::ci, ModuleID::agents}),
       {}},
      {"only unknown ids", {{"modules", QStringList{"bogus"}}}, ModuleID::allCases(), {ModuleID::timer}},
      {"not an array", {{"modules", 4.0}}, ModuleID::allCases(), {ModuleID::timer}},
      {"a number among texts",
       {{"modules", QVariantList{"ci", 3.0}}},
       ModuleID::allCases(),
       {ModuleID::timer}},
      {"stored disabled wins",
       {{"modules", QStringList{"bogus"}}, {"disabledModules", QStringList{"media", "nope"}}},
       ModuleID::allCases(),
       {ModuleID::media}},
      {"repeats stay", {{"modules", QStringList{"ci", "ci"}}}, withRest({ModuleID::ci, ModuleID::ci}), {}},
  };
  for (const Case& c : cases) {
    // Each case needs its own store. Otherwise the disabledModules key written by the "stored
    // disabled wins" case would still be there for "repeats stay", which expects nothing to be
    // disabled.
    TempHome fresh;
    auto s = start(c.stored);
    EXPECT_EQ(s->modules(), c.modules) << c.what;
    EXPECT_EQ(s->disabled(), c.disabled) << c.what;
  }
  TempHome fresh;
  auto s = start({{"modules", QStringList{"ci", "ci"}}});
  // Filtering out disabled modules does not remove repeats either, so callers of activeModules()
  // can meet the same module twice.
  EXPECT_EQ(s->activeModules().mid(0, 2), (ModuleList{ModuleID::ci, ModuleID::ci}));
}

// Raw names match by exact case, so "Click" and "Regular" fall back to the defaults while "banner"
// is accepted. A value of the wrong type falls back too: the text "yes" does not count as a
// boolean, and haptics stays at its default of true.
TEST_F(AppSettingsTest, UnrecognisedOrWronglyTypedValuesFallBack) {
  auto s = start({{"expandMode", "Click"},
                  {"size", "Regular"},
                  {"motion", "wobbly"},
                  {"background", 3.0},
                  {"toastStyle", "banner"},
                  {"placements", QVariantMap{{"media", "left"}, {"ci", 2.0}}},
                  {"moduleColors", QVariantMap{{"media", "#FF0000"}}},
                  {"lockShows", QStringList{"battery", "unknown"}},
                  {"haptics", "yes"},
                  {"hoverDelay", 0.4}});
  EXPECT_EQ(s->expandMode(), ExpandMode::hover);
  EXPECT_EQ(s->size(), NotchSize::compact);
  EXPECT_EQ(s->motion(), Motion::bouncy);
  EXPECT_EQ(s->background(), NotchBackground::black);
  EXPECT_EQ(s->toastStyle(), ToastStyle::banner);
  // One number among the placements discards the whole map, including the valid entry for media.
  EXPECT_TRUE(s->placements().isEmpty());
  EXPECT_EQ(s->color(ModuleID::media), QColor(255, 0, 0));
  EXPECT_FALSE(s->color(ModuleID::ci));
  // Lists of names are filtered instead: "unknown" is dropped and battery stays, without going
  // back to the default of lock.
  EXPECT_EQ(s->lockShows(), LockContentSet{LockContent::battery});
  EXPECT_TRUE(s->haptics());
  EXPECT_EQ(s->hoverDelay(), 0.4);

  TempHome fresh;
  // A stored empty list is a real choice and must stay empty; only a missing or unusable value
  // brings back the default of lock.
  EXPECT_TRUE(start({{"lockShows", QStringList{}}})->lockShows().isEmpty());
}

// Setters neither compare nor clamp, so each call stores its value and signals. The second half
// sets a range of properties, then loads a second object from storage and compares the two.
TEST_F(AppSettingsTest, EveryAssignmentNotifiesAndIsStored) {
  auto s = start();
  int haptics = 0;
  QObject::connect(s.get(), &AppSettings::hapticsChanged, [&] { ++haptics; });
  s->setHaptics(true);
  s->setHaptics(true);  // equal value: still notified and written
  EXPECT_EQ(haptics, 2);
  EXPECT_EQ(prefs().boolean("haptics"), true);

  Badge badge;
  badge.text = "OK";
  s->setModules({ModuleID::mirror, ModuleID::ci});
  s->setExpandMode(ExpandMode::click);
  s->setHoverDelay(0.5);
  s->setSize(NotchSize::regular);
  s->setDoneAfter(12);
  s->setBackground(NotchBackground::glow);
  s->setToastStyle(ToastStyle::card);
  s->setMotion(Motion::reduced);
  s->setPlacements({{"media", "right"}});
  s->setSoundMap({{"taskDone", "Hero"}});
  s->setVolume(1.5);  // not clamped
  s->setLockShows({LockContent::badge, LockContent::battery});
  s->setBadges({badge});
  s->setLockBadges({badge, Badge()});
  s->setToolIcons({{"cargo", badge}});
  s->setSeenTools({"cargo", "npm"});
  s->setLockAuth(false);

  // Without this reset the new object might be served from memory, and the test would not show
  // that the values reached storage.
  Prefs::resetAll();
  auto again = AppSettings::makeDetached();
  // Only two modules were assigned; loading fills in the other 14 behind them.
  EXPECT_EQ(again->modules(), withRest({ModuleID::mirror, ModuleID::ci}));
  EXPECT_EQ(again->expandMode(), ExpandMode::click);
  EXPECT_EQ(again->hoverDelay(), 0.5);
  // No icon size was set: it follows the notch size, 16 for compact and 20 for regular.
  EXPECT_EQ(again->iconSize(), 20);
  EXPECT_EQ(again->doneAfter(), 12);
  EXPECT_EQ(again->background(), NotchBackground::glow);
  EXPECT_EQ(again->toastStyle(), ToastStyle::card);
  EXPECT_EQ(again->motion(), Motion::reduced);
  EXPECT_EQ(again->placement(ModuleID::media), Placement::right);
  EXPECT_EQ(again->soundMap(), (StringMap{{"taskDone", "Hero"}}));
  EXPECT_EQ(again->volume(), 1.5);
  EXPECT_EQ(again->lockShows(), (LockContentSet{LockContent::badge, LockContent::battery}));
  EXPECT_EQ(again->badges(), s->badges());
  EXPECT_EQ(again->lockBadges(), s->lockBadges());
  EXPECT_EQ(again->toolIcons(), s->toolIcons());
  EXPECT_EQ(again->seenTools(), (QStringList{"cargo", "npm"}));
  EXPECT_FALSE(again->lockAuth());
  // Enum values are stored under their case names, so renaming a case would make existing
  // preferences unreadable.
  EXPECT_EQ(prefs().stringArray("lockShows"), (QStringList{"badge", "battery"}));
  EXPECT_EQ(prefs().string("expandMode"), "click");
}

// An event is sent for each module whose state really changes, with "on" telling the new state,
// while the list of disabled modules is written on every assignment.
TEST_F(AppSettingsTest, SwitchingModulesReportsEachChange) {
  auto s = start();
  s->set(ModuleID::timer, true);
  // Enabling the last disabled module stores an empty list and does not remove the key. Without
  // the key, the next start would apply the default and switch timer off again.
  EXPECT_EQ(prefs().stringArray("disabledModules"), QStringList{});
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].name, "module_toggle");
  EXPECT_EQ(events[0].params, (QVariantMap{{"module", "timer"}, {"on", 1}}));
  // Checked on its own because QVariant can compare equal across numeric types, so the comparison
  // of the maps alone might let a boolean through.
  EXPECT_EQ(events[0].params.value("on").typeId(), QMetaType::Int);

  events.clear();
  // Removing the key first makes the write visible: an assignment that skipped equal values would
  // leave it absent.
  prefs().remove("disabledModules");
  s->set(ModuleID::timer, true);  // nothing changes: written again, no event
  EXPECT_EQ(prefs().stringArray("disabledModules"), QStringList{});
  EXPECT_TRUE(events.isEmpty());

  s->setDisabled({ModuleID::media, ModuleID::timer});
  // Drops the events caused by the setup assignment, so that only the next change is counted.
  events.clear();
  // Going from {media, timer} to {ci, media} turns ci off and timer on. Media is in both sets and
  // is not reported.
  s->setDisabled({ModuleID::ci, ModuleID::media});
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0].params, (QVariantMap{{"module", "ci"}, {"on", 0}}));
  EXPECT_EQ(events[1].params, (QVariantMap{{"module", "timer"}, {"on", 1}}));
  EXPECT_FALSE(s->on(ModuleID::ci));
  EXPECT_TRUE(s->on(ModuleID::timer));
}

TEST_F(AppSettingsTest, PlacementAndAccentColour) {
  // Unlike a value of the wrong type, an unknown text affects only its own entry: "up" makes
  // agents automatic while ci keeps left. Module keys are case-sensitive, so "MEDIA" does not
  // reach media.
  auto s = start({{"placements", QVariantMap{{"MEDIA", "left"}, {"ci", "left"}, {"agents", "up"}}}});
  EXPECT_EQ(s->placement(ModuleID::media), Placement::auto_);
  EXPECT_EQ(s->placement(ModuleID::ci), Placement::left);
  EXPECT_EQ(s->placement(ModuleID::agents), Placement::auto_);

  struct Case {
    const char* accent;
    const char* custom;
    std::optional<QColor> colour;
  };
  // The custom colour counts only while the accent is exactly "custom". "auto", an unknown name
  // and an unparsable custom colour give no colour, and callers must handle that.
  const Case cases[] = {
      {"custom", "nonsense", std::nullopt}, {"custom", "#00F5D4", QColor(0x00, 0xF5, 0xD4)},
      {"auto", "#00F5D4", std::nullopt},    {"white", "#00F5D4", QColor(Qt::white)},
      {"Custom", "#00F5D4", std::nullopt},  {"teal", "#00F5D4", std::nullopt},
  };
  for (const Case& c : cases) {
    s->setAccent(c.accent);
    s->setCustomAccent(c.custom);
    EXPECT_EQ(s->accentColor(), c.colour) << c.accent << " " << c.custom;
  }
}

// The tint cache is shared through static functions, so it has to be emptied whenever the accent
// may have changed.
TEST_F(AppSettingsTest, AccentChangesEmptyTheTintCache) {
  auto s = start();
  Icons::followAccent(*s);
  Icons::tints().insert("item", Qt::red);
  // "auto" is already the current accent. The cache is emptied all the same, since setters signal
  // for equal values too.
  s->setAccent("auto");
  EXPECT_TRUE(Icons::tints().isEmpty());
  Icons::tints().insert("item", Qt::red);
  s->setCustomAccent("#FFFFFF");
  EXPECT_TRUE(Icons::tints().isEmpty());
  Icons::tints().insert("item", Qt::red);
  // A gradient colour does not affect tints, so the cached entry has to survive.
  s->setGradientA("#FFFFFF");
  EXPECT_FALSE(Icons::tints().isEmpty());
  // The cache outlives this test, so the entry is removed by hand.
  Icons::clearTints();
}

// A theme sets several properties at once and a pack replaces the sound map. Both are written
// through to the preferences.
TEST_F(AppSettingsTest, ApplyingThemesAndPacks) {
  auto s = start();
  int accent = 0;
  QObject::connect(s.get(), &AppSettings::accentChanged, [&] { ++accent; });
  const Theme sunset = Theme::all()[4];
  s->apply(sunset);
  // The theme changes both accent and customAccent, yet listeners hear accentChanged just once.
  EXPECT_EQ(accent, 1);
  EXPECT_EQ(prefs().string("background"), "gradient");
  EXPECT_EQ(prefs().string("gradientA"), "#FF5F6D");
  EXPECT_EQ(prefs().string("gradientB"), "#5B247A");
  EXPECT_EQ(prefs().string("accent"), "custom");
  EXPECT_EQ(prefs().string("customAccent"), "#FFC371");
  EXPECT_EQ(prefs().string("toastStyle"), "card");
  // Bouncy is also the default; the theme stores it anyway, so the key exists afterwards.
  EXPECT_EQ(prefs().string("motion"), "bouncy");

  s->applyPack("No such pack");
  // An unknown pack name leaves the map alone and must not write the default map either.
  EXPECT_FALSE(prefs().contains("soundMap"));
  s->setSoundMap({{"taskDone", "/x.wav"}, {"bogus", "Tink"}});
  s->applyPack("Retro");
  // The pack replaces the map as a whole: the custom path and the unknown "bogus" key are both
  // gone.
  EXPECT_EQ(s->soundMap(), SoundPack::all()[3].rawMap());
  EXPECT_EQ(prefs().stringDictionary("soundMap")->value("taskDone"), "Morse");
}

// At start, a mapped file outside the sound folder is copied in if it is a regular file of at most
// 8000000 bytes. One byte more and the entry keeps its old path, as do files already inside, plain
// sound names, pipes, folders and missing files.
TEST_F(AppSettingsTest, OutsideSoundFilesAreCopiedInAtStart) {
  const QString limit = home.write("Music/limit.wav", QByteArray(8000000, 'x'));
  const QString over = home.write("Music/over.wav", QByteArray(8000001, 'y'));
  const QString inside = home.write(".local/share/Quillmaren/Sounds/own.wav", "own");
  const QString fifo = home.path() + "/pipe.wav";
  // Opening a pipe that has no writer blocks, so code that opened it without checking the file
  // type would hang at start.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir().mkpath(home.path() + "/folder.wav");
  const StringMap stored{{"taskDone", limit},        {"agentAsk", over},
                         {"ciPassed", inside},       {"ciFailed", "Glass"},
                         {"meeting", fifo},          {"netUp", home.path() + "/folder.wav"},
                         {"netDown", "/missing.wav"}};
  QVariantMap asVariant;
  for (auto it = stored.begin(); it != stored.end(); ++it) asVariant.insert(it.key(), it.value());
  auto s = start({{"soundMap", asVariant}});

  StringMap expected = stored;
  // Only this entry changes; the copy keeps the file name of its source.
  expected["taskDone"] = SoundPackFile::folder() + "/limit.wav";
  EXPECT_EQ(s->soundMap(), expected);
  EXPECT_EQ(QFileInfo(expected["taskDone"]).size(), 8000000);
  // Held in memory only: the stored map keeps its paths until the next assignment.
  EXPECT_EQ(prefs().stringDictionary("soundMap")->value("taskDone"), limit);
}

// Older single-badge keys become a one-element badge list when no badges key exists. The result
// lives in memory until badges are assigned.
TEST_F(AppSettingsTest, LegacyBadgeIsMigratedButNotWritten) {
  auto s = start({{"badgeOn", true}});
  ASSERT_EQ(s->badges().size(), 1);
  const Badge b = s->badges().first();
  EXPECT_EQ(b.symbol, "star.fill");
  EXPECT_EQ(b.shape, BadgeShape::circle);
  EXPECT_FALSE(b.border || b.right || b.image || b.text || b.sprite);
  EXPECT_FALSE(prefs().contains("badges"));
  EXPECT_NE(AppSettings::makeDetached()->badges().first().id, b.id);  // a new id every start

  TempHome fresh;
  s = start({{"badgeOn", true},
             {"badgeSymbol", ""},
             {"badgeImage", "/p.png"},
             {"badgeShape", "rounded"},
             {"badgeBorder", true},
             {"badgeRight", true}});
  ASSERT_EQ(s->badges().size(), 1);
  // An empty symbol that was stored is kept; the star is used only when the key is missing.
  EXPECT_EQ(s->badges()[0].symbol, "");
  EXPECT_EQ(s->badges()[0].image, "/p.png");
  EXPECT_EQ(s->badges()[0].shape, BadgeShape::rounded);
  EXPECT_TRUE(s->badges()[0].border && s->badges()[0].right);

  TempHome third;
  s = start({{"badgeOn", true}, {"badges", QByteArray("not json")}});
  // The badges key wins by being present. Even unreadable content stops the migration, so the old
  // badge does not reappear.
  EXPECT_TRUE(s->badges().isEmpty());
}

// A value that cannot be decoded reads as its default, and the original is saved under
// "<key>.unreadable" when the key is first assigned. Without that copy, the assignment would
// destroy data that might still be recovered.
TEST_F(AppSettingsTest, UnreadableStoredValuesAreKeptAside) {
  // Well-formed JSON, but not accepted as a list of badges.
  const QByteArray broken = R"([{"id":"4F3C2A10-0000-4000-8000-00000000ABCD","symbol":"a"}])";
  auto s = start(
      {{"badges", broken}, {"toolIcons", QByteArray("{\"cargo\":1}")}, {"modules", QVariantList{"ci", 3.0}}});
  EXPECT_TRUE(s->badges().isEmpty());
  EXPECT_TRUE(s->toolIcons().isEmpty());
  EXPECT_EQ(prefs().data("badges"), broken);  // nothing touched at start

  s->setBadges({Badge()});
  s->setToolIcons({});
  s->setModules(ModuleID::allCases());
  EXPECT_EQ(prefs().data("badges.unreadable"), broken);
  EXPECT_EQ(prefs().data("toolIcons.unreadable"), QByteArray("{\"cargo\":1}"));
  // The side copy holds the raw array, number included, and not the cleaned order the object was
  // using.
  EXPECT_EQ(prefs().array("modules.unreadable"), (QVariantList{"ci", 3.0}));
  ASSERT_TRUE(decodeBadges(*prefs().data("badges")));

  // Kept once: later assignments leave the side copy alone.
  s->setBadges({});
  EXPECT_EQ(prefs().data("badges.unreadable"), broken);

  QFile log(Paths::logFolder() + "/settings.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_TRUE(text.contains("badges")) << text.constData();
  // The log has to name the side key, so that somebody looking for lost settings can find the
  // value.
  EXPECT_TRUE(text.contains("badges.unreadable")) << text.constData();
}

TEST_F(AppSettingsTest, SharedInstanceIsOne) {
  // Compared by address. The other tests use detached objects, so that each can load its own
  // stored values.
  EXPECT_EQ(&AppSettings::shared(), &AppSettings::shared());
}
