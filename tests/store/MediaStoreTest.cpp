/*
 * Drives a real MediaStore over fake session and audio sources and checks what it shows, sends and
 * signals. A test fills sessions.next, or names sounding programs through heard(), then refreshes
 * and reads the store's properties. Commands end up in sessions.sent, while usage events, toasts,
 * guide and collapse requests land in the fixture. A read ends later on the event loop, so its
 * results are awaited with spinUntil.
 */
#include "analytics/Track.h"
#include "settings/AppSettings.h"
#include "store/MediaStore.h"
#include "support/FakeClock.h"
#include "support/FakeMedia.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace {
const QString kChrome = QStringLiteral("google-chrome");

class MediaStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Track::setListener([this](const QString& name, const QVariantMap& params) {
      events.append({name, params});
    });
    QObject::connect(&store, &MediaStore::announce, [this](const Toast& t, bool) { toasts.append(t); });
    QObject::connect(&store, &MediaStore::guideRequested,
                     [this](const QString& bid, const QString&) { guides.append(bid); });
    QObject::connect(&store, &MediaStore::collapseRequested, [this]() { ++collapses; });
  }
  // The listener is held outside the fixture and captures this, so it has to go before the members
  // it appends to are destroyed.
  void TearDown() override { Track::setListener({}); }

  // One refresh run to its end.
  void refresh() {
    // The higher count proves that a read began and busy() that it ended; busy() alone would also
    // pass if the refresh had been ignored.
    const int before = sessions.reads;
    store.refreshNowPlaying();
    ASSERT_TRUE(spinUntil([&] { return sessions.reads > before && !store.busy(); }));
  }
  void heard(const QStringList& programs) {
    audio.state.playing.clear();
    for (const QString& p : programs) audio.state.playing.append({p, 100});
  }

  TempHome home;
  FakeClock clock;
  std::unique_ptr<AppSettings> settings = AppSettings::makeDetached();
  FakeMediaSessions sessions;
  FakeAudioSystem audio;
  // Declared after the fakes and settings it is given, so that it is built after them and
  // destroyed before them.
  MediaStore store{&sessions, &audio, *settings};
  QList<std::pair<QString, QVariantMap>> events;
  QList<Toast> toasts;
  QStringList guides;
  int collapses = 0;
};
}  // namespace

TEST_F(MediaStoreTest, RefreshPublishesTheChoiceAndSkipsWhileBusy) {
  sessions.next.sessions = {session("spotify", "Playing", "Song")};
  refresh();
  ASSERT_TRUE(store.hasNowPlaying());
  EXPECT_EQ(store.title(), QStringLiteral("Song"));
  EXPECT_TRUE(store.playing());
  EXPECT_EQ(store.duration(), 200.0);
  EXPECT_TRUE(store.canSeek());

  // A call while a read is in flight changes nothing, not even the heard applications.
  sessions.hold = true;
  heard({QStringLiteral("discord")});
  store.refreshNowPlaying();
  store.refreshNowPlaying();
  // One read came from refresh() and one from the first held call; the second held call was
  // dropped, or this would be 3.
  EXPECT_EQ(sessions.reads, 2);
  sessions.next.sessions = {};
  sessions.release();
  ASSERT_TRUE(spinUntil([&] { return !store.busy(); }));
  sessions.hold = false;
  // discord was heard once: the next refresh hears it again and shows it.
  refresh();
  ASSERT_TRUE(store.hasNowPlaying());
  EXPECT_EQ(store.source(), QStringLiteral("discord"));
}

TEST_F(MediaStoreTest, FailedReadKeepsWhatIsShown) {
  sessions.next.sessions = {session("spotify", "Playing", "Song")};
  refresh();
  // The first field marks failure. With the same empty list, true keeps the old song on show and
  // false clears it.
  sessions.next = MediaSessionsRead{true, {}};
  refresh();
  EXPECT_TRUE(store.readFailed());
  EXPECT_EQ(store.title(), QStringLiteral("Song"));
  sessions.next = MediaSessionsRead{false, {}};
  refresh();
  EXPECT_FALSE(store.hasNowPlaying());
}

TEST_F(MediaStoreTest, MediaModuleOffClears) {
  sessions.next.sessions = {session("spotify", "Paused", "Song")};
  store.tick(0);
  ASSERT_TRUE(spinUntil([&] { return store.hasNowPlaying(); }));
  store.tick(1);  // odd ticks do not read
  EXPECT_EQ(sessions.reads, 1);
  settings->set(ModuleID::media, false);
  // An even tick would read, so the count staying at 1 shows that switching the module off stops
  // the reading as well as clearing the display.
  store.tick(2);
  EXPECT_FALSE(store.hasNowPlaying());
  EXPECT_EQ(sessions.reads, 1);
}

TEST_F(MediaStoreTest, PlayerCommandsGoToTheSessionAndToggleFlipsAtOnce) {
  sessions.next.sessions = {session("spotify", "Paused", "Song")};
  refresh();
  store.toggle();
  EXPECT_TRUE(store.playing());
  store.next();
  store.control(MediaCommand::seekTo(30));  // players seek through seek() only
  const QString bus = QStringLiteral("org.mpris.MediaPlayer2.spotify");
  EXPECT_EQ(sessions.sent, (QList<FakeMediaSessions::Sent>{{bus, PlayerAction::playPause, 0},
                                                           {bus, PlayerAction::next, 0}}));
  // Three events for two sent commands: the seek given to control() is reported although nothing
  // goes to the player.
  ASSERT_EQ(events.size(), 3);
  EXPECT_EQ(events[0].second.value("cmd"), QStringLiteral("toggle"));
  EXPECT_EQ(events[0].second.value("kind"), QStringLiteral("player"));
  EXPECT_EQ(events[2].second.value("cmd"), QStringLiteral("seek"));

  // -5 is raised to 0 before it is sent, and NaN, which fails ordered comparisons, must not get
  // past the bounds either.
  store.seek(-5);
  EXPECT_EQ(sessions.sent.last(), (FakeMediaSessions::Sent{bus, PlayerAction::setPosition, 0}));
  EXPECT_EQ(store.position(), 0.0);
  store.seek(std::nan(""));
  EXPECT_EQ(sessions.sent.last().seconds, 0.0);
}

TEST_F(MediaStoreTest, BrowserToggleFollowsTheSessionsAnswer) {
  sessions.next.sessions = {session(kChrome, "Playing", "Tab")};
  refresh();
  store.toggle();
  EXPECT_TRUE(store.playing());  // no guess for a browser
  ASSERT_TRUE(spinUntil([&] { return !store.playing(); }));

  sessions.accept = false;
  store.toggle();
  // The condition is never met, so this spins for its whole limit and gives a wrong change time to
  // show. No guide opens because the browser has a session.
  spinUntil([] { return false; }, 50);
  EXPECT_FALSE(store.playing());
  EXPECT_TRUE(guides.isEmpty());

  // accept is still false here, yet the position moves to 75 at once: a seek does not wait for the
  // answer as a browser's toggle does.
  store.seek(75);
  EXPECT_EQ(sessions.sent.last().action, PlayerAction::setPosition);
  EXPECT_EQ(sessions.sent.last().seconds, 75.0);
  EXPECT_EQ(store.position(), 75.0);
  EXPECT_EQ(events.last().second.value("kind"), QStringLiteral("browser"));
}

TEST_F(MediaStoreTest, BrowserWithoutSessionOffersTheGuide) {
  heard({QStringLiteral("chrome")});
  refresh();
  // chrome is the program heard and google-chrome the identifier reported for it. One sample is
  // enough to list the browser as blocked, but not to show it.
  EXPECT_EQ(store.browserBlocked(), QStringList{kChrome});
  EXPECT_FALSE(store.hasNowPlaying());
  refresh();  // heard twice: shown from its sound alone
  ASSERT_EQ(store.source(), kChrome);
  EXPECT_TRUE(store.offerBrowserControl());

  // With no session to command, toggle() sends nothing and asks for a collapse at once; the guide
  // request may follow later, hence the wait.
  store.toggle();
  EXPECT_TRUE(sessions.sent.isEmpty());
  EXPECT_EQ(collapses, 1);
  ASSERT_TRUE(spinUntil([&] { return !guides.isEmpty(); }));
  EXPECT_EQ(guides, QStringList{kChrome});
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) {
    return e.first == QStringLiteral("browser_guide") &&
           e.second.value("browser") == QStringLiteral("Chrome");
  }));

  store.browserEnabled(kChrome);
  EXPECT_TRUE(store.browserBlocked().isEmpty());
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0].symbol, QStringLiteral("checkmark.circle.fill"));
  EXPECT_FALSE(toasts[0].sticky);
  EXPECT_FALSE(toasts[0].event);
  EXPECT_TRUE(toasts[0].title.contains(QStringLiteral("Chrome")));

  // Identifiers outside the browser table do nothing.
  const qsizetype before = events.size();
  store.enableBrowserControl(QStringLiteral("spotify"));
  EXPECT_EQ(events.size(), before);
  EXPECT_EQ(collapses, 1);
}

TEST_F(MediaStoreTest, AudibleApplicationIsOnlyShownAndNeverSought) {
  heard({QStringLiteral("zoom")});
  refresh();
  // An application known only by its sound needs a second sample to be shown, yet a single silent
  // one removes it below.
  refresh();
  ASSERT_EQ(store.source(), QStringLiteral("Zoom"));
  const bool before = store.playing();
  store.toggle();
  EXPECT_EQ(store.playing(), before) << "nothing was sent, so nothing changes";
  store.seek(10);
  EXPECT_TRUE(sessions.sent.isEmpty());
  EXPECT_EQ(store.position(), -1.0);
  heard({});
  refresh();  // one silent sample and it is gone
  EXPECT_FALSE(store.hasNowPlaying());
}

TEST_F(MediaStoreTest, ArtworkArrivesAsASmallPicture) {
  QImage big(800, 600, QImage::Format_RGB32);
  big.fill(Qt::red);
  const QString path = home.path() + QStringLiteral("/cover.png");
  ASSERT_TRUE(big.save(path));
  MediaSession s = session("spotify", "Playing", "Song");
  s.artUrl = QUrl::fromLocalFile(path).toString();
  sessions.next.sessions = {s};
  refresh();
  ASSERT_TRUE(spinUntil([&] { return !store.artwork().isEmpty(); }));
  const QString data = store.artwork().toString();
  ASSERT_TRUE(data.startsWith(QStringLiteral("data:image/png;base64,")));
  QImage small;
  ASSERT_TRUE(small.loadFromData(QByteArray::fromBase64(data.mid(22).toLatin1())));
  EXPECT_EQ(small.width(), 256);

  // A view's picture takes the address as it is.
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nImage { asynchronous: false }", QUrl());
  std::unique_ptr<QObject> image(component.createWithInitialProperties({{"source", store.artwork()}}));
  ASSERT_NE(image, nullptr) << component.errorString().toStdString();
  ASSERT_TRUE(spinUntil([&] { return image->property("status").toInt() == 1; }, 5000));  // Ready
  // The 800 x 600 cover is scaled to 256 wide with its shape kept: 600 * 256 / 800 = 192.
  EXPECT_EQ(image->property("sourceSize").toSize(), QSize(256, 192));

  // A cover that is no picture, or a folder in its place, shows none.
  s.artUrl = QUrl::fromLocalFile(home.path()).toString();
  // Title and player stay the same, so the new address alone must drop the old cover. The wait
  // further down shows that none arrives late.
  sessions.next.sessions = {s};
  refresh();
  EXPECT_TRUE(store.artwork().isEmpty());
  spinUntil([] { return false; }, 200);
  EXPECT_TRUE(store.artwork().isEmpty());
}
