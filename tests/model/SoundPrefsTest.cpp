// Preferences stored by an older version name the old alert sounds: they are read as stored, shown
// and played as their freedesktop counterparts, and stay in the file until the user picks another.
// Alone in its program, so that the settings are first read from the fixture.
#include "l10n/L10n.h"
#include "model/SoundEvent.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"
#include "support/FakeSoundPlayer.h"
#include "support/TempHome.h"
#include "ui/settings/SoundsPane.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

TEST(SoundPrefs, OlderAlertNamesAreReadShownPlayedAndKept) {
  TempHome home;
  const QString file = ".config/quillmaren/com.quillmaren.mac.json";
  home.write(file, fixture("sounds/com.quillmaren.mac.json"));
  Prefs::resetAll();
  AppSettings& s = AppSettings::shared();
  const StringMap stored{{"taskDone", "Glass"},
                         {"ciFailed", "Sosumi"},
                         {"agentAsk", "Submarine"},
                         {"meeting", "complete"},
                         {"callEnd", ""}};
  for (auto it = stored.begin(); it != stored.end(); ++it)
    EXPECT_EQ(s.soundMap().value(it.key(), "absent"), it.value()) << it.key().toStdString();

  SoundsPane pane;
  QHash<QString, QString> shown;
  for (const QVariant& row : pane.rows()) {
    const auto r = row.value<SoundRowView>();
    shown.insert(r.event, r.shown);
  }
  // By the freedesktop sound's readable name in the language shown.
  EXPECT_EQ(shown.value("taskDone"), L("Hoàn tất"));
  EXPECT_EQ(shown.value("ciFailed"), L("Cảnh báo"));
  EXPECT_EQ(shown.value("agentAsk"), L("Báo thức"));
  EXPECT_EQ(shown.value("meeting"), L("Hoàn tất"));

  FakeSoundPlayer player;
  for (SoundEvent e : {SoundEvent::ciFailed, SoundEvent::agentAsk, SoundEvent::meeting, SoundEvent::callEnd})
    Sounds::play(e);
  EXPECT_EQ(player.played,
            (std::vector<FakeSoundPlayer::Played>{
                {true, "dialog-warning", 0.7}, {true, "alarm-clock-elapsed", 0.7}, {true, "complete", 0.7}}));

  // Picking another sound for one event rewrites only that one: the older names stay in the file.
  pane.setSound("taskDone", "bell");
  const QJsonObject map = QJsonDocument::fromJson(home.read(file)).object().value("soundMap").toObject();
  EXPECT_EQ(map.value("taskDone").toString(), "bell");
  EXPECT_EQ(map.value("ciFailed").toString(), "Sosumi");
  EXPECT_EQ(map.value("agentAsk").toString(), "Submarine");
}
