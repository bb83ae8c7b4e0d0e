/*
 * Pins the built-in themes, their order and the accent choices. Several checks pick entries by
 * position, so a reordered list breaks them as well. Titles are made for the language chosen at
 * the time of the call, which is why the lists are fetched anew after a switch.
 */
#include "l10n/L10n.h"
#include "model/Theme.h"
#include "settings/AppSettings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(Theme, BuiltInThemes) {
  const QList<Theme> themes = Theme::all();
  ASSERT_EQ(themes.size(), 6);
  QStringList ids;
  for (const Theme& t : themes) ids.append(t.id);
  EXPECT_EQ(ids, (QStringList{"classic", "neon", "glass", "minimal", "sunset", "ocean"}));
  const Theme& sunset = themes[4];
  EXPECT_EQ(sunset.background, NotchBackground::gradient);
  EXPECT_EQ(sunset.gradient, std::make_pair(QString("#FF5F6D"), QString("#5B247A")));
  EXPECT_EQ(sunset.accent, "custom");
  EXPECT_EQ(sunset.customAccent, "#FFC371");
  EXPECT_EQ(sunset.toast, ToastStyle::card);
}

TEST(Theme, TitlesFollowTheLanguageExceptNeon) {
  TempHome home;
  L10n::setChoice("en");
  EXPECT_EQ(Theme::all()[0].title, "Classic");
  EXPECT_EQ(Theme::all()[1].title, "Neon");
  EXPECT_EQ(AppSettings::accents().last().title, "Custom…");
  L10n::setChoice("vi");
  EXPECT_EQ(Theme::all()[0].title, "Cổ điển");
  EXPECT_EQ(AppSettings::accents().last().title, QString::fromUtf8("Tự chọn\u2026"));
}

TEST(Theme, AccentChoices) {
  const QList<Accent> accents = AppSettings::accents();
  QStringList names;
  for (const Accent& a : accents) names.append(a.name);
  EXPECT_EQ(names, (QStringList{"auto", "blue", "green", "orange", "pink", "purple", "white", "custom"}));
  // The first and last choices, auto and custom, carry no color of their own; white at index 6
  // does.
  EXPECT_FALSE(accents.first().color);
  EXPECT_FALSE(accents.last().color);
  EXPECT_EQ(accents[6].color, QColor(Qt::white));
}
