// The hub against a fake store and the fake hosted service: snapshots, publishing, event pings,
// the answer stream, pairing and unpairing.
#include "SyncHubFixture.h"
#include "l10n/L10n.h"
#include "model/Toast.h"
#include "platform/Prefs.h"
#include "platform/SecretStore.h"
#include "settings/AppSettings.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"
#include "ui/settings/ReportSheet.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

namespace {
WatchItem item(WatchItem::Kind kind, const QString& name) {
  WatchItem w;
  w.kind = kind;
  w.name = name;
  return w;
}
Job job(const QString& id, const QString& detail = QStringLiteral("working"),
        std::optional<QString> tool = {}) {
  Job j;
  j.id = id;
  j.title = id + QStringLiteral(" title");
  j.detail = detail;
  j.working = true;
  j.tool = tool;
  return j;
}
}  // namespace

// The string "no" stored under syncLAN is not taken as a switched-off setting: lan() still gives
// its default.
TEST_F(SyncHubTest, SwitchesDefaultOnAndStartDoesNothingUnpaired) {
  Prefs::standard().set(QStringLiteral("syncLAN"), QStringLiteral("no"));
  auto hub = makeHub(false);
  EXPECT_TRUE(hub->lan());
  EXPECT_TRUE(hub->onlyAway());
  hub->start(&source);
  hub->publish();
  // Neither the local link nor the stream opens without a pairing, and publish() makes no request,
  // though the fake service is reachable and configured.
  EXPECT_EQ(hub->lanPort(), 0);
  EXPECT_FALSE(hub->streaming());
  EXPECT_TRUE(fake.requests().isEmpty());
  hub->setOnlyAway(false);
  // The setter writes through to Prefs. The fixture removes both keys before each test, so the
  // value does not reach the next one.
  EXPECT_EQ(Prefs::standard().boolean("syncOnlyAway"), false);
}

// Fills the fake source once, then takes snapshots at chosen moments. Values such as a run's start
// time or the processor load depend on the snapshots taken before, so the order of the calls
// matters.
TEST_F(SyncHubTest, SnapshotFollowsRunsBuildsAndAsks) {
  auto hub = makeHub(true);
  hub->start(&source);
  WatchItem claude = item(WatchItem::Kind::claude, "Claude");
  claude.icon = Badge{};
  WatchItem dev = item(WatchItem::Kind::dev, "Builds");
  dev.icon = Badge{};
  source.items_ = {claude, dev};
  source.agentItems_.insert(AgentKind::claude, claude);
  Badge cargo;
  settings->setToolIcons({{"cargo", cargo}});
  source.states_ = {{claude, {job("c1", "thinking · 0:04")}},
                    {dev, {job("b1", "compile · 0:10", "cargo"), job("b2", "x", "make")}}};
  AgentAsk ask;
  ask.id = "ASK";
  ask.at = clock.now();
  source.asks_ = {ask};
  // The two reset times lie on either side of the half minute: 12:00:29.9 becomes 12:00 and
  // 12:00:30 becomes 12:01. A use of 99.99 is cut to 99 rather than rounded up to 100.
  source.limits_ = {{"Claude", "5h", 99.99, QDateTime(QDate(2026, 1, 1), QTime(12, 0, 29, 900), Qt::UTC)},
                    {"Claude", "7d", 10, QDateTime(QDate(2026, 1, 1), QTime(12, 0, 30), Qt::UTC)}};
  source.battery_ = BatteryState{80, false, true};
  // The expected temperature is 46: 45.5 rounded up, with neither the 3 nor the 130 reported. Of
  // the fans below, the faster one counts.
  source.temps_ = {3, 45.5, 130};
  source.fans_ = {1200, 2400};
  source.ticks_ = SyncSource::Ticks{100, 100, 100, 100};

  const QDateTime start = clock.now();
  SyncSnapshot s = hub->snapshot();
  ASSERT_EQ(s.runs.size(), 1);
  EXPECT_EQ(s.runs[0].agent, AgentKind::claude);
  EXPECT_EQ(s.runs[0].icon, claude.icon);
  ASSERT_EQ(s.builds.size(), 2);
  EXPECT_EQ(s.builds[0].icon, cargo);
  EXPECT_EQ(s.builds[1].icon, dev.icon);
  EXPECT_FALSE(s.builds[0].agent);
  EXPECT_EQ(s.asks[0].icon, claude.icon);  // an ask without an agent gets Claude's icon
  EXPECT_EQ(s.limits[0].used, 99);
  EXPECT_EQ(s.limits[0].resets, QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(s.limits[1].resets, QDateTime(QDate(2026, 1, 1), QTime(12, 1), Qt::UTC));
  EXPECT_EQ(s.health->battery, 80);
  EXPECT_TRUE(s.health->charging);
  EXPECT_EQ(s.health->temp, 46);
  EXPECT_EQ(s.health->fan, 2400);
  // Load is worked out from the difference between two tick samples, so the first snapshot has
  // none.
  EXPECT_FALSE(s.health->cpu);
  EXPECT_EQ(s.job->state, "running");
  // The elapsed time after the dot is cut from the summary's detail, so "compile · 0:10" gives
  // "compile" and a running clock alone does not change it.
  EXPECT_EQ(s.job->detail, "compile");
  EXPECT_EQ(s.crew->detail, "thinking");
  EXPECT_EQ(s.mac, "desk");
  // snapshot() leaves the time at its placeholder. The time is filled in for the sealed copy that
  // is published, as the database test below checks.
  EXPECT_EQ(s.at, distantPast());

  clock.advance(300);
  // Against the first sample the counters grew by 10, 5, 80 and 5, together 100, of which 80 were
  // idle.
  source.ticks_ = SyncSource::Ticks{110, 105, 180, 105};  // 20 busy of 100
  source.states_[0].jobs[0].detail = "thinking · 5:04";
  SyncSnapshot later = hub->snapshot();
  EXPECT_EQ(later.runs[0].since, start);
  // The run keeps its detail with the clock in it, so the runs differ while the crew summary,
  // which drops the clock, stays equal.
  EXPECT_NE(later.runs, s.runs);
  EXPECT_EQ(later.crew, s.crew);
  EXPECT_EQ(later.health->cpu, 20);

  source.states_[0].jobs.clear();
  // This call lets the hub see the job missing. Without it the job would seem never to have left
  // and would keep its old start time.
  hub->snapshot();
  source.states_[0].jobs = {job("c1")};
  EXPECT_EQ(hub->snapshot().runs[0].since, clock.now());  // back after a gap: seen anew
}

// Follows one build through its end. The state comes from comparing snapshots: a job that was
// there before and is gone now has ended.
TEST_F(SyncHubTest, FollowedBuildShowsDoneThenFailedThenGoes) {
  auto hub = makeHub(true);
  hub->start(&source);
  const WatchItem dev = item(WatchItem::Kind::dev, "Builds");
  source.states_ = {{dev, {job("b1")}}};
  EXPECT_EQ(hub->snapshot().job->state, "running");
  source.states_[0].jobs.clear();
  // With no failure reported, a build that disappears counts as done.
  EXPECT_EQ(hub->snapshot().job->state, "done");
  const QDateTime ended = clock.now();
  clock.advance(20);
  Toast failed;
  failed.event = SoundEvent::ciFailed;
  // The failure arrives 20 seconds after the build went and still turns "done" into "failed".
  hub->record(failed);
  EXPECT_EQ(hub->snapshot().job->state, "failed");
  // The result stays for 300 seconds counted from the end of the build, not from the later
  // failure: it is there at 299 and gone at 300.
  clock.setNow(ended.addSecs(299));
  EXPECT_TRUE(hub->snapshot().job);
  clock.setNow(ended.addSecs(300));
  EXPECT_FALSE(hub->snapshot().job);

  const QList<SyncRun> runs = [] {
    QList<SyncRun> r;
    // Eight runs over six agents, so runs 6 and 7 repeat the agents of runs 0 and 1. members()
    // returns four of them.
    for (int i = 0; i < 8; ++i)
      r << SyncRun{QString::number(i), AgentKinds::all()[i % 6], {}, {}, QDateTime::fromSecsSinceEpoch(i),
                   std::nullopt};
    return r;
  }();
  const auto members = SyncHub::members(runs);
  ASSERT_EQ(members.size(), 4);
  EXPECT_EQ(members[0].agent, AgentKind::claude);
}

// Two separate decisions are checked: whether record() keeps an event in events(), and whether it
// pings a phone, which shows as a new eventBox().
TEST_F(SyncHubTest, EventsArePingedOnlyWhenAllowed) {
  auto hub = makeHub(true);
  const struct {
    std::optional<SoundEvent> event;
    bool toPhone;
    bool kept;
  } cases[] = {{std::nullopt, true, false},
               {SoundEvent::ciFailed, false, true},
               {SoundEvent::deviceOn, false, false},
               {SoundEvent::deviceOn, true, true}};
  hub->setOnlyAway(false);
  for (const auto& c : cases) {
    // One hub serves all the cases and its list grows, so each case is judged by the difference.
    const qsizetype before = hub->events().size();
    Toast t;
    t.event = c.event;
    t.toPhone = c.toPhone;
    hub->record(t);
    EXPECT_EQ(hub->events().size() - before, c.kept ? 1 : 0);
  }
  const QString box = hub->eventBox();
  Toast warn;
  warn.event = SoundEvent::limitWarn;
  hub->record(warn);
  EXPECT_EQ(hub->eventBox(), box);  // kept but never pinged
  hub->setOnlyAway(true);
  // Away begins at 120 idle seconds: at 119 the event leaves the box as it was, at 120 it replaces
  // it.
  presence.idle = 119;
  Toast t;
  t.event = SoundEvent::taskDone;
  t.toPhone = true;
  hub->record(t);
  EXPECT_EQ(hub->eventBox(), box);
  presence.idle = 120;
  hub->record(t);
  EXPECT_NE(hub->eventBox(), box);
  const auto opened = SyncSeal::open<SyncEvent>(hub->eventBox(), hub->group()->k);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->kind, "taskDone");

  // The list holds at most 20 events, so 25 more do not make it longer.
  for (int i = 0; i < 25; ++i) hub->record(t);
  EXPECT_EQ(hub->events().size(), 20);
  // A full day later the 20 kept events have aged out, leaving just the one recorded now.
  clock.advance(86400);
  hub->record(t);
  EXPECT_EQ(hub->events().size(), 1);
}

TEST_F(SyncHubTest, DatabaseIsWrittenOnlyForWhatAPhoneMustNotice) {
  auto hub = makeHub(true);
  hub->start(&source);
  // start() asks for the members by itself; the test lets that request reach the service before it
  // publishes.
  ASSERT_TRUE(waitUntil([&] { return fake.count("GET", "/groups/GROUPID/members") == 1; }));
  publishAndSettle(*hub);
  ASSERT_EQ(fake.count("PUT", "/groups/GROUPID/snapshot"), 1);
  const QJsonObject env = envelope();
  for (const char* k : {"box", "at", "asks", "newest", "direct", "push", "quiet", "eventAt", "eventBox",
                        "job", "jobState", "jobAt", "crew", "crewCount", "crewAt", "sig"})
    EXPECT_TRUE(env.contains(k)) << k;
  // This is the hosted database's placeholder for its own time. The fake stores it as sent, which
  // lets the test see it.
  EXPECT_EQ(env.value("at").toObject().value(".sv"), "timestamp");
  const auto boxed = SyncSeal::open<SyncSnapshot>(env.value("box").toString(), hub->group()->k);
  ASSERT_TRUE(boxed);
  // Inside the sealed box the time is the hub's own clock, independent of the time the service
  // fills in outside.
  EXPECT_EQ(boxed->at, clock.now());

  // Limits alone change no envelope; a new ask does.
  source.limits_ = {{"Claude", "5h", 10, clock.now()}};
  publishAndSettle(*hub);
  EXPECT_EQ(fake.count("PUT", "/groups/GROUPID/snapshot"), 1);
  AgentAsk ask;
  ask.id = "A1";
  ask.summary = QString(400, u'x');
  ask.at = clock.now();
  source.asks_ = {ask};
  publishAndSettle(*hub);
  EXPECT_EQ(fake.count("PUT", "/groups/GROUPID/snapshot"), 2);
  const auto push = SyncSeal::open<AgentAsk>(envelope().value("push").toString(), hub->group()->k);
  ASSERT_TRUE(push);
  // The copy of the ask meant for the push has its 400-character summary cut to 300.
  EXPECT_EQ(push->summary.size(), 300);
  // The user is at the machine here, so the ask is written but marked quiet.
  EXPECT_EQ(envelope().value("quiet"), true);

  // Pushes become allowed while an ask waits: one forced write.
  presence.locked = true;
  publishAndSettle(*hub);
  EXPECT_EQ(fake.count("PUT", "/groups/GROUPID/snapshot"), 3);
  EXPECT_EQ(envelope().value("quiet"), false);

  // A refused write shows the database's answer and the next success clears it.
  fake.forced.insert("/groups/GROUPID/snapshot", {500, R"({"error":"quota"})"});
  // Taking the ask away gives the hub something to write. With nothing changed there would be no
  // request to refuse.
  source.asks_.clear();
  publishAndSettle(*hub);
  ASSERT_TRUE(hub->problem());
  EXPECT_TRUE(hub->problem()->contains(R"({"error":"quota"})"));
  fake.forced.clear();
  // The source has not changed since the refused write, so the hub must still count that state as
  // unsent and send it again.
  publishAndSettle(*hub);
  EXPECT_FALSE(hub->problem());
}

TEST_F(SyncHubTest, ExpiredTokenIsDroppedAndRefreshedWithAnEncodedForm) {
  auto hub = makeHub(true);
  hub->start(&source);
  // Lets the startup requests arrive first; one that came after validToken changes below could
  // drop the token before publishing does.
  ASSERT_TRUE(waitUntil(
      [&] { return fake.openStreams() == 1 && fake.count("GET", "/groups/GROUPID/members") == 1; }));
  const int refreshes = fake.refreshes;
  const auto refresh = std::find_if(fake.requests().begin(), fake.requests().end(),
                                    [](const FakeHosted::Request& r) { return r.path == "/v1/token"; });
  // The stored refresh token is "r+/=". Sent raw in a form, its "+" would be read as a space, so
  // the three special characters are percent-encoded.
  EXPECT_EQ(refresh->body, "grant_type=refresh_token&refresh_token=r%2B%2F%3D");
  EXPECT_EQ(refresh->query.queryItemValue("key"), "AIzaTestKey");
  fake.validToken = "id-2";  // the cached token is now refused
  // The first publish runs into the 401, drops the cached token and reports the problem. The
  // second finds no token, refreshes once and succeeds.
  publishAndSettle(*hub);
  EXPECT_FALSE(hub->client().token());
  EXPECT_TRUE(hub->problem());
  publishAndSettle(*hub);
  EXPECT_EQ(fake.refreshes, refreshes + 1);
  EXPECT_FALSE(hub->problem());
}

// Records are put into the fake, which pushes them to the hub's stream. The hub deletes a record
// after dealing with it, so its disappearance is the signal that the checks may run.
TEST_F(SyncHubTest, StreamAppliesFreshAnswersOnceAndDeletesEveryRecord) {
  auto hub = makeHub(true);
  hub->start(&source);
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 1; }));
  const QString key = hub->group()->k;
  AgentAsk ask;
  ask.id = "ASK-1";
  ask.at = clock.now();
  source.asks_ = {ask};
  const auto record = [&](const SyncAnswer& a) {
    return QJsonObject{{"box", *SyncSeal::seal(a, key)}, {"at", double(clock.now().toMSecsSinceEpoch())}};
  };
  const SyncAnswer allow{"ASK-1", AskReply::allow(), clock.now(), {}, {}, {}, {}};
  const QJsonObject allowRecord = record(allow);
  fake.put("groups/GROUPID/answers/k1", allowRecord);
  ASSERT_TRUE(waitUntil([&] { return !fake.has("groups/GROUPID/answers/k1"); }));
  ASSERT_EQ(source.replies_.size(), 1);
  EXPECT_EQ(source.replies_[0].second, AskReply::allow());

  // The same sealed answer again, under another key: refused, still deleted.
  source.asks_ = {ask};
  fake.put("groups/GROUPID/answers/k2", allowRecord);
  ASSERT_TRUE(waitUntil([&] { return !fake.has("groups/GROUPID/answers/k2"); }));
  EXPECT_EQ(source.replies_.size(), 1);

  // Old by its sealed time, tampered, or not sealed at all.
  SyncAnswer old = allow;
  // At 590 seconds the sealed time is too old, although the record's outer time is current: the
  // age is judged by what is inside the box.
  old.at = clock.now().addSecs(-590);
  QJsonObject tampered = record(allow);
  QString box = tampered.value("box").toString();
  // Swaps one character for another, "A" for "B" and anything else for "A", so the box is sure to
  // change while its length stays the same.
  box[20] = box[20] == u'A' ? u'B' : u'A';
  tampered.insert("box", box);
  fake.put("groups/GROUPID/answers/k3", record(old));
  fake.put("groups/GROUPID/answers/k4", tampered);
  fake.put("groups/GROUPID/answers/k5", QJsonObject{{"at", 1}});
  ASSERT_TRUE(waitUntil([&] {
    return !fake.has("groups/GROUPID/answers/k3") && !fake.has("groups/GROUPID/answers/k4") &&
           !fake.has("groups/GROUPID/answers/k5");
  })) << "what can never be read is deleted too";
  EXPECT_EQ(source.replies_.size(), 1);
  const QString log = home.read(".local/state/Quillmaren/logs/sync.log");
  EXPECT_TRUE(log.contains("k2 refused: already applied"));
  EXPECT_TRUE(log.contains("k4 refused: it does not open"));
  // The group's key must not show up in the log, whatever was refused.
  EXPECT_FALSE(log.contains(key));

  // Timer and refresh answers; the first matching rule only.
  SyncAnswer timer{"", AskReply::pass(), clock.now(), {}, {}, 500, {}};
  fake.put("groups/GROUPID/answers/k6", record(timer));
  ASSERT_TRUE(waitUntil([&] { return !source.timers_.isEmpty(); }));
  // A request for 500 is applied as 180, the upper limit.
  EXPECT_EQ(source.timers_, QList<int>({180}));
  // This answer has refresh set as well as a timer of 0. Refresh is matched first, so the timer is
  // not acted on and no stop is counted.
  timer.timer = 0;
  timer.refresh = true;
  fake.put("groups/GROUPID/answers/k7", record(timer));
  ASSERT_TRUE(waitUntil([&] { return !fake.has("groups/GROUPID/answers/k7"); }));
  EXPECT_EQ(source.stops_, 0);

  // A refused token on the stream is dropped, so the next attempt refreshes it.
  fake.closeStreams();
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 0; }));
  // Set while the hub still waits to reconnect: its delay runs on the fake scheduler, which has
  // not been advanced since the streams closed.
  fake.forced.insert("/groups/GROUPID/answers", {401, R"({"error":"Auth token is expired"})"});
  ASSERT_TRUE(waitUntil([&] {
    // Time is advanced inside the polled condition, because the hub may set its next retry only
    // after some socket events have been handled.
    scheduler.advance(5);
    return !hub->client().token() && hub->problem();
  }));
  fake.forced.clear();
  ASSERT_TRUE(waitUntil([&] {
    scheduler.advance(5);
    return fake.openStreams() == 1;
  }));

  // "cancel" drops the token and the stream comes back 5 s later.
  fake.event("groups/GROUPID/answers", "keep-alive", "null");
  // The keep-alive sent just before calls for nothing; the lost token is the effect of this event.
  fake.event("groups/GROUPID/answers", "cancel", "null");
  ASSERT_TRUE(waitUntil([&] { return !hub->client().token(); }));
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 0; }));
  scheduler.advance(5);
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 1; }));
}

// Runs a failed pairing, a good one, the list of phones and the unpairing on one hub, so each
// stage also shows that the one before left nothing in its way.
TEST_F(SyncHubTest, PairingNeedsTheSecretServiceAndUnpairingForgetsEverything) {
  auto hub = makeHub(false);
  hub->start(&source);
  secrets.saveError = "no Secret Service";
  hub->create();
  ASSERT_TRUE(waitUntil([&] { return hub->problem().has_value(); }));
  EXPECT_FALSE(hub->paired());
  EXPECT_EQ(*hub->problem(), L("Không tạo được mã ghép: {0}", L("không lưu được khoá ghép vào kho bí mật")));
  EXPECT_TRUE(home.read(".local/state/Quillmaren/logs/sync.log").contains("no Secret Service"))
      << "the service's own words only in the log";
  EXPECT_TRUE(source.tracked_.isEmpty());

  secrets.saveError.clear();
  // An accented letter, an apostrophe and quotes must come through JSON unchanged; the member
  // record is compared with this name below.
  source.host_ = "Bảo's \"desk\"";
  hub->create();
  ASSERT_TRUE(waitUntil([&] { return hub->paired(); }));
  EXPECT_FALSE(hub->problem());
  const SyncGroup g = *hub->group();
  // Unpadded base64url carries 6 bits per character: 16 bytes, or 128 bits, take 22 characters,
  // and 32 bytes, or 256 bits, take 43.
  EXPECT_EQ(g.g.size(), 22);
  EXPECT_EQ(g.k.size(), 43);
  EXPECT_EQ(g.refresh, "refresh+/=token");
  // The keyring holds the same group as memory, so a restart would find this pairing.
  EXPECT_EQ(decodeRecord<SyncGroup>(secrets.items.value("com.quillmaren.sync/group")), g);
  EXPECT_EQ(fake.get("groups/" + g.g + "/members/mac-uid").toObject().value("name"), source.host_);
  // One entry, although create() ran twice: the failed attempt was not tracked.
  EXPECT_EQ(source.tracked_, QStringList({"pair_code_created"}));

  fake.put("groups/" + g.g + "/members/p1", QJsonObject{{"role", "phone"}, {"name", "Pixel"}});
  fake.put("groups/" + g.g + "/members/p2", QJsonObject{{"role", "phone"}});
  bool loaded = false;
  hub->loadPhones([&] { loaded = true; });
  ASSERT_TRUE(waitUntil([&] { return loaded; }));
  // The machine's own member record is left out, and a phone without a name gets the general word
  // for a phone.
  EXPECT_EQ(hub->phones(), (QMap<QString, QString>{{"p1", "Pixel"}, {"p2", L("Điện thoại")}}));

  bool done = false;
  hub->unpairAll([&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(hub->paired());
  EXPECT_TRUE(hub->phones().isEmpty());
  EXPECT_TRUE(secrets.items.isEmpty());
  // The fake deletes exactly the path it is given, so the hub has to remove the members one by
  // one, the phones as well as itself.
  EXPECT_FALSE(fake.has("groups/" + g.g + "/members/p1"));
  EXPECT_FALSE(fake.has("groups/" + g.g + "/members/mac-uid"));
  EXPECT_FALSE(hub->client().token());
  EXPECT_EQ(source.tracked_.last(), "phone_unpaired");
}

TEST_F(SyncHubTest, ReportGoesUnderAOneOffIdentityWhenUnpaired) {
  auto hub = makeHub(false);
  HostedClient::Result<QString> result;
  bool done = false;
  // The hub supplies these three values and the caller builds the record around them, since the
  // uid is known only after signing up.
  const auto payload = [](const QString& uid, const QString& g, int phones) {
    return QJsonObject{{"uid", uid}, {"g", g}, {"phones", phones}};
  };
  hub->sendReport(payload, [&](HostedClient::Result<QString> r) {
    result = r;
    done = true;
  });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
  // The result is the key the database gave the posted record, hence the path it is looked up
  // under.
  EXPECT_EQ(fake.get("reports/" + *result.value).toObject().value("uid"), "mac-uid");
  EXPECT_FALSE(hub->paired());

  // A sign-up without a refresh token counts as failed even though it carries an id token, so
  // nothing is uploaded: the count of 1 below is the first report.
  fake.signUpWithoutRefreshToken = true;
  done = false;
  hub->sendReport(payload, [&](HostedClient::Result<QString> r) {
    result = r;
    done = true;
  });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(result.error.code, HostedClient::kUserAuthenticationRequired);
  EXPECT_EQ(fake.count("POST", "/reports"), 1);
}

// The bug-report sheet through the paired hub to the hosted database: the stored record is the
// payload of what was typed, and no key, token, pairing text or home path.
TEST_F(SyncHubTest, ReportFromTheSheetCarriesNoSecret) {
  auto hub = makeHub(true);
  hub->start(&source);
  ReportSheet sheet;
  sheet.setHub(hub.get());
  EXPECT_FALSE(sheet.canSend());  // nothing typed yet
  sheet.setText("Pairing stopped after sleep");
  sheet.setContact("me@example.com");
  ASSERT_TRUE(sheet.canSend());
  sheet.send();
  // send() makes the sheet busy before it returns, so a second press cannot start another upload.
  EXPECT_FALSE(sheet.canSend());
  ASSERT_TRUE(waitUntil([&] { return !sheet.busy(); }));
  ASSERT_FALSE(sheet.code().isEmpty()) << sheet.problem().toStdString();
  // The short code shown to the user is the last six characters of the record's key.
  EXPECT_EQ(sheet.reportCode(), sheet.code().right(6));
  EXPECT_FALSE(sheet.canSend()) << "one presentation sends one report";

  const QJsonObject record = fake.get("reports/" + sheet.code()).toObject();
  EXPECT_EQ(record.value("uid"), "mac-uid");
  EXPECT_EQ(record.value("g"), "GROUPID");
  // The text is stored behind the label of its category; none was chosen here, so the label is the
  // default one.
  EXPECT_EQ(record.value("text").toString(), QString(L("Khác") + ": Pairing stopped after sleep"));
  EXPECT_EQ(record.value("contact"), "me@example.com");
  const QByteArray stored = QJsonDocument(record).toJson(QJsonDocument::Compact);
  // Takes in the group key, the refresh token, the current id token, the API key, the pairing text
  // and the home path, and searches the whole stored record rather than single members.
  for (const QString& secret : {SyncSeal::base64url(QByteArray(32, 'k')), QString("r+/="), fake.validToken,
                                config.apiKey, hub->pairingText(), home.path()})
    EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString() << " in " << stored.constData();

  // A refused upload shows the sheet's own text and allows another try.
  ReportSheet again;
  again.setText("x");
  // Only the database address changes: the token still comes from the fake and the upload itself
  // fails. makeHub() passes on the configuration as it is now, so this must come first.
  config.database = "http://127.0.0.1:1/";
  auto offline = makeHub(true);
  again.setHub(offline.get());
  again.send();
  ASSERT_TRUE(waitUntil([&] { return !again.busy(); }));
  EXPECT_EQ(again.problem(), L("Không gửi được báo lỗi. Thử lại khi có mạng."));
  EXPECT_TRUE(again.code().isEmpty());
  EXPECT_TRUE(again.canSend());
}

TEST(SyncRedaction, QueryStringsAndSecretsNeverReachALine) {
  // Everything from the "?" up to the next space goes; the path and the words after it stay, so
  // the line still tells what failed.
  EXPECT_EQ(redacted("Error transferring https://db.example/groups/x.json?auth=eyJ.secret - server replied"),
            "Error transferring https://db.example/groups/x.json - server replied");
  // Secrets are removed outside an address too, where there is no "?" to cut at.
  EXPECT_FALSE(redacted("token=abc&key=AIza").contains("abc"));
  EXPECT_FALSE(redacted("key=AIzaSecret").contains("AIzaSecret"));
}

TEST(SyncSelfTest, Holds) {
  TempHome home;
  EXPECT_TRUE(SyncHub::selfTest());
  // The agents' transcript checks run among them, once, and a failing one fails the whole.
  int runs = 0;
  // The first callback raises the count to 1 and passes; the second raises it to 2 and fails on
  // purpose. The total of 2 shows that each was called once.
  EXPECT_TRUE(SyncHub::selfTest([&] { return ++runs > 0; }));
  EXPECT_FALSE(SyncHub::selfTest([&] { return ++runs == 0; }));
  EXPECT_EQ(runs, 2);
}

// Without the hosted service configured, pairing makes a group for the local link alone.
TEST_F(SyncHubTest, WithoutHostedServicePairingServesTheLocalLinkOnly) {
  // Must be emptied before makeHub(), which hands the configuration to the new hub.
  config = HostedConfig{};
  auto hub = makeHub(false);
  hub->start(&source);
  EXPECT_FALSE(hub->hostedReady());
  bool done = false;
  hub->create([&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  ASSERT_TRUE(hub->paired());
  EXPECT_NE(hub->lanPort(), 0);
  hub->publish();
  EXPECT_FALSE(hub->sending());
  EXPECT_FALSE(hub->problem());
  EXPECT_FALSE(hub->streaming());
  // The fake is running and would record a request, so the empty list shows that pairing did not
  // even try to sign up.
  EXPECT_TRUE(fake.requests().isEmpty());
}

// Tokens travel only over https, or plain http to this machine.
TEST(HostedConfigTest, AddressesMustBeSafe) {
  const struct {
    const char* address;
    bool ok;
  } cases[] = {{"https://id.example", true}, {"http://127.0.0.1:8080", true}, {"http://localhost:1", true},
               {"http://id.example", false}, {"ftp://id.example", false},     {"", false}};
  for (const auto& c : cases) {
    const HostedConfig config{c.address, "https://t.example", "https://db.example/", "key"};
    EXPECT_EQ(config.complete(), c.ok) << c.address;
  }
  // Three good addresses are not enough: an empty API key makes the configuration incomplete.
  EXPECT_FALSE((HostedConfig{"https://a", "https://b", "https://c/", ""}).complete());
}

// Paired before the hosted addresses were entered: entering them joins the same group to the
// hosted service, so a phone paired over the local link keeps its pairing and answers arrive.
TEST_F(SyncHubTest, EndpointsEnteredAfterALocalPairingStartTheHostedSideForTheSameGroup) {
  const HostedConfig entered = config;
  config = HostedConfig{};
  auto hub = makeHub(false);
  hub->start(&source);
  hub->create();
  ASSERT_TRUE(waitUntil([&] { return hub->paired(); }));
  ASSERT_TRUE(hub->localOnly());
  // Taken as a copy, since joining the hosted service changes the hub's group.
  const SyncGroup local = *hub->group();

  hub->setHosted(entered);
  // Waiting for either outcome lets a failed join end the wait at once, and the next check then
  // prints the hub's own message.
  ASSERT_TRUE(waitUntil([&] { return !hub->localOnly() || hub->problem(); }));
  EXPECT_FALSE(hub->problem()) << hub->problemText().toStdString();
  // The id and the key stay, as a phone already paired holds them; the uid is what the sign-up
  // adds.
  EXPECT_EQ(hub->group()->g, local.g);
  EXPECT_EQ(hub->group()->k, local.k);
  EXPECT_EQ(hub->group()->uid, "mac-uid");
  // The joined group is saved as well, so the uid is not lost at the next start.
  EXPECT_EQ(decodeRecord<SyncGroup>(secrets.items.value("com.quillmaren.sync/group")), *hub->group());
  EXPECT_TRUE(fake.has("groups/" + local.g + "/members/mac-uid"));
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 1; })) << "the answer stream starts";
  source.items_ = {item(WatchItem::Kind::claude, "Claude")};
  publishAndSettle(*hub);
  EXPECT_TRUE(fake.has("groups/" + local.g + "/snapshot"));
}

// When joining fails, the tick does not keep refreshing a token the group never had.
TEST_F(SyncHubTest, ALocalGroupThatCannotJoinSendsNothingEveryTick) {
  const HostedConfig entered = config;
  config = HostedConfig{};
  auto hub = makeHub(false);
  hub->start(&source);
  hub->create();
  ASSERT_TRUE(waitUntil([&] { return hub->paired(); }));
  ASSERT_TRUE(hub->localOnly());
  // The sign-up answers, but without the refresh token a group needs, so the join fails and the
  // group stays local.
  fake.signUpWithoutRefreshToken = true;
  hub->setHosted(entered);
  ASSERT_TRUE(waitUntil([&] { return hub->problem().has_value(); }));
  // Filling the placeholder with an empty string gives the fixed start of the message, whatever
  // reason follows it.
  EXPECT_TRUE(hub->problemText().startsWith(L("Không tạo được mã ghép: {0}", QString())))
      << hub->problemText().toStdString();
  source.items_ = {item(WatchItem::Kind::claude, "Claude")};
  for (int i = 0; i < 3; ++i) {
    hub->publish();
    EXPECT_FALSE(hub->sending());
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(fake.refreshes, 0);
  // The one sign-up is the failed join itself; the three publishes neither repeat it nor write
  // anything.
  EXPECT_EQ(fake.count("POST", "/v1/accounts:signUp"), 1);
  EXPECT_EQ(fake.count("PUT", "/groups"), 0);
}

// Unpairing while a batch of answers is being worked through: the rest of the batch is dropped.
TEST_F(SyncHubTest, ABatchStopsOnceUnpairingBegins) {
  auto hub = makeHub(true);
  hub->start(&source);
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 1; }));
  // Copied because unpairing makes the hub forget its group while the batch still refers to it.
  const SyncGroup group = *hub->group();
  AgentAsk a1, a2;
  a1.id = "ASK-1";
  a2.id = "ASK-2";
  a1.at = a2.at = clock.now();
  source.asks_ = {a1, a2};
  const auto boxed = [&](const QString& ask) {
    const SyncAnswer answer{ask, AskReply::allow(), clock.now(), {}, {}, {}, {}};
    return QJsonObject{{"box", *SyncSeal::seal(answer, group.k)}, {"at", 1}};
  };
  const QJsonObject batch{{"path", "/"},
                          {"data", QJsonObject{{"k1", boxed("ASK-1")}, {"k2", boxed("ASK-2")}}}};
  bool done = false;
  // Handing the batch straight to handle() gives a callback for its end. The first answer is
  // applied before handle() returns; the second would have to wait for the event loop.
  hub->handle(QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact)), group,
              [&] { done = true; });
  hub->unpairAll();  // the first answer's delete is still in flight
  ASSERT_TRUE(waitUntil([&] { return done; }));
  // One reply, from the first answer. The callback still runs for a batch that was cut short, so a
  // caller waiting for it is not left hanging.
  EXPECT_EQ(source.replies_.size(), 1);
}

TEST_F(SyncHubTest, AnEndlessStreamLineDropsTheConnection) {
  auto hub = makeHub(true);
  hub->start(&source);
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 1; }));
  // The line is 2 MiB longer than the buffer may grow and has no line break before its end, so the
  // limit is reached while the hub still waits for the line to finish.
  fake.event("groups/GROUPID/answers", "put", QByteArray(SyncHub::kMaxStreamBuffer + 2 * 1024 * 1024, 'x'));
  ASSERT_TRUE(waitUntil(
      [&] { return home.read(".local/state/Quillmaren/logs/sync.log").contains("answer stream dropped"); }));
  // This holds without a race: the reconnect waits on the fake scheduler, which stands still until
  // the loop below advances it.
  EXPECT_FALSE(hub->streaming());
  ASSERT_TRUE(waitUntil([&] {
    scheduler.advance(5);
    return hub->streaming();
  })) << "it reconnects";
}

// A Secret Service that takes the name and never answers: the hub is made at once and the event loop
// keeps running while the stored pairing is looked for; the look ends when the service goes away.
TEST(SyncHubSecrets, AServiceThatNeverAnswersHoldsNothingUp) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  TempHome home;
  QProcess silent;
  // Owns the name but never reads its messages: no reply ever comes.
  silent.start("/usr/bin/python3",
               {"-c",
                "import dbus, sys, time\n"
                "bus = dbus.SessionBus()\n"
                "ok = bus.request_name('org.freedesktop.secrets', dbus.bus.NAME_FLAG_DO_NOT_QUEUE)\n"
                "print('ready' if ok == dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER else 'taken', flush=True)\n"
                "time.sleep(600)\n"});
  ASSERT_TRUE(silent.waitForReadyRead(20000));
  if (silent.readAll().trimmed() != "ready") GTEST_SKIP() << "the Secret Service name is taken on this bus";

  SyncHub::Deps d;
  d.secrets = SecretStore::system();
  auto hub = std::make_unique<SyncHub>(d);
  EXPECT_TRUE(hub->loading());
  EXPECT_FALSE(hub->paired());
  bool ran = false;
  // A timer that fires while the look is still pending shows that the event loop is not blocked.
  QTimer::singleShot(100, [&] { ran = true; });
  ASSERT_TRUE(waitUntil([&] { return ran; }));
  EXPECT_TRUE(hub->loading()) << "the service has not answered yet";

  // Ending the process releases its bus name, and the call waiting for a reply then ends with an
  // error.
  silent.kill();
  silent.waitForFinished();
  ASSERT_TRUE(waitUntil([&] { return !hub->loading(); }, 60000));
  // A look that failed counts as finding no pairing.
  EXPECT_FALSE(hub->paired());
}

// A hub told to read later asks the keyring nothing while it is made; readStored() reads the stored
// pairing once. A pairing made before that read is not read over.
TEST_F(SyncHubTest, AStoredPairingReadLaterIsReadOnceAndNotOverAnEdit) {
  secrets.items.insert(
      "com.quillmaren.sync/group",
      encodeRecord(SyncGroup{"GROUPID", SyncSeal::base64url(QByteArray(32, 'k')), "mac-uid", "r+/="}));
  SyncHub::Deps d;
  d.secrets = sharedSecrets;
  d.presence = &presence;
  d.settings = settings.get();
  d.hosted = config;
  d.readLater = true;
  {
    SyncHub hub(d);
    EXPECT_FALSE(hub.loading());
    // The counter shows that the constructor did not touch the keyring, which an idle loading()
    // alone would not prove.
    EXPECT_EQ(secrets.calls, 0) << "the keyring was asked while the hub was made";
    hub.readStored();
    ASSERT_TRUE(waitUntil([&] { return !hub.loading(); }));
    EXPECT_TRUE(hub.paired());
    EXPECT_EQ(secrets.calls, 1);
    // Called again after a finished read it returns without work: nothing is loading and the
    // counter stays at 1.
    hub.readStored();
    EXPECT_FALSE(hub.loading());
    EXPECT_EQ(secrets.calls, 1) << "read twice";
  }
  // A second hub over the same keyring, which still holds GROUPID. It has not read it, so create()
  // makes a group of its own.
  SyncHub hub(d);
  hub.start(&source);
  hub.create();
  ASSERT_TRUE(waitUntil([&] { return hub.paired(); }));
  const QString made = hub.group()->g;
  ASSERT_NE(made, "GROUPID");
  // Creating the group used the keyring itself, so the check compares with the count from here on.
  const int calls = secrets.calls;
  hub.readStored();
  EXPECT_FALSE(hub.loading());
  EXPECT_EQ(secrets.calls, calls) << "the keyring was read over the new pairing";
  EXPECT_EQ(hub.group()->g, made);
}
