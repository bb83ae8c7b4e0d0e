/*
 * Checks the fixed list of sound events and the built-in packs that give each event a sound name,
 * where an empty string stands for silence. Raw names are the keys of rawMap() and the input of
 * fromRaw(), so they must match exactly. Titles and pack names follow the language chosen, so the
 * tests choose one before they compare texts.
 */
#include "l10n/L10n.h"
#include "model/SoundEvent.h"
#include "model/SoundPack.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(SoundEvent, RawValuesAreExactCaseNames) {
  TempHome home;
  L10n::setChoice("vi");
  ASSERT_EQ(SoundEvent::allCases().size(), 22);
  EXPECT_EQ(SoundEvent::allCases().first(), SoundEvent::taskDone);
  EXPECT_EQ(SoundEvent::allCases().last(), SoundEvent::close);
  for (SoundEvent e : SoundEvent::allCases()) EXPECT_EQ(SoundEvent::fromRaw(e.rawValue()), e);
  // Raw names are case-sensitive, and an empty name is no event either.
  EXPECT_FALSE(SoundEvent::fromRaw("TaskDone"));
  EXPECT_FALSE(SoundEvent::fromRaw(""));
  EXPECT_EQ(SoundEvent(SoundEvent::deviceOn).symbol(), SoundEvent(SoundEvent::deviceOff).symbol());
  EXPECT_EQ(SoundEvent(SoundEvent::open).symbol(), "chevron.down.circle");
  EXPECT_EQ(SoundEvent(SoundEvent::authFail).title(), "Mở khoá sai");
}

TEST(SoundPack, FivePacksMapEveryEvent) {
  TempHome home;
  L10n::setChoice("vi");
  const QList<SoundPack> packs = SoundPack::all();
  ASSERT_EQ(packs.size(), 5);
  for (const SoundPack& p : packs) EXPECT_EQ(p.map.size(), 22) << p.name.toStdString();
  const SoundPack& def = packs.first();
  EXPECT_EQ(def.name, "Mặc định");
  EXPECT_EQ(def.map.value(SoundEvent::taskDone), "Glass");
  EXPECT_EQ(def.map.value(SoundEvent::unplugged), "");
  EXPECT_EQ(packs[2].map.value(SoundEvent::close), "Tink");
  EXPECT_EQ(packs[3].map.value(SoundEvent::lowBattery), "Sosumi");
  for (const QString& v : packs[4].map) EXPECT_EQ(v, "");
  const QMap<QString, QString> raw = def.rawMap();
  // Still 22 once the keys are text, so no two events share a raw name.
  EXPECT_EQ(raw.size(), 22);
  EXPECT_EQ(raw.value("agentAsk"), "Ping");
}

TEST(SoundPack, NamesFollowTheLanguageButRetroStays) {
  TempHome home;
  L10n::setChoice("en");
  const QList<SoundPack> packs = SoundPack::all();
  EXPECT_EQ(packs[0].name, "Default");
  EXPECT_EQ(packs[3].name, "Retro");
  EXPECT_EQ(SoundEvent(SoundEvent::taskDone).title(), "AI / task done");
  // all() is called again because packs keeps the names made while English was chosen.
  L10n::setChoice("vi");
  EXPECT_EQ(SoundPack::all()[0].name, "Mặc định");
}
