/*
 * Pins the names and texts of the settings enums and the module catalogue. Raw values are checked
 * in both directions, since stored preferences depend on them, while titles are checked after
 * choosing a language through L10n. The language must be set before a title is asked for, because
 * the text is looked up at the time of the call.
 */
#include "l10n/L10n.h"
#include "model/Choices.h"
#include "settings/ModuleID.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QSet>

TEST(Choices, RawValuesAreCaseNames) {
  EXPECT_EQ(rawValue(NotchBackground::gradient), "gradient");
  // The enumerator carries an underscore because auto is a C++ keyword; the raw name leaves it
  // out.
  EXPECT_EQ(rawValue(Placement::auto_), "auto");
  EXPECT_EQ(rawValue(ExpandMode::click), "click");
  EXPECT_EQ(rawValue(LockContent::activity), "activity");
  EXPECT_EQ(allCases<ToastStyle>(), (QList<ToastStyle>{ToastStyle::island, ToastStyle::compact,
                                                       ToastStyle::card, ToastStyle::banner}));
  EXPECT_EQ(fromRaw<NotchBackground>("glass"), NotchBackground::glass);
  // Lookup is exact, so neither another letter case nor an empty text finds a value.
  EXPECT_FALSE(fromRaw<NotchBackground>("Glass"));
  EXPECT_FALSE(fromRaw<Motion>(""));
  EXPECT_EQ(fromRaw<BadgeShape>("rounded"), BadgeShape::rounded);
}

TEST(Choices, TitlesAreTranslatedExceptGradient) {
  TempHome home;
  L10n::setChoice("en");
  EXPECT_EQ(title(NotchBackground::gradient), "Gradient");
  EXPECT_EQ(title(NotchBackground::glass), "Frosted glass");
  EXPECT_EQ(title(Placement::left), "Left");
  EXPECT_EQ(blurb(ToastStyle::banner), "Wide, with large text.");
  L10n::setChoice("vi");
  EXPECT_EQ(title(NotchBackground::glass), "Kính mờ");
  EXPECT_EQ(title(LockContent::battery), "Pin");
}

TEST(ModuleID, CatalogueAndRawIds) {
  const QList<ModuleID>& all = ModuleID::allCases();
  ASSERT_EQ(all.size(), 16);
  EXPECT_EQ(all.mid(0, 3), (QList<ModuleID>{ModuleID::agents, ModuleID::ci, ModuleID::media}));
  // Together with the size of 16, this pins the last two places, health at index 14 and mirror at
  // index 15.
  EXPECT_EQ(all.mid(14), (QList<ModuleID>{ModuleID::health, ModuleID::mirror}));
  for (ModuleID m : all) EXPECT_EQ(ModuleID::fromRaw(m.rawValue()), m);
  EXPECT_EQ(ModuleID(ModuleID::downloads).id(), "downloads");
  // Ids are neither trimmed nor folded to lower case before the lookup.
  for (const char* bad : {"Agents", " agents", "AGENTS", ""}) EXPECT_FALSE(ModuleID::fromRaw(bad)) << bad;

  int withNeeds = 0;
  for (ModuleID m : all) withNeeds += m.needs().has_value();
  EXPECT_EQ(withNeeds, 4);
  EXPECT_EQ(ModuleID(ModuleID::limits).symbol(), "gauge.with.dots.needle.67percent");
}

// The total and the number of distinct modules must both be 16. A module listed twice in place of
// a forgotten one would still give 16 entries, but only 15 distinct ones.
TEST(ModuleID, GroupsCoverTheCatalogueOnce) {
  TempHome home;
  L10n::setChoice("vi");
  const auto groups = ModuleID::groups();
  ASSERT_EQ(groups.size(), 4);
  EXPECT_EQ(groups[0].title, "Công việc");
  QList<ModuleID> seen;
  for (const auto& g : groups) seen += g.modules;
  EXPECT_EQ(seen.size(), 16);
  EXPECT_EQ(QSet<ModuleID>(seen.begin(), seen.end()).size(), 16);
}

TEST(ModuleID, UntranslatedNamesStayInEveryLanguage) {
  TempHome home;
  L10n::setChoice("en");
  EXPECT_EQ(ModuleID(ModuleID::agents).title(), "AI agent");
  EXPECT_EQ(ModuleID(ModuleID::ci).title(), "Build & CI");
  EXPECT_EQ(ModuleID(ModuleID::mirror).needs(), "Camera");
  EXPECT_EQ(ModuleID(ModuleID::media).title(), "Now Playing");
  EXPECT_EQ(ModuleID(ModuleID::downloads).needs(), "Downloads Folder");
  // The groups are asked for again after the language is set, so their titles follow the current
  // choice.
  EXPECT_EQ(ModuleID::groups()[3].title, "System");
  L10n::setChoice("vi");
  EXPECT_EQ(ModuleID(ModuleID::media).title(), "Đang phát");
  // Reads the same as in English, while the media title changes with the language.
  EXPECT_EQ(ModuleID(ModuleID::agents).title(), "AI agent");
}
