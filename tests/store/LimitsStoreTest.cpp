/*
 * Runs a Model on a test home folder, a settable clock and recorded toasts to check how usage
 * limits and loaded local models are read, shown and warned about. The model tests put their
 * files, environment and watched items in place before make, because the first tick already reads
 * limits and starts background queries. Answers from those queries come in through the event loop,
 * so tests wait on the model's busy flags before looking at results. Later steps change a file,
 * the clock or the items and call a refresh directly instead of waiting for a tick.
 */
#include "ModelTestSupport.h"

#include "agents/FakeLocalServer.h"
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "store/Dump.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QThread>

namespace {
QDateTime utc(const char* iso) {
  return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Lets queued results of background work arrive; gives up after a generous bound.
template <class F>
bool waitFor(F done) {
  // The bound is measured in real time, since the tests' own clock moves only when told to.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 15000) {
    // Queued results are delivered on this thread, so sleeping alone would never let the condition
    // come true.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  // Asked once more after the loop, so a result that arrived in the last round still counts when
  // the time is up.
  return done();
}

// Builds a status file with a five-hour window alone, its reset written in whole epoch seconds.
// Limits read from it therefore hold one window, which tells them apart from a usage report with
// several.
QByteArray statusFile(double used, const QDateTime& resets) {
  return R"({"rate_limits":{"five_hour":{"used_percentage":)" + QByteArray::number(used) +
         R"(,"resets_at":)" + QByteArray::number(resets.toSecsSinceEpoch()) + "}}}";
}
}  // namespace

// Fixture for tests that look at limits and the toasts they raise. The sync object it hands to the
// model is also kept here, so a test can read and clear what the model posted.
class StoreLimits : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    L10n::testing = true;
    // The settings are shared by the whole process, so modules and the 80 % warning threshold are
    // set afresh instead of being inherited from an earlier test.
    AppSettings::shared().setDisabled({});
    AppSettings::shared().setLimitWarn(80);
  }
  void TearDown() override {
    StoreTest::TearDown();
    L10n::testing = false;
    // The variable belongs to the process and would otherwise send later tests to a server that
    // has already closed.
    qunsetenv("QUILLMAREN_OLLAMA_URL");
  }
  // Stores the items for the model that make builds next. Once a model exists, tests change its
  // items with setItems.
  void watch(const QList<WatchItem>& items) { Prefs::standard().set("items", Model::encodeItems(items)); }
  StoreSources recordingToasts(const QString& procRoot = {}) {
    StoreSources s = recording(procRoot);
    s.sync = sync;
    return s;
  }
  QStringList names() const {
    QStringList out;
    for (const ProviderLimits& p : model->limits()) out << p.name;
    return out;
  }
  std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>();
  // Bound to the list inside sync, so it must stay declared after it: members are initialised in
  // order of declaration.
  QList<Toast>& toasts = sync->recorded;
};

TEST_F(StoreLimits, CodexRateLimitLogReachesLimitsAndTheDump) {
  const QDateTime now = utc("2026-11-11T06:53:20Z");
  clock.setNow(now);
  const QString log = home.write(".codex/sessions/2026/11/11/rollout-a.jsonl",
                                 fixture("agents/limits/codex-rate-limits.jsonl"));
  QFile f(log);
  f.open(QIODevice::ReadWrite);
  // The file was written at the real time, which has nothing to do with the test's clock. Its age
  // is set to one minute by that clock.
  f.setFileTime(now.addSecs(-60), QFileDevice::FileModificationTime);
  f.close();
  watch({enabledItem(WatchItem::Kind::codex, "Codex")});

  make(recordingToasts());  // the first tick refreshes the limits
  ASSERT_EQ(names(), QStringList{"Codex"});
  const ProviderLimits& codex = model->limits()[0];
  EXPECT_EQ(codex.kind, WatchItem::Kind::codex);
  // This is neither the clock's time nor the file's 06:52:20, so the update time has to come from
  // inside the log.
  EXPECT_EQ(codex.updated, utc("2026-11-11T06:41:00Z"));
  const QDateTime far = QDateTime::fromSecsSinceEpoch(4000000000, Qt::UTC);
  const QDateTime past = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
  // The second window's reset lies far in the past; it stays in the list, with 0 used.
  EXPECT_EQ(codex.windows, (QList<LimitWindow>{{"5h", 2, far}, {"7d", 0, past}}));

  // The expected text uses the same system locale and local time zone, so the test holds on
  // machines with other formats.
  const QLocale locale = QLocale::system();
  EXPECT_EQ(
      dumpLimitLines(model->limits()),
      QStringList{"Limit Codex: 5h 2% (reset " + locale.toString(far.toLocalTime(), QLocale::ShortFormat) +
                  "), 7d 0% (reset " + locale.toString(past.toLocalTime(), QLocale::ShortFormat) + ")"});
  EXPECT_TRUE(toasts.isEmpty());  // 2 % is far below the threshold
}

TEST_F(StoreLimits, WarningsOncePerLevelAndWindowPeriod) {
  const QDateTime now = utc("2026-11-03T10:00:00Z");
  clock.setNow(now);
  // The extra 30 s leave 2 h 0 min 30 s to go, which the last step expects as "2 giờ 0 phút".
  const QDateTime resets = now.addSecs(2 * 3600 + 30);
  watch({enabledItem(WatchItem::Kind::claude, "Claude")});
  // Starts at 10 %, under the threshold, so no level has been warned about before the steps begin.
  home.write(".claude/quillmaren-status.json", statusFile(10, resets));
  make(recordingToasts());
  ASSERT_EQ(names(), QStringList{"Claude"});
  const QString resetText = LimitWindow{"5h", 0, resets}.resetText(now);

  struct Step {
    double used;
    QString title;  // empty: no warning
    QString subtitle;
    QString symbol;
    QColor tint;
  };
  const QColor orange("#FF9500"), red("#FF3B30");
  const QString gauge = "gauge.with.dots.needle.100percent";
  // The order matters, because one model remembers the levels already announced. With the
  // threshold at 80, 83 warns first, 86 warns again for reaching 85, and 87 adds nothing. The
  // title cuts the fraction off, so 99.5 reads 99%, and 130 is worded as used up instead of
  // showing a number.
  const QList<Step> steps = {
      {83, "Claude đã dùng 83% giới hạn 5h", "Đặt lại lúc " + resetText, gauge, orange},
      {86, "Claude đã dùng 86% giới hạn 5h", "Đặt lại lúc " + resetText, gauge, orange},
      {87, "", "", "", {}},  // still level 85
      {95, "Claude đã dùng 95% giới hạn 5h", "Đặt lại lúc " + resetText, gauge, red},
      {99.5, "Claude đã dùng 99% giới hạn 5h", "Đặt lại lúc " + resetText, gauge, red},
      {130, "Claude đã hết giới hạn 5h", "Chờ đến " + resetText + " (còn 2 giờ 0 phút)", "hourglass", red},
  };
  for (const Step& s : steps) {
    // Emptied for each step, so the count below covers this refresh alone.
    toasts.clear();
    home.write(".claude/quillmaren-status.json", statusFile(s.used, resets));
    model->refreshLimits(now);
    if (s.title.isEmpty()) {
      EXPECT_TRUE(toasts.isEmpty()) << s.used;
      continue;
    }
    ASSERT_EQ(toasts.size(), 1) << s.used;
    const Toast& t = toasts[0];
    EXPECT_EQ(t.title, s.title);
    EXPECT_EQ(t.subtitle, s.subtitle);
    EXPECT_EQ(t.symbol, s.symbol);
    EXPECT_EQ(t.tint, s.tint) << s.used;
    EXPECT_EQ(t.event, SoundEvent::limitWarn);
    EXPECT_TRUE(t.sticky);
    EXPECT_FALSE(t.toPhone);
  }

  // A new window period warns again.
  toasts.clear();
  // 86 % was already passed in the old period, so the reset time five hours later is what makes it
  // new.
  home.write(".claude/quillmaren-status.json", statusFile(86, resets.addSecs(5 * 3600)));
  model->refreshLimits(now);
  EXPECT_EQ(toasts.size(), 1);
}

TEST_F(StoreLimits, ModuleOffOrProviderUnwatchedGivesNoLimits) {
  const QDateTime now = utc("2026-11-03T10:00:00Z");
  clock.setNow(now);
  // The file shows 90 % from the start, so the empty lists below come from the watched items and
  // not from missing data.
  home.write(".claude/quillmaren-status.json", statusFile(90, now.addSecs(3600)));
  watch({enabledItem(WatchItem::Kind::codex, "Codex")});
  AppSettings::shared().setDisabled({});
  make(recordingToasts());
  EXPECT_TRUE(model->limits().isEmpty());  // Claude unwatched, no Codex log

  WatchItem claude = enabledItem(WatchItem::Kind::claude, "Claude");
  // An item that is present but disabled counts the same as one that is absent.
  claude.enabled = false;
  model->setItems({enabledItem(WatchItem::Kind::codex, "Codex"), claude});
  model->refreshLimits(now);
  EXPECT_TRUE(model->limits().isEmpty());

  claude.enabled = true;
  model->setItems({claude});
  model->refreshLimits(now);
  EXPECT_EQ(names(), QStringList{"Claude"});
  // Toasts have not been cleared since the start, so this also shows that the refreshes without
  // Claude raised none.
  EXPECT_EQ(toasts.size(), 1);

  int changes = 0;
  QObject::connect(model.get(), &Model::limitsChanged, [&] { ++changes; });
  model->refreshLimits(now);
  EXPECT_EQ(changes, 0);  // equal lists are not written again
  toasts.clear();
  AppSettings::shared().setDisabled({ModuleID::limits});
  model->refreshLimits(now);
  // Switching the module off empties the list at the next refresh, with one change signal and no
  // warning, although the file still says 90 %.
  EXPECT_TRUE(model->limits().isEmpty());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(toasts.isEmpty());
  AppSettings::shared().setDisabled({});
}

class StoreClaudeUsage : public StoreLimits {
 protected:
  // The script appends its arguments to a calls file, sleeps for the delay, then prints usage.txt.
  // A delay above zero keeps the process alive long enough to be observed.
  void tool(const QByteArray& output, const char* delay = "0") {
    home.write("usage.txt", output);
    const QString path =
        home.write(".local/bin/claude", QByteArray("#!/bin/sh\necho \"$@\" >> \"$HOME/calls\"\nsleep ") +
                                            delay + "\ncat \"$HOME/usage.txt\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QStringList calls() const { return QString::fromUtf8(home.read("calls")).split('\n', Qt::SkipEmptyParts); }
};

TEST_F(StoreClaudeUsage, FreshReportWinsOverTheStatusFileUntilItIsOld) {
  const QDateTime now = utc("2026-11-03T10:00:00Z");
  clock.setNow(now);
  home.write(".claude/quillmaren-status.json", statusFile(42.5, now.addSecs(3600)));
  // The added line resets at 5:05pm in Saigon, which is 10:05 UTC and so five minutes after the
  // clock's start.
  tool(fixture("agents/limits/claude-usage.txt") +
       "Current week (all models): 34% used · resets Nov 3 at 5:05pm (Asia/Saigon)\n");
  watch({enabledItem(WatchItem::Kind::claude, "Claude")});
  make(recordingToasts());  // the first tick starts the query
  ASSERT_TRUE(waitFor([&] { return !model->usageBusy(); }));
  EXPECT_EQ(calls(), QStringList{"-p /usage --no-session-persistence"});
  EXPECT_FALSE(model->usageProc());
  ASSERT_TRUE(model->claudeUsage());
  ASSERT_EQ(names(), QStringList{"Claude"});  // the answer refreshed the limits at once
  EXPECT_EQ(model->limits()[0].windows.size(), 3);
  // 34 comes from the report; the status file would have given 42.5.
  EXPECT_EQ(model->limits()[0].windows[0].used, 34);

  // Ten minutes on, the last "7d" line (reset 10:05) has passed and counts as unused.
  clock.advance(600);
  // The clock now reads 10:10, past that reset.
  model->refreshLimits(clock.now());
  ASSERT_EQ(model->limits()[0].windows.size(), 3);
  EXPECT_EQ(model->limits()[0].windows[2].used, 0);
  // The refresh does not renew the report's time: its age keeps counting from when the answer
  // came.
  EXPECT_EQ(model->limits()[0].updated, now);

  // Past 900 s the status file speaks again.
  clock.advance(301);
  // 600 + 301 = 901 s, just over the limit. The status file's window resets at 11:00 and is still
  // running, so its 42.5 stands.
  model->refreshLimits(clock.now());
  ASSERT_EQ(model->limits()[0].windows.size(), 1);
  EXPECT_EQ(model->limits()[0].windows[0].used, 42.5);
}

TEST_F(StoreClaudeUsage, OneQueryAtATimeAndItsProcessIsKnown) {
  clock.setNow(utc("2026-11-03T10:00:00Z"));
  tool(fixture("agents/limits/claude-usage.txt"), "1");
  watch({enabledItem(WatchItem::Kind::claude, "Claude")});
  make(recordingToasts());
  ASSERT_TRUE(waitFor([&] { return model->usageProc().has_value(); }));
  // Signal 0 delivers nothing and only tests that the process exists.
  EXPECT_EQ(::kill(pid_t(*model->usageProc()), 0), 0);
  // Called while the one-second script still runs; the single recorded call below shows that no
  // second query was started.
  model->refreshClaudeUsage();
  ASSERT_TRUE(waitFor([&] { return !model->usageBusy(); }));
  EXPECT_EQ(calls().size(), 1);
  EXPECT_FALSE(model->usageProc());
  EXPECT_TRUE(model->claudeUsage());
}

TEST_F(StoreClaudeUsage, TheQueryItselfIsNoSessionRow) {
  clock.setNow(utc("2026-11-03T10:00:00Z"));
  tool(fixture("agents/limits/claude-usage.txt"), "2");
  watch({enabledItem(WatchItem::Kind::claude, "Claude")});
  home.write("proc/stat", "btime 1767225600\n");
  // With its own proc folder the model sees just the processes written there, not those of the
  // machine.
  make(recordingToasts(home.path() + "/proc"));
  ASSERT_TRUE(waitFor([&] { return model->usageProc().has_value(); }));
  // Both look like running Claude sessions; only the other one is the user's.
  for (const qint64 pid : {*model->usageProc(), qint64(4242)}) {
    const QByteArray n = QByteArray::number(pid);
    const QString name = QString::number(pid);
    // The query's pid is known only once it has started, so both entries are written now, alike
    // except for the pid.
    home.write("proc/" + name + "/stat", n + " (claude) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 1000 0 0\n");
    home.write(".claude/sessions/" + name + ".json", R"({"pid":)" + n + R"(,"status":"idle"})");
  }
  model->tick();
  QStringList rows;
  for (const ItemState& state : model->states())
    for (const Job& job : state.jobs) rows << job.id;
  EXPECT_EQ(rows, QStringList{"4242"});
  // Waits for the two-second script, so the query is over before the fixture is torn down.
  ASSERT_TRUE(waitFor([&] { return !model->usageBusy(); }));
}

TEST_F(StoreClaudeUsage, ReportWithoutNumbersKeepsThePreviousAnswer) {
  clock.setNow(utc("2026-11-03T10:00:00Z"));
  tool("Error: please log in\n");
  watch({enabledItem(WatchItem::Kind::claude, "Claude")});
  make(recordingToasts());
  ASSERT_TRUE(waitFor([&] { return !model->usageBusy(); }));
  EXPECT_EQ(calls().size(), 1);
  // The tool ran, but its text holds no figures and no earlier answer exists, so there is neither
  // a report nor a limit.
  EXPECT_FALSE(model->claudeUsage());
  EXPECT_TRUE(model->limits().isEmpty());
}

TEST_F(StoreLimits, AntigravityAnswerJoinsAfterClaudeAndCodex) {
  const QDateTime now = utc("2026-11-11T06:53:20Z");
  clock.setNow(now);
  FakeLocalServer server;
  server.answer("/exa.language_server_pb.LanguageServerService/GetUserStatus",
                fixture("agents/limits/antigravity-status.json"));
  // The file names this test's own pid, a process certain to be alive, and the port of the fake
  // server.
  home.write(".gemini/antigravity/daemon/ls.json", R"({"pid":)" + QByteArray::number(getpid()) +
                                                       R"(,"httpPort":)" + QByteArray::number(server.port()) +
                                                       R"(,"csrfToken":"t"})");
  home.write(".claude/quillmaren-status.json", statusFile(10, now.addSecs(3600)));
  const QString log = home.write(".codex/sessions/r.jsonl", fixture("agents/limits/codex-rate-limits.jsonl"));
  QFile f(log);
  f.open(QIODevice::ReadWrite);
  f.setFileTime(now, QFileDevice::FileModificationTime);
  f.close();
  WatchItem agy = enabledItem(WatchItem::Kind::process, "Antigravity agent");
  agy.cli = "agy";
  // Stored in another order than the one expected below, which shows that the list does not follow
  // the items.
  watch({agy, enabledItem(WatchItem::Kind::codex, "Codex"), enabledItem(WatchItem::Kind::claude, "Claude")});

  make(recordingToasts());
  ASSERT_TRUE(waitFor([&] { return !model->antigravityBusy(); }));
  ASSERT_TRUE(model->antigravityLimits());
  EXPECT_EQ(names(), (QStringList{"Claude", "Codex"}));  // shown from the next refresh on
  model->refreshLimits(now);
  EXPECT_EQ(names(), (QStringList{"Claude", "Codex", "Antigravity"}));

  // Without an Antigravity item its value is dropped on the 60th tick.
  model->setItems({enabledItem(WatchItem::Kind::claude, "Claude")});
  while (model->ticks() % 60 != 0) model->tick();
  // The loop stops with the count at a multiple of 60. One more tick makes the check hold whether
  // the count is raised before or after it is tested.
  model->tick();
  EXPECT_FALSE(model->antigravityLimits());
  EXPECT_EQ(names(), QStringList{"Claude"});
}

// ---- Local models ---------------------------------------------------------------------------

TEST(LocalModelServers, KeysByBundleThenProcess) {
  auto keyOf = [](const char* bundle, const char* process) {
    WatchItem i;
    if (bundle) i.bundleID = QString::fromLatin1(bundle);
    i.process = QString::fromLatin1(process);
    // A dash stands for an item that belongs to no known model server.
    return Model::modelServer(i).value_or("-");
  };
  // The bundle decides even when the process name points to the other server.
  EXPECT_EQ(keyOf("ai.elementlabs.lmstudio", "ollama"), "lmstudio");
  EXPECT_EQ(keyOf("lm-studio", ""), "lmstudio");
  EXPECT_EQ(keyOf("com.electron.ollama", "ollama"), "ollama");
  // Matching is case-sensitive: a capital letter in the process name here, or in the bundle below,
  // gives no key.
  EXPECT_EQ(keyOf(nullptr, "Ollama"), "-");
  EXPECT_EQ(keyOf("ai.elementlabs.LMStudio", "x"), "-");
}

TEST_F(StoreLimits, OllamaModelsNameItsRow) {
  FakeLocalServer ollama;
  ollama.answer("/api/ps", fixture("agents/limits/ollama-ps.json"));
  // Set before make, since the first tick already sends the request.
  qputenv("QUILLMAREN_OLLAMA_URL", ollama.base());
  WatchItem o = enabledItem(WatchItem::Kind::process, "Ollama");
  o.process = "ollama";
  watch({o});
  make(recordingToasts());
  // The event loop has not run since make, so no answer can have been taken in.
  EXPECT_EQ(model->modelLine(o), "Chưa nạp model");  // nothing read yet
  ASSERT_TRUE(waitFor([&] { return !model->localModelsBusy(); }));
  EXPECT_EQ(ollama.requests().size(), 1);
  EXPECT_EQ(model->modelTitle(o), "qwen3:1.7b, gemma3:4b");
  EXPECT_EQ(model->modelLine(o), "Đã nạp qwen3:1.7b, gemma3:4b");
  EXPECT_EQ(model->modelBusy(o), "Đang chạy");

  // The server goes away: the next read leaves no names.
  QByteArray dead;
  {
    FakeLocalServer closed;
    // Takes the address of a server that closes at the end of this block, leaving a port where
    // nothing answers.
    dead = closed.base();
  }
  // Changed after the model was built, so the address has to be looked up again at the next read.
  qputenv("QUILLMAREN_OLLAMA_URL", dead);
  model->refreshLocalModels();
  ASSERT_TRUE(waitFor([&] { return !model->localModelsBusy(); }));
  EXPECT_EQ(model->modelTitle(o), std::nullopt);
  EXPECT_EQ(model->modelLine(o), "Chưa nạp model");
  EXPECT_EQ(model->modelBusy(o), std::nullopt);
}

TEST_F(StoreLimits, DisabledOrStoppedRunnersAreNotAsked) {
  FakeLocalServer ollama;
  ollama.answer("/api/ps", fixture("agents/limits/ollama-ps.json"));
  qputenv("QUILLMAREN_OLLAMA_URL", ollama.base());
  WatchItem o = enabledItem(WatchItem::Kind::process, "Ollama");
  o.process = "ollama";
  o.enabled = false;
  WatchItem studio = enabledItem(WatchItem::Kind::app, "LM Studio");
  studio.bundleID = "lm-studio";
  const QString tool = home.write(
      ".lmstudio/bin/lms", "#!/bin/sh\ncat '" + fixturePath("agents/limits/lms-ps.json").toUtf8() + "'\n");
  QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
  watch({o, studio});
  StoreSources s = recordingToasts();
  auto desktop = std::make_shared<FakeDesktop>();
  s.desktop = desktop;
  // A reference into the desktop object the model shares, so the assignment further down changes
  // what the model sees as running.
  QList<RunningApp>& running = desktop->apps;
  make(s);
  ASSERT_TRUE(waitFor([&] { return !model->localModelsBusy(); }));
  // The fake server would have answered, so no request means the disabled item was passed over.
  EXPECT_TRUE(ollama.requests().isEmpty());
  EXPECT_FALSE(model->localModels().contains("lmstudio"));  // LM Studio is not running
  EXPECT_EQ(model->modelLine(studio), "Chưa nạp model");

  running = {RunningApp{QStringLiteral("lm-studio.desktop"), "LM Studio", 4242, "lm-studio"}};
  // With LM Studio now listed as running, the same refresh runs its lms tool and gets the names.
  model->refreshLocalModels();
  ASSERT_TRUE(waitFor([&] { return !model->localModelsBusy(); }));
  EXPECT_EQ(model->modelTitle(studio), "Gemma 4 26B, qwen-7b, phi-4");
  // The second read leaves the disabled Ollama item alone as well.
  EXPECT_TRUE(ollama.requests().isEmpty());
}
