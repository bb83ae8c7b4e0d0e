#include "ModelTestSupport.h"

#include "agents/AgentAsks.h"
#include "agents/AskSummary.h"
#include "l10n/L10n.h"
#include "notch/NotchView.h"
#include "notch/StoreFeed.h"
#include "platform/Json.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

class Asks : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    AppSettings::shared().setDisabled({});
    // A waiting hook process: alive, with "--hook" on its command line.
    hook.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("sleep 60"), QStringLiteral("--hook")});
    ASSERT_TRUE(hook.waitForStarted());
  }
  void TearDown() override {
    StoreTest::TearDown();
    AppSettings::shared().setDisabled({});
    hook.kill();
    hook.waitForFinished();
  }

  // An ask left by the live hook process.
  AgentAsk writeAsk(std::optional<AgentKind> agent, bool question, const QString& id = newUuidText()) {
    AgentAsk ask;
    ask.id = id;
    ask.pid = qint32(hook.processId());
    ask.session = QStringLiteral("repo");
    ask.tool = QStringLiteral("Bash");
    ask.summary = QStringLiteral("ls");
    ask.at = QDateTime::currentDateTimeUtc().addSecs(60 + askCount++);
    ask.agent = agent;
    if (question) ask.questions = {{QStringLiteral("Which?"), std::nullopt, {"a", "b"}, false}};
    QDir().mkpath(AgentAsks::dir());
    QFile f(AgentAsks::dir() + "/" + id + ".json");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ask.encode());
    return ask;
  }
  static bool hasReply(const QString& id) { return QFile::exists(AgentAsks::dir() + "/" + id + ".reply"); }
  QProcess hook;
  int askCount = 0;
  QStringList filesInAskDir() const { return QDir(AgentAsks::dir()).entryList(QDir::Files); }

  AgentAsk codexQuestion(const QString& id) {
    AgentAsk q;
    q.id = id;
    q.session = QStringLiteral("thread");
    q.tool = QStringLiteral("request_user_input");
    q.summary = QStringLiteral("Pick one");
    q.questions = {{QStringLiteral("First?"), std::nullopt, {"x"}, false},
                   {QStringLiteral("Second?"), std::nullopt, {"y"}, false}};
    q.agent = AgentKind::codex;
    return q;
  }
};

TEST_F(Asks, ModuleOffPassesHookAsksOnlyAndNeverCodexIds) {
  AppSettings::shared().setDisabled({ModuleID::agents});
  const AgentAsk hook = writeAsk(AgentKind::claude, false);
  StoreSources s = recording();
  // Ids of Codex questions come from another program's logs; they must never name a file here.
  auto agents = std::make_shared<FakeAgentSessions>();
  agents->questions = [this] { return QList<AgentAsk>{codexQuestion("codex|../../escape|call")}; };
  s.agents = agents;
  Model& m = make(std::move(s));
  EXPECT_TRUE(hasReply(hook.id));
  QFile reply(AgentAsks::dir() + "/" + hook.id + ".reply");
  ASSERT_TRUE(reply.open(QIODevice::ReadOnly));
  EXPECT_EQ(AskReply::decode(reply.readAll()), AskReply::pass());
  for (const QString& f : filesInAskDir()) EXPECT_FALSE(f.startsWith("codex")) << f.toStdString();
  EXPECT_FALSE(QFile::exists(home.path() + "/escape|call.reply"));
  EXPECT_TRUE(m.asks().isEmpty());
  EXPECT_FALSE(m.toast());
}

TEST_F(Asks, EachNewAskRaisesOneStickyToastAndGoneAsksTakeTheirToastsAlong) {
  Model& m = make();
  const AgentAsk first = writeAsk(AgentKind::cursor, false);
  m.refreshAsks();
  ASSERT_EQ(m.asks().size(), 1);
  ASSERT_TRUE(m.toast());
  EXPECT_TRUE(m.toast()->sticky);
  EXPECT_EQ(m.toast()->title, "Cursor" + L(" cần bạn duyệt"));
  EXPECT_EQ(m.toast()->symbol, "hand.raised.fill");
  EXPECT_EQ(m.toast()->ask->id, first.id);

  const AgentAsk second = writeAsk(std::nullopt, true);
  m.refreshAsks();
  m.refreshAsks();
  EXPECT_EQ(m.asks().size(), 2);
  ASSERT_EQ(m.toastQueue().size(), 1);  // only the new one raised a toast
  EXPECT_EQ(m.toastQueue().first().title, "Claude" + L(" đang hỏi"));
  EXPECT_EQ(m.toastQueue().first().symbol, "questionmark.bubble.fill");

  QFile::remove(AgentAsks::dir() + "/" + first.id + ".json");  // its hook process gave up
  m.refreshAsks();
  EXPECT_EQ(m.asks().size(), 1);
  ASSERT_TRUE(m.toast());
  EXPECT_EQ(m.toast()->ask->id, second.id);  // the next toast took the place of the gone one
}

// The views read the asks through the ask store's list model, one row per ask with its texts.
TEST_F(Asks, TheListModelFollowsThePendingAsks) {
  Model& m = make();
  QAbstractListModel* list = m.askStore()->list();
  const AgentAsk first = writeAsk(AgentKind::cursor, false);
  writeAsk(std::nullopt, true);
  m.refreshAsks();
  ASSERT_EQ(list->rowCount(), 2);
  const int title = list->roleNames().key("title");
  const int id = list->roleNames().key("id");
  QStringList titles;
  for (int row = 0; row < 2; ++row) titles << list->data(list->index(row), title).toString();
  EXPECT_TRUE(titles.contains("Cursor" + L(" cần bạn duyệt")));
  EXPECT_TRUE(titles.contains("Claude" + L(" đang hỏi")));

  const int row = list->data(list->index(0), id).toString() == first.id ? 0 : 1;
  m.reply(m.asks().at(row), AskReply::allow());
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_NE(list->data(list->index(0), id).toString(), first.id);
  EXPECT_EQ(m.askStore()->count(), 1);
}

TEST_F(Asks, AnsweringTheLastAskClosesTheNotchButPassDoesNot) {
  Model& m = make();
  const AgentAsk a = writeAsk(AgentKind::claude, false);
  m.refreshAsks();
  m.setExpanded(true);
  m.reply(m.asks().first(), AskReply::pass());
  EXPECT_TRUE(hasReply(a.id));
  EXPECT_TRUE(m.asks().isEmpty());
  EXPECT_FALSE(m.toast());
  EXPECT_TRUE(m.expanded());

  const AgentAsk b = writeAsk(AgentKind::claude, false);
  m.refreshAsks();
  ASSERT_EQ(m.asks().size(), 1);
  m.reply(m.asks().first(), AskReply::allow());
  EXPECT_TRUE(hasReply(b.id));
  EXPECT_FALSE(m.expanded());
  m.refreshAsks();
  EXPECT_TRUE(m.asks().isEmpty());  // an answered ask does not come back
}

// An answer that cannot be written (here a folder stands where the reply goes; a full disk does the
// same) is logged and shown at once on the ask's own toast and on its card in the open panel, and
// the ask stays to be answered again. The error goes with the ask: after a later success nothing of
// it is left to show.
TEST_F(Asks, AnAnswerThatCannotBeWrittenIsShownAndTheAskStays) {
  Model& m = make();
  StoreFeed feed(m);
  NotchView view(AppSettings::shared(), feed, {});
  feed.attach(view);
  // The error on the ask's card, once the view has taken the store's news; nothing when no card.
  auto cardError = [&](const QString& id) -> std::optional<QString> {
    QCoreApplication::processEvents();
    for (const QVariant& c : view.cards()) {
      const CardView card = c.value<CardView>();
      if (card.kind == "ask" && card.id == id) return card.error;
    }
    return std::nullopt;
  };
  const AgentAsk a = writeAsk(AgentKind::claude, false);
  m.refreshAsks();
  ASSERT_EQ(m.asks().size(), 1);
  ASSERT_TRUE(m.toast() && m.toast()->ask);  // the sticky ask toast is on show
  m.setExpanded(true);
  view.setExpanded(true);
  ASSERT_EQ(cardError(a.id), QString());
  const QString reply = AgentAsks::dir() + "/" + a.id + ".reply";
  ASSERT_TRUE(QDir().mkpath(reply + "/in-the-way"));
  m.reply(m.asks().first(), AskReply::allow());
  const std::optional<QString> shown = cardError(a.id);
  ASSERT_TRUE(shown) << "the ask's card left the open panel";
  EXPECT_TRUE(shown->startsWith(L("Không ghi được câu trả lời") + ": ")) << shown->toStdString();
  m.refreshAsks();
  ASSERT_EQ(m.asks().size(), 1);
  EXPECT_EQ(m.asks().first().id, a.id);
  ASSERT_TRUE(m.toast());
  EXPECT_EQ(m.toast()->title, L("Không ghi được câu trả lời"));
  EXPECT_FALSE(m.toast()->subtitle.isEmpty());
  ASSERT_TRUE(m.toast()->ask);  // still the ask's toast: its buttons answer again
  EXPECT_EQ(m.toast()->ask->id, a.id);
  EXPECT_TRUE(home.read(".local/state/Quillmaren/logs/asks.log")
                  .contains(QByteArray(QByteArray("could not write the answer to ask ") + a.id.toUtf8())));

  // Answered from the panel while another toast is on show: the error comes first, at once.
  const AgentAsk b = writeAsk(AgentKind::claude, false);
  m.refreshAsks();
  ASSERT_EQ(m.asks().size(), 2);
  m.announce(Toast{.title = "Other news"}, false);
  const QString replyB = AgentAsks::dir() + "/" + b.id + ".reply";
  ASSERT_TRUE(QDir().mkpath(replyB + "/in-the-way"));
  const int rowB = m.asks().at(0).id == b.id ? 0 : 1;
  m.reply(m.asks().at(rowB), AskReply::deny());
  ASSERT_TRUE(m.toast() && m.toast()->ask);
  EXPECT_EQ(m.toast()->ask->id, b.id);
  EXPECT_EQ(m.toast()->title, L("Không ghi được câu trả lời"));
  EXPECT_FALSE(cardError(b.id).value_or(QString()).isEmpty());

  QDir(reply).removeRecursively();
  QDir(replyB).removeRecursively();
  for (const QString& id : {a.id, b.id}) {
    for (const AgentAsk& ask : m.asks())
      if (ask.id == id) {
        m.reply(ask, AskReply::allow());
        break;
      }
  }
  EXPECT_TRUE(hasReply(a.id));
  EXPECT_TRUE(hasReply(b.id));
  EXPECT_TRUE(m.asks().isEmpty());
  EXPECT_TRUE(m.askStore()->errors().isEmpty());
  QStringList titles;
  for (const Toast& t : m.toastQueue()) titles << t.title;
  if (m.toast()) titles << m.toast()->title;
  EXPECT_FALSE(titles.contains(L("Không ghi được câu trả lời"))) << titles.join(", ").toStdString();
}

TEST_F(Asks, CodexQuestionAnsweredWithAllowOnlyBringsCodexForwardAndStaysHidden) {
  const AgentAsk q = codexQuestion("codex|T1|C1");
  Prefs::standard().set("items", Model::encodeItems({enabledItem(WatchItem::Kind::codex, "Codex")}));
  StoreSources s = recording();
  auto agents = std::make_shared<FakeAgentSessions>();
  agents->questions = [&] { return QList<AgentAsk>{q}; };  // answered or not: the store knows
  s.agents = agents;
  const int& focused = agents->focused;
  Model& m = make(std::move(s));
  ASSERT_EQ(m.asks().size(), 1);
  m.reply(q, AskReply::allow());
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(agents->focusedThread, "T1");  // the session whose process is looked for
  m.refreshAsks();
  EXPECT_TRUE(m.asks().isEmpty());
  EXPECT_FALSE(m.toast());
  EXPECT_TRUE(filesInAskDir().filter(".reply").isEmpty());
}

// A Codex question is shown with the same summary limit as the hooks' asks.
TEST_F(Asks, CodexQuestionSummaryIsCutLikeHookSummaries) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  clock.setNow(now);  // the log's real modification time is read against the store's clock
  // Lines as Codex writes them: the keys in its order, the arguments one JSON text.
  const auto stamp = [&](int secondsAgo) {
    return now.addSecs(-secondsAgo).toString(Qt::ISODateWithMs).toUtf8();
  };
  const QString question(700, QLatin1Char('q'));
  QByteArray args = R"({"questions":[{"question":")" + question.toUtf8() + R"(","options":["a"]}]})";
  args.replace('"', "\\\"");
  const QString log =
      home.path() + "/.codex/sessions/" + now.toString(QStringLiteral("yyyy/MM/dd")) + "/rollout-q.jsonl";
  QDir().mkpath(QFileInfo(log).absolutePath());
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      R"({"timestamp":")" + stamp(30) +
      R"(","type":"session_meta","payload":{"session_id":"th-1","cwd":"/x/proj","originator":"cli"}})"
      "\n"
      R"({"timestamp":")" +
      stamp(25) +
      R"(","type":"event_msg","payload":{"type":"task_started"}})"
      "\n"
      R"({"timestamp":")" +
      stamp(20) +
      R"(","type":"response_item","payload":{"type":"function_call","name":"request_user_input","arguments":")" +
      args +
      R"(","call_id":"call_1"}})"
      "\n");
  f.close();
  Prefs::standard().set(QStringLiteral("items"),
                        Model::encodeItems({enabledItem(WatchItem::Kind::codex, "Codex")}));
  Model& m = make(recording());  // the real Codex log reader
  QList<AgentAsk> asks;
  QElapsedTimer waited;
  waited.start();
  while (asks.isEmpty() && waited.elapsed() < 20000) {
    m.tick();
    QCoreApplication::processEvents();
    m.refreshAsks();
    asks = m.asks();
    if (asks.isEmpty()) QThread::msleep(50);
  }
  ASSERT_EQ(asks.size(), 1);
  EXPECT_EQ(asks.first().questions.first().question, question);
  EXPECT_EQ(asks.first().summary, AgentAsks::cutSummary(question));
  EXPECT_EQ(asks.first().summary.size(), AgentAsks::kSummaryLimit);
}
