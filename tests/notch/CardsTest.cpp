// What each card says and what its choices send.
#include "IslandFixture.h"
#include "l10n/L10n.h"
#include "notch/cards/Cards.h"

#include <gtest/gtest.h>

using namespace island;

// A card shows at most four jobs as rows and sums up the rest in one overflow line, while the
// count and its tooltip still cover every job.
TEST(ItemCard, RowsOverflowAndCount) {
  struct Case {
    int jobs;
    int rows;
    QString overflow;
  };
  // Six jobs give four rows and "+2"; exactly four fit, so the overflow text stays empty.
  const Case cases[] = {{6, 4, L("+{0} tác vụ khác", 2)}, {4, 4, ""}, {0, 0, ""}, {1, 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jobs);
    const Cards::ItemCard card = Cards::itemCard(state(item("Claude"), c.jobs), {}, Qt::cyan);
    EXPECT_EQ(card.count, c.jobs);
    EXPECT_EQ(card.rows.size(), c.rows);
    EXPECT_EQ(card.overflow, c.overflow);
    EXPECT_EQ(card.countTooltip, L("{0} tác vụ đang chạy", c.jobs));
  }
  // An item of kind dev is what sets build on the card.
  ItemState s = state(item("make", WatchItem::Kind::dev), 1);
  s.jobs[0].url = QUrl("https://ci.example.org/log");
  s.jobs[0].detail = "42%";
  const Cards::ItemCard card = Cards::itemCard(s, {}, Qt::cyan);
  EXPECT_TRUE(card.build);
  EXPECT_EQ(card.rows[0].url, s.jobs[0].url);
  // The detail is added to the title after a dash, so the tooltip carries both.
  EXPECT_EQ(card.rows[0].tooltip, s.jobs[0].title + " — 42%");
}

TEST(AlertCard, TextsAndLink) {
  const Cards::AlertCard with = Cards::alertCard(alert("gl-1"));
  EXPECT_EQ(with.title, L("CI lỗi: {0}", "unit tests"));
  EXPECT_EQ(with.line, "shop · exit code 1");
  EXPECT_TRUE(with.hasLog);
  EXPECT_EQ(with.tooltip, "https://ci.example.org/jobs/gl-1");
  // Built without a link: no log to open, and an empty tooltip rather than a leftover address.
  const Cards::AlertCard without = Cards::alertCard(alert("gl-2", false));
  EXPECT_FALSE(without.hasLog);
  EXPECT_EQ(without.tooltip, "");
}

TEST(AskCard, TitlesAndButtons) {
  AgentAsk perm = permission("A");
  perm.agent.reset();  // no agent: Claude
  const Cards::AskCard p = Cards::askCard(perm);
  EXPECT_EQ(p.title, "Claude" + L(" cần bạn duyệt"));
  EXPECT_EQ(p.passText, L("Trả lời trong {0}", "Claude"));
  EXPECT_EQ(p.passTooltip, L("Bỏ qua ở đây, {0} sẽ tự hỏi như bình thường", "Claude"));
  // A permission is answered by its own choices, so there is nothing to gather and send.
  EXPECT_FALSE(p.sendButton);
  EXPECT_EQ(p.summary, "rm -rf build/");

  AgentAsk codex = question("Q", {{"Which?", std::nullopt, {"a", "b"}, false}});
  codex.agent = AgentKind::codex;
  EXPECT_EQ(Cards::askCard(codex).title, "Codex" + L(" đang hỏi"));
  EXPECT_FALSE(Cards::askCard(codex).sendButton);  // one single-choice question answers at once
  // With several choices allowed, a tap can't tell that the user has finished, so the send button
  // is needed even for one question.
  codex.questions[0].multiSelect = true;
  EXPECT_TRUE(Cards::askCard(codex).sendButton);

  perm.at = QDateTime::currentDateTimeUtc();
  // The wait is counted from the ask's own time. Hours appear only once there are any: 59 s reads
  // 0:59, 3600 s reads 1:00:00.
  EXPECT_EQ(Cards::waitText(perm, perm.at.addSecs(59)), L("Chờ ") + "0:59");
  EXPECT_EQ(Cards::waitText(perm, perm.at.addSecs(3600)), L("Chờ ") + "1:00:00");
}

// tapOption records the tap in picks and returns a reply only when that tap settles the whole ask,
// which takes a single question with a single choice. In the other cases the caller checks ready
// and builds the reply from answers.
TEST(AskCard, PicksReadinessAndAnswers) {
  const AgentAsk single = question("S", {{"Lib?", std::nullopt, {"date-fns", "Luxon"}, false}});
  Cards::Picks picks;
  const auto now = Cards::tapOption(single, picks, 0, "Luxon");
  ASSERT_TRUE(now);
  EXPECT_EQ(*now, AskReply::withAnswers({{"Lib?", "Luxon"}}));

  const AgentAsk multi = question("M", {{"Which?", std::nullopt, {"A", "B", "C"}, true}});
  picks = {};
  EXPECT_FALSE(Cards::ready(multi, picks));
  // The pick makes the ask ready, but no reply comes back, since more options may follow.
  EXPECT_FALSE(Cards::tapOption(multi, picks, 0, "C"));
  EXPECT_TRUE(Cards::ready(multi, picks));
  // Tapped after C, yet A comes first in the answer, so the text doesn't depend on the order of
  // taps.
  Cards::tapOption(multi, picks, 0, "A");
  EXPECT_EQ(Cards::answers(multi, picks), (QMap<QString, QString>{{"Which?", "A, C"}}));  // option order
  // In a multiple choice a second tap takes the option out again, and with none left the ask is no
  // longer ready.
  Cards::tapOption(multi, picks, 0, "A");
  Cards::tapOption(multi, picks, 0, "C");
  EXPECT_FALSE(Cards::ready(multi, picks));  // unpicked again

  const AgentAsk two =
      question("T", {{"One?", std::nullopt, {"x", "y"}, false}, {"Two?", std::nullopt, {"p", "q"}, true}});
  picks = {};
  EXPECT_FALSE(Cards::tapOption(two, picks, 0, "x"));  // two questions: nothing sent yet
  Cards::tapOption(two, picks, 0, "x");                // tapped twice stays picked
  // The first question has its pick but the second has none; every question needs one.
  EXPECT_FALSE(Cards::ready(two, picks));
  Cards::tapOption(two, picks, 0, "y");  // replaces the pick
  Cards::tapOption(two, picks, 1, "q");
  EXPECT_TRUE(Cards::ready(two, picks));
  EXPECT_EQ(Cards::answers(two, picks), (QMap<QString, QString>{{"One?", "y"}, {"Two?", "q"}}));
  // A question index out of range changes nothing.
  EXPECT_FALSE(Cards::tapOption(two, picks, 7, "x"));
  // With no questions nothing is left to pick, so the ask is ready at once.
  EXPECT_TRUE(Cards::ready(question("N", {}), {}));
}

TEST(SmallCards, TimerCallSensorsMedia) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  EXPECT_FALSE(Cards::timerCard(std::nullopt, 300, now).shown);
  // 150 of 300 seconds remain, so the fraction is the share still left, not the share gone by.
  Cards::TimerCard t = Cards::timerCard(now.addSecs(150), 300, now);
  EXPECT_EQ(t.remaining, "2:30");
  EXPECT_DOUBLE_EQ(t.fraction, 0.5);
  EXPECT_EQ(t.totalMinutes, 5);
  // Ten seconds past the end the fraction stops at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(Cards::timerCard(now.addSecs(-10), 300, now).fraction, 0);

  // With both flags on, the title names a video call and the duration adds that the mic is off; 61
  // seconds read 1:01.
  Cards::CallCard c = Cards::callCard({"Meet", true, true, now.addSecs(-61)}, now);
  EXPECT_EQ(c.title, L("Gọi video · {0}", "Meet"));
  EXPECT_EQ(c.duration, "1:01" + L(" · Mic đang tắt"));
  EXPECT_EQ(c.micSymbol, "mic.slash.fill");
  EXPECT_EQ(Cards::callCard({"Meet", false, false, now}, now).title, L("Đang gọi · {0}", "Meet"));

  EXPECT_EQ(Cards::sensorRow({{"Meet", "Recorder"}, true, false}).micText,
            L("Micro: {0}", QString("Meet, Recorder")));
  EXPECT_EQ(Cards::sensorRow({{}, true, false}).cameraText, L("Camera đang bật"));
  // A sensor that is off has an empty text, which is distinct from one that is on with no app
  // known.
  EXPECT_EQ(Cards::sensorRow({{}, false, false}).micText, "");

  PlayingNow np{.title = "Song",
                .artist = "Band",
                .source = "firefox",
                .appName = "Firefox",
                .playing = true,
                .position = 30,
                .duration = 120};
  // A source in the first list gets browserSeek. Once it is in the second list too, enableControl
  // takes its place, so the two are never both on here. A source in neither list, like spotify
  // below, gets neither.
  Cards::NowPlayingCard m = Cards::nowPlayingCard(np, {"firefox"}, {});
  EXPECT_TRUE(m.browserSeek);
  EXPECT_FALSE(m.enableControl);
  m = Cards::nowPlayingCard(np, {"firefox"}, {"firefox"});
  EXPECT_FALSE(m.browserSeek);
  EXPECT_TRUE(m.enableControl);
  np.source = "spotify";
  m = Cards::nowPlayingCard(np, {"firefox"}, {});
  EXPECT_FALSE(m.browserSeek);
  EXPECT_FALSE(m.enableControl);
  // Position 30 of a duration of 120.
  EXPECT_DOUBLE_EQ(m.fraction, 0.25);
}

TEST(EventList, FeaturedRowsOverflowAndEndedEvents) {
  // A fixed morning hour keeps all the events below on one day; the last one starts at 15:00.
  const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);
  // Start and length are in seconds, the start relative to now, so a negative startIn means the
  // event has already begun.
  auto event = [&](const QString& id, qint64 startIn, qint64 length, bool allDay = false) {
    CalEvent e;
    e.id = id;
    e.title = id;
    e.start = now.addSecs(startIn);
    e.end = e.start.addSecs(length);
    e.allDay = allDay;
    e.color = Qt::blue;
    e.calendar = "Work";
    return e;
  };
  // The all-day event also covers now, but it goes to its own list and leaves the featured place
  // to the standup.
  QList<CalEvent> events{event("day", -3600, 7200, true), event("standup", -300, 900)};
  for (int i = 1; i <= 5; ++i) events << event(QStringLiteral("later%1").arg(i), 3600 * i, 1800);
  const Cards::EventList l = Cards::eventList(events, now);
  ASSERT_EQ(l.allDay.size(), 1);
  EXPECT_EQ(l.allDay[0].detail, "Work");
  ASSERT_TRUE(l.featured);
  EXPECT_TRUE(l.featured->running);
  // The standup began 300 s ago and lasts 900, so 600 s are left. That is ten full minutes, and it
  // reads 11.
  EXPECT_EQ(l.featured->status, L("Đang diễn ra · còn {0}", L("{0} phút", 11)));  // counted up, as the chip
  EXPECT_DOUBLE_EQ(l.featured->elapsed, 300.0 / 900.0);
  EXPECT_EQ(l.featured->tooltip, L("{0} · mở trong Lịch", "Work"));
  // Five later events remain after the featured one: three become rows and two go into the
  // overflow text.
  EXPECT_EQ(l.rows.size(), 3);
  EXPECT_EQ(l.rows[0].status, L("còn ") + L("{0} giờ", 1));
  EXPECT_EQ(l.overflow, L("+{0} sự kiện nữa", 2));

  // Ended but not reloaded yet: not running, and never a negative time.
  const Cards::EventList ended = Cards::eventList({event("over", -900, 300)}, now);
  EXPECT_FALSE(ended.featured->running);
  EXPECT_EQ(ended.featured->status, L("Sắp tới · còn {0}", L("{0} giây", 0)));
  EXPECT_DOUBLE_EQ(ended.featured->elapsed, 1);
  // Starting within ten minutes takes the event's colour.
  EXPECT_TRUE(Cards::eventList({event("soon", 599, 60)}, now).featured->soon);
  // The limit is strict: 599 s counts as soon, 600 s does not.
  EXPECT_FALSE(Cards::eventList({event("soon", 600, 60)}, now).featured->soon);
}

// A link is kept only when its scheme is http or https. With another scheme the event is still
// featured, just without a link, so a calendar entry can't start a local file, a script or another
// app's handler.
TEST(EventList, MeetingLinksOpenOnlyOverTheWeb) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  struct Case {
    const char* link;
    bool kept;
  };
  const Case cases[] = {{"https://meet.google.com/abc-defg-hij", true},
                        {"http://zoom.us/j/1", true},
                        {"file:///home/u/run.sh", false},
                        {"javascript:alert(1)", false},
                        {"zoommtg://zoom.us/join?confno=1", false}};
  for (const Case& c : cases) {
    CalEvent e;
    e.id = "e";
    e.start = now.addSecs(60);
    e.end = now.addSecs(120);
    e.link = QUrl(QString::fromLatin1(c.link));
    EXPECT_EQ(Cards::eventList({e}, now).featured->link.has_value(), c.kept) << c.link;
  }
}

TEST(ShelfCard, TitlesTilesAndTargets) {
  const QList<QUrl> shelf{QUrl::fromLocalFile("/d/a.png"), QUrl::fromLocalFile("/d/b.pdf"),
                          QUrl::fromLocalFile("/d/gone.txt")};
  // Stands in for the disk: the card asks this function about each path, so the test needs no real
  // files.
  auto exists = [](const QString& path) { return !path.endsWith("gone.txt"); };
  Cards::ShelfCard c = Cards::shelfCard(shelf, {}, false, exists);
  EXPECT_EQ(c.title, L("Khay file"));
  EXPECT_EQ(c.count, 3);
  EXPECT_EQ(c.selectToggle, L("Chọn tất cả"));
  EXPECT_EQ(c.removeSymbol, "trash");
  EXPECT_EQ(c.hint, L("Bấm để chọn · bấm đúp để mở · kéo ra để thả vào ứng dụng khác"));
  EXPECT_TRUE(c.tiles[2].missing);
  EXPECT_EQ(c.tiles[2].tooltip, L("Không còn tìm thấy file: {0}", "/d/gone.txt"));
  EXPECT_EQ(c.tiles[0].tooltip, "/d/a.png");

  // The second selected URL isn't on the shelf and isn't counted, which gives 1 of 3 rather than 2
  // of 3.
  c = Cards::shelfCard(shelf, {shelf[1], QUrl::fromLocalFile("/elsewhere")}, false, exists);
  EXPECT_EQ(c.title, L("Đã chọn {0}/{1}", 1, 3));
  // With a selection the button's symbol changes from the trash, as its action then covers the
  // picked files and not the whole shelf.
  EXPECT_EQ(c.removeSymbol, "minus.circle");
  EXPECT_EQ(c.hint, L("Kéo một file đã chọn để mang theo cả {0} file", 1));
  // With all three picked, the toggle offers to clear the selection instead.
  EXPECT_EQ(Cards::shelfCard(shelf, {shelf[0], shelf[1], shelf[2]}, false, exists).selectToggle,
            L("Bỏ chọn"));
  // Targets come in shelf order, whatever order they were picked in. An empty selection stands for
  // the whole shelf.
  EXPECT_EQ(Cards::shelfTargets(shelf, {shelf[2], shelf[0]}), QList<QUrl>({shelf[0], shelf[2]}));
  EXPECT_EQ(Cards::shelfTargets(shelf, {}), shelf);

  // The third argument switches an empty shelf's text from how to add files to the short call to
  // drop them here.
  EXPECT_EQ(Cards::shelfCard({}, {}, true, exists).emptyText, L("Thả vào đây"));
  EXPECT_EQ(Cards::shelfCard({}, {}, false, exists).emptyText, L("Kéo file vào notch, hoặc bấm + để chọn"));
}
