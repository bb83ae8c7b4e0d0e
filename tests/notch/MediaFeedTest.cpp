// What plays reaches the island's card through the store feed, and the card's buttons reach the
// player.
#include "analytics/Track.h"
#include "notch/NotchView.h"
#include "notch/StoreFeed.h"
#include "settings/AppSettings.h"
#include "store/AudioStore.h"
#include "store/MediaStore.h"
#include "store/Model.h"
#include "support/FakeMedia.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(MediaFeed, NowPlayingCardShowsTheTitleAndItsButtonsCommandThePlayer) {
  TempHome home;
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(ModuleID::allCases());
  Model model;
  FakeMediaSessions sessions;
  FakeAudioSystem audio;
  MediaStore media(&sessions, &audio, AppSettings::shared());
  StoreFeed feed(model);
  NotchView view(AppSettings::shared(), feed, {});
  feed.attach(view);
  feed.setMedia(&media);
  view.setExpanded(true);

  // The fake only holds what the next read should find; nothing reaches the store until the
  // refresh asks for it.
  sessions.next.sessions = {session("spotify", "Playing", "Test Song")};
  media.refreshNowPlaying();
  // Searches the current cards on every call, so each check sees the latest list and not a copy
  // taken before the feed delivered.
  auto card = [&]() -> std::optional<CardView> {
    for (const QVariant& c : view.cards())
      if (c.value<CardView>().kind == "nowPlaying") return c.value<CardView>();
    return std::nullopt;
  };
  // Waiting for the store first and the card second tells, on failure, which half of the path did
  // not deliver.
  ASSERT_TRUE(spinUntil([&] { return media.hasNowPlaying(); })) << "nothing playing";
  ASSERT_TRUE(spinUntil([&] { return card().has_value(); })) << "no now-playing card";
  EXPECT_EQ(card()->title, "Test Song");
  EXPECT_TRUE(card()->flag);  // playing

  struct Case {
    const char* button;
    PlayerAction action;
  } cases[] = {{"toggle", PlayerAction::playPause},
               {"next", PlayerAction::next},
               {"previous", PlayerAction::previous},
               {"raise", PlayerAction::raise}};
  for (const Case& c : cases) {
    // Emptied for each button, so that the first entry is the command this button caused and not
    // one left by the case before.
    sessions.sent.clear();
    view.media(c.button);
    ASSERT_TRUE(spinUntil([&] { return !sessions.sent.isEmpty(); })) << c.button;
    EXPECT_EQ(sessions.sent.first().action, c.action) << c.button;
  }
}

// The mirror goes away when the island closes, and its own camera use is never reported.
TEST(MediaFeed, MirrorFollowsTheIslandAndHidesItsOwnCamera) {
  TempHome home;
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(ModuleID::allCases());
  Model model;
  FakeAudioSystem audio;
  AudioStore sensors(&audio, AppSettings::shared());
  StoreFeed feed(model);
  NotchView view(AppSettings::shared(), feed, {});
  feed.attach(view);
  feed.setAudio(&sensors);
  QStringList events;
  // The listener writes to a local list by reference and is shared by the whole process, so it has
  // to be replaced before the test returns.
  Track::setListener([&](const QString& name, const QVariantMap&) {
    if (name.startsWith("mirror")) events << name;
  });
  model.setExpanded(true);
  view.openMirror();
  EXPECT_TRUE(model.mirrorOn());
  EXPECT_TRUE(sensors.mirrorOn());
  view.closeMirror();
  view.openMirror();
  Track::setListener({});
  // Open, close, open gives two entries; a reported closing with the same prefix would make a
  // third.
  EXPECT_EQ(events, (QStringList{"mirror_open", "mirror_open"})) << "each opening, never a closing";
  // Closes the island through the model alone, with the mirror still open from the second opening:
  // both the model and the sensors must drop it.
  model.setExpanded(false);
  EXPECT_FALSE(model.mirrorOn());
  EXPECT_FALSE(sensors.mirrorOn());
}
