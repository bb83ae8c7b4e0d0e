/*
 * Checks how one media source is chosen for display and how its record is built. The choice takes
 * the published sessions, the applications heard now, those heard twice and the current source,
 * and gives a result together with the sources to block. Further tests cover artwork addresses,
 * commands, matching of audio helpers, level symbols and the browser table. The browser test
 * writes desktop entries, so it needs a temporary home; the others work on values in memory.
 */
#include "l10n/L10n.h"
#include "sensors/Levels.h"
#include "sensors/NowPlaying.h"
#include "support/FakeMedia.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
const QString kChrome = QStringLiteral("google-chrome");
const QString kFirefox = QStringLiteral("firefox");

// The first four fields after the name are the arguments of the choice; the last three are what it
// must give back.
struct ChooseCase {
  const char* name;
  QList<MediaSession> sessions;
  QStringList audible;
  // The audible applications that were also heard in an earlier sample. One sample is not enough
  // to show an application that has no session.
  QSet<QString> stable;
  std::optional<QString> current;
  std::optional<QString> shownSource;  // nothing: nothing shown
  // Compared only when a source is shown, so it has no effect in the cases that expect none.
  bool shownPlaying;
  QStringList blocked;
};
}  // namespace

// A playing player comes before a playing browser, and that before a paused player. An application
// heard twice also beats a paused player, but only if it has no session of its own: mpv with a
// stopped session shows nothing. A paused browser is shown only while it is the current one.
TEST(NowPlayingChoice, PicksByTheRulesOfPrecedence) {
  // Input order must not matter: spotify is listed before rhythmbox, yet rhythmbox wins by id. A
  // browser is blocked when it has no session but is either heard or current, so it can be shown
  // and blocked at once, as in "heard twice".
  const QList<ChooseCase> cases = {
      {"two paused players: the first by id",
       {session("spotify", "Paused", "A"), session("rhythmbox", "Paused", "B")},
       {},
       {},
       {},
       "rhythmbox",
       false,
       {}},
      {"a playing player wins over a playing browser",
       {session(kChrome, "Playing", "Tab"), session("spotify", "Playing", "Song")},
       {kChrome},
       {},
       {},
       "spotify",
       true,
       {}},
      {"a playing browser wins over a paused player",
       {session("spotify", "Paused", "Song"), session(kChrome, "Playing", "Tab")},
       {},
       {},
       {},
       kChrome,
       true,
       {}},
      {"a paused tab of another browser is not shown",
       {session(kChrome, "Paused", "Tab")},
       {},
       {},
       kFirefox,
       std::nullopt,
       false,
       {kFirefox}},
      {"a paused tab of the current browser stays",
       {session(kChrome, "Paused", "Tab")},
       {},
       {},
       kChrome,
       kChrome,
       false,
       {}},
      {"a heard browser without a session is blocked and waits for a second sample",
       {},
       {kFirefox},
       {},
       {},
       std::nullopt,
       false,
       {kFirefox}},
      {"heard twice, it shows as playing", {}, {kFirefox}, {kFirefox}, {}, kFirefox, true, {kFirefox}},
      {"an application heard twice beats a paused player",
       {session("spotify", "Paused", "Song")},
       {"discord"},
       {"discord"},
       {},
       "discord",
       true,
       {}},
      {"a session player is never the heard fallback",
       {session("mpv", "Stopped")},
       {"mpv"},
       {"mpv"},
       {},
       std::nullopt,
       false,
       {}},
      {"a stopped session shows nothing",
       {session("spotify", "Stopped", "Song")},
       {},
       {},
       {},
       std::nullopt,
       false,
       {}},
      {"the current browser without a session is blocked although silent",
       {},
       {},
       {},
       kChrome,
       std::nullopt,
       false,
       {kChrome}},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pick = MediaSources::choose(c.sessions, c.audible, c.stable, c.current);
    // Ends the test if just one side has a value, since the lines below read both.
    ASSERT_EQ(pick.result.has_value(), c.shownSource.has_value());
    if (pick.result) {
      EXPECT_EQ(pick.result->source, *c.shownSource);
      EXPECT_EQ(pick.result->playing, c.shownPlaying);
    }
    EXPECT_EQ(pick.blocked, c.blocked);
  }
}

TEST(NowPlayingChoice, HeardBrowserFallbackHasNoTitleOrPosition) {
  // The browser is known only by its sound, so the name comes from the browser table and there is
  // no session to take a title or position from.
  const auto pick = MediaSources::choose({}, {kChrome}, {kChrome}, {});
  ASSERT_TRUE(pick.result);
  EXPECT_EQ(pick.result->appName, QStringLiteral("Chrome"));
  EXPECT_FALSE(pick.result->title);
  EXPECT_FALSE(pick.result->position);
  EXPECT_TRUE(pick.result->session.isEmpty());
}

TEST(NowPlayingRecord, ReadsASessionLikeAPlayerAnswer) {
  MediaSession s = session("spotify", "Playing", "Song");
  s.artists = {QStringLiteral("Artist"), QStringLiteral("Guest")};
  s.artUrl = QStringLiteral("https://covers.example/a.jpg");
  auto np = MediaSources::fromSession(s);
  ASSERT_TRUE(np);
  EXPECT_EQ(np->title, QStringLiteral("Song"));
  EXPECT_EQ(np->artist, QStringLiteral("Artist, Guest"));
  EXPECT_TRUE(np->playing);
  // The 200 and 10 come from the session() helper, as the test sets neither itself.
  EXPECT_EQ(np->duration, 200.0);
  EXPECT_EQ(np->position, 10.0);
  EXPECT_EQ(np->artwork, QUrl(QStringLiteral("https://covers.example/a.jpg")));

  // An empty title stays empty; no artist is absent; no length means no position either.
  s.title = QString(QStringLiteral(""));
  s.artists = {};
  // The session still carries its position; it is dropped because there is no length to place it
  // in.
  s.length.reset();
  np = MediaSources::fromSession(s);
  ASSERT_TRUE(np && np->title);
  EXPECT_TRUE(np->title->isEmpty());
  EXPECT_FALSE(np->artist);
  EXPECT_FALSE(np->position);
}

TEST(NowPlayingRecord, ArtworkOnlyFromHttpsOrLocalFiles) {
  const QList<std::pair<const char*, bool>> cases = {
      {"https://i.example/cover.png", true},
      {"file:///tmp/cover.png", true},
      {"http://i.example/c.png", false},
      {"ftp://i.example/c.png", false},
      {"data:image/png;base64,AA", false},
      {"", false},
      {"https://", false},
      {"/tmp/cover.png", false},
  };
  for (const auto& [url, ok] : cases)
    EXPECT_EQ(MediaSources::artwork(QString::fromUtf8(url)).has_value(), ok) << url;
}

TEST(NowPlayingRecord, CommandsCompareByCaseAndSeconds) {
  EXPECT_EQ(MediaCommand::seekTo(1), MediaCommand::seekTo(1));
  EXPECT_NE(MediaCommand::seekTo(1), MediaCommand::seekTo(2));
  EXPECT_NE(MediaCommand{MediaCommand::next}, MediaCommand{MediaCommand::previous});
  // The text includes the seconds while the name leaves them out, so seeks to different places
  // share one name.
  EXPECT_EQ(MediaCommand::seekTo(2.5).text(), QStringLiteral("seek(2.5)"));
  EXPECT_EQ(MediaCommand::seekTo(2.5).name(), QStringLiteral("seek"));
}

// The prefix has to end at a dot: App.renderer belongs to App, but AppTwo does not, although it
// starts with the same letters.
TEST(NowPlayingRecord, AudioClientsMatchTheirApplicationOrItsHelpers) {
  EXPECT_TRUE(MediaSources::matches(QStringLiteral("org.example.App"), QStringLiteral("org.example.App")));
  EXPECT_TRUE(
      MediaSources::matches(QStringLiteral("org.example.App"), QStringLiteral("org.example.App.renderer")));
  EXPECT_FALSE(
      MediaSources::matches(QStringLiteral("org.example.App"), QStringLiteral("org.example.AppTwo")));
}

// Mute and 0 share the crossed-out speaker; 0.33 and 0.34 lie on either side of the first volume
// step, and 0.49 and 0.5 on either side of the brightness step.
TEST(LevelSymbol, FollowsKindValueAndMute) {
  const QList<std::tuple<LevelKind, double, bool, const char*>> cases = {
      {LevelKind::volume, 0.5, true, "speaker.slash.fill"},
      {LevelKind::volume, 0.0, false, "speaker.slash.fill"},
      {LevelKind::volume, 0.33, false, "speaker.wave.1.fill"},
      {LevelKind::volume, 0.34, false, "speaker.wave.2.fill"},
      {LevelKind::volume, 0.67, false, "speaker.wave.3.fill"},
      {LevelKind::brightness, 0.49, false, "sun.min.fill"},
      {LevelKind::brightness, 0.5, false, "sun.max.fill"},
      {LevelKind::brightness, 0.9, false, "sun.max.fill"},
  };
  for (const auto& [kind, value, muted, symbol] : cases)
    EXPECT_EQ(LevelHUD({kind, value, muted, {}}).symbol(), QString::fromUtf8(symbol)) << value;
}

TEST(BrowserTable, LookupInstalledAndSteps) {
  // Must come before the data folder is read from XDG_DATA_HOME below, so that the desktop entries
  // are written into the test's own home.
  TempHome home;
  L10n::testing = true;
  EXPECT_EQ(MediaSources::browser(QStringLiteral("google-chrome"))->name, QStringLiteral("Chrome"));
  // The lookup is exact about upper and lower case.
  EXPECT_FALSE(MediaSources::browser(QStringLiteral("Google-Chrome")));
  // Nothing is installed yet. The later call must see the files written in between, so this first
  // empty answer may not be kept and reused.
  EXPECT_TRUE(MediaSources::installed().isEmpty());
  const QString dir = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
  QDir().mkpath(dir);
  // Written with firefox first, so that the expected order further down cannot come from the order
  // of creation.
  for (const char* id : {"firefox", "google-chrome"}) {
    QFile f(dir + u'/' + QString::fromLatin1(id) + QStringLiteral(".desktop"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nName=B\nExec=true\n");
  }
  QStringList ids;
  for (const Browser& b : MediaSources::installed()) ids << b.bid;
  EXPECT_EQ(ids, (QStringList{"google-chrome", "firefox"}));  // table order
  EXPECT_TRUE(MediaSources::allowed(*MediaSources::browser(QStringLiteral("firefox"))));
  EXPECT_TRUE(
      MediaSources::steps(*MediaSources::browser(QStringLiteral("firefox"))).contains("about:config"));
  EXPECT_TRUE(MediaSources::steps(*MediaSources::browser(QStringLiteral("brave-browser"))).contains("Brave"));
  L10n::testing = false;
}
