// The store's rows and asks from agent session files, with a fixture process table.
#include "../store/ModelTestSupport.h"

#include "l10n/L10n.h"
#include "model/Presets.h"
#include "settings/AppSettings.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>

namespace {
// Tests write their inputs into the temporary home first, as process entries, session files and
// logs, and then build the model over them with make(services()). Expected texts are Vietnamese.
class SessionRows : public StoreTest {
 protected:
  // The base class goes first because the home and the clock used below come from it. The language
  // switch is global, so TearDown puts it back.
  void SetUp() override {
    StoreTest::SetUp();
    L10n::testing = true;
    // A value inherited from the developer's shell would point the Claude look-up away from the
    // temporary home.
    qunsetenv("CLAUDE_CONFIG_DIR");
    AppSettings::shared().setDisabled({});
    // Database and log dates are real file dates: run the clock at the real time.
    clock.setNow(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC));
    home.write("proc/stat", "btime 1767225600\n");
  }
  void TearDown() override {
    StoreTest::TearDown();
    L10n::testing = false;
  }

  // One process of the fixture table, with its CPU time in clock ticks.
  void process(int pid, int ppid, const QByteArray& name, int cpuTicks = 0) {
    // Follows the field order of /proc/<pid>/stat: the parent comes right after the state, and
    // cpuTicks lands in field 14, user time. Calling this again with the same pid overwrites the
    // entry, which is how a test lets CPU time grow.
    home.write("proc/" + QString::number(pid) + "/stat",
               QByteArray::number(pid) + " (" + name + ") S " + QByteArray::number(ppid) +
                   " 1 1 0 -1 0 0 0 0 0 " + QByteArray::number(cpuTicks) + " 0 0 0 20 0 1 0 1000 0 0\n");
  }
  StoreSources services() { return recording(home.path() + "/proc"); }
  // Gives nullptr when no item of that name has a state. The pointer leads into the model's list,
  // so look it up again after a tick instead of keeping it.
  const ItemState* state(const QString& name) const {
    for (const ItemState& s : model->states())
      if (s.item.name == name) return &s;
    return nullptr;
  }
  QByteArray iso(double secondsAgo) const {
    return clock.now().addMSecs(-qint64(secondsAgo * 1000)).toString(Qt::ISODateWithMs).toUtf8();
  }
  // A Codex log under the sessions folder, dated now.
  void codexLog(const QString& name, const QByteArray& cwd, const QByteArray& thread,
                const QByteArray& body) {
    const QString path = home.write(".codex/sessions/2026/01/01/" + name,
                                    R"({"type":"session_meta","payload":{"session_id":")" + thread +
                                        R"(","cwd":")" + cwd + "\"}}\n" + body);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The folder name says January 2026, but the file date is set to the test clock so that the
    // log counts as recent.
    f.setFileTime(clock.now(), QFileDevice::FileModificationTime);
  }
  QByteArray started(double secondsAgo) const {
    return R"({"timestamp":")" + iso(secondsAgo) +
           R"(","type":"event_msg","payload":{"type":"task_started"}})"
           "\n";
  }
  // The arguments are a JSON document inside a JSON string, hence the doubled quoting. The text
  // goes in unescaped at the inner level, so it must hold no quotes or backslashes.
  QByteArray question(const QByteArray& call, const QByteArray& text) const {
    return R"({"timestamp":")" + iso(5) +
           R"(","type":"response_item","payload":{"type":"function_call","name":"request_user_input","call_id":")" +
           call + R"(","arguments":"{\"questions\":[{\"question\":\")" + text +
           R"(\",\"options\":[\"JSON\",\"YAML\"]}]}"}})"
           "\n";
  }
};
}  // namespace

TEST_F(SessionRows, ClaudeSessionsOfRunningClaudeProcessesBecomeRows) {
  process(777, 1, "claude");
  process(790, 777, "cargo", 0);
  process(778, 1, "claude");
  process(779, 1, "node");  // a session whose process is not Claude's
  process(781, 1, "claude");
  // 90 seconds ago, shown below as one full minute because the rest is cut off.
  const qint64 updated = clock.now().toMSecsSinceEpoch() - 90'000;
  home.write(".claude/sessions/a.json", R"({"pid":777,"status":"busy","name":"fix bug","statusUpdatedAt":)" +
                                            QByteArray::number(updated) + "}");
  home.write(".claude/sessions/b.json", R"({"pid":778,"status":"idle","cwd":"/home/u/webapp"})");
  home.write(".claude/sessions/c.json", R"({"pid":779,"status":"busy"})");
  home.write(".claude/sessions/d.json", R"({"pid":780,"status":"busy"})");  // no such process
  home.write(".claude/sessions/e.json", R"({"pid":781,"status":"busy"})");

  make(services());
  const ItemState* claude = state("Claude");
  ASSERT_TRUE(claude);
  // Five session files give three rows: 779 belongs to node and 780 to no process at all.
  ASSERT_EQ(claude->jobs.size(), 3);
  EXPECT_EQ(claude->jobs[0], (Job{"777", "fix bug", "Đang làm việc · 1 phút", true}));
  EXPECT_EQ(claude->jobs[1].id, QStringLiteral("781"));
  EXPECT_EQ(claude->jobs[1].title, QStringLiteral("Claude"));
  EXPECT_TRUE(claude->jobs[1].working);
  // Without a name the title is the last folder of cwd; 781 above has neither and falls back to
  // "Claude".
  EXPECT_EQ(claude->jobs[2], (Job{"778", "webapp", "Đang chờ", false}));  // idle rows come last

  // The busy session names its busiest descendant once the process pass has sampled it.
  process(790, 777, "cargo", 200);
  // CPU use comes from the difference between two readings: cargo stood at 0 ticks when the model
  // was made and stands at 200 now. The clock has to move between them.
  clock.advance(1);
  model->tick();
  EXPECT_EQ(state("Claude")->jobs[0].detail, QStringLiteral("▶ cargo · 1 phút"));
}

TEST_F(SessionRows, CodexLogMidTaskIsARowAndItsQuestionAnAsk) {
  // Only this log has a task_started event, so only it becomes a row. The second log still yields
  // its question, which shows that asks do not depend on a running task.
  codexLog("rollout-a.jsonl", "/w/api", "th-9", started(30) + question("call_7", "Format?"));
  codexLog("rollout-b.jsonl", "/w/g-p-6789", "th-8", question("call_8", "Which?"));
  StoreSources s = services();
  // Wraps the real session reader and replaces it in the sources before they are moved into the
  // model. The local pointer keeps the fake alive for `sent`, which refers to its list.
  auto agents = std::make_shared<FakeAgentSessions>(s.agents);  // real sessions, replies kept here
  s.agents = agents;
  const QList<QPair<QString, QString>>& sent = agents->replies;
  Model& m = make(std::move(s));

  const ItemState* codex = state("Codex");
  ASSERT_TRUE(codex);
  ASSERT_EQ(codex->jobs.size(), 1);
  EXPECT_EQ(codex->jobs[0], (Job{"rollout-a.jsonl", "api", "Đang chạy · 30 giây", true}));

  ASSERT_EQ(m.asks().size(), 2);
  QHash<QString, AgentAsk> asks;
  // Indexed by id, so the test does not rely on the order of the asks. An id joins agent, thread
  // and call.
  for (const AgentAsk& a : m.asks()) asks.insert(a.id, a);
  ASSERT_TRUE(asks.contains("codex|th-9|call_7"));
  const AgentAsk ask = asks.value("codex|th-9|call_7");
  EXPECT_EQ(ask.session, QStringLiteral("api"));
  EXPECT_EQ(ask.summary, QStringLiteral("Format?"));
  EXPECT_EQ(ask.tool, QStringLiteral("request_user_input"));
  EXPECT_EQ(ask.agent, AgentKind::codex);
  EXPECT_EQ(ask.pid, 0);
  EXPECT_EQ(asks.value("codex|th-8|call_8").session, QStringLiteral("Codex"));  // "g-p-" titles

  // Answers are keyed by the question text; what gets sent is the thread and the chosen option.
  m.reply(ask, AskReply::withAnswers({{"Format?", "YAML"}}));
  EXPECT_EQ(sent, (QList<QPair<QString, QString>>{{"th-9", "YAML"}}));
  m.tick();
  ASSERT_EQ(m.asks().size(), 1);  // answered: hidden while the log still shows it open
  EXPECT_EQ(m.asks()[0].id, QStringLiteral("codex|th-8|call_8"));

  // Without an enabled Codex item there are neither rows nor questions.
  QList<WatchItem> items = m.items();
  // This changes a copy; the model sees it only through setItems, which takes effect without a
  // tick.
  for (WatchItem& item : items)
    if (item.kind == WatchItem::Kind::codex) item.enabled = false;
  m.setItems(items);
  EXPECT_FALSE(state("Codex"));
  EXPECT_TRUE(m.asks().isEmpty());
}

TEST_F(SessionRows, AntigravityConversationMidTurnIsARowOfTheAgyItem) {
  const QString folder = home.path() + "/.gemini/antigravity/conversations";
  QDir().mkpath(folder);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(folder + "/c1.db").constData(), &db), SQLITE_OK);
  // In WAL mode the inserted row can still sit in the -wal file beside the database, as with a
  // conversation that is being written. The reader must find it there.
  ASSERT_EQ(sqlite3_exec(
                db,
                "pragma journal_mode=wal; create table steps(idx integer, step_type integer, status integer);"
                "insert into steps values(1,0,2);",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::optional<WatchItem> agy;
  for (const WatchItem& p : presets())
    if (p.cli == QStringLiteral("agy")) agy = p;
  ASSERT_TRUE(agy);
  Model& m = make(services());
  m.add(*agy);
  // Closed only after the model has read the conversation: closing the last connection would fold
  // the WAL into the database and delete it.
  sqlite3_close(db);
  const ItemState* row = state(agy->name);
  ASSERT_TRUE(row);
  ASSERT_EQ(row->jobs.size(), 1);
  EXPECT_EQ(row->jobs[0], (Job{"c1.db", "Antigravity", "Đang chạy · 0 giây", true}));
}
