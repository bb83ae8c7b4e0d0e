// Readers that ask servers on this machine: Antigravity's language server and the model runners.
#include "agents/AntigravityLimits.h"
#include "agents/FakeLocalServer.h"
#include "agents/LocalModels.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {
// Parsing takes the current time as an argument, so past resets and printed weekdays come out the
// same whatever day the tests run.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1794380000, Qt::UTC);  // 2026-11-11 06:53:20 UTC
const QByteArray kStatusPath = "/exa.language_server_pb.LanguageServerService/GetUserStatus";

QByteArray model(const char* label, double fraction, const char* reset) {
  return QByteArray(R"({"label":")") + label + R"(","quotaInfo":{"remainingFraction":)" +
         QByteArray::number(fraction, 'g', 17) + R"(,"resetTime":")" + reset + R"("}})";
}
// Wraps ready JSON entries in the envelope the parser walks through. Entries go in unchecked,
// which lets tests slip in a bare number or an incomplete object.
QByteArray answer(const QList<QByteArray>& models) {
  QByteArray joined;
  for (const QByteArray& m : models) joined += (joined.isEmpty() ? "" : ",") + m;
  return R"({"userStatus":{"cascadeModelConfigData":{"clientModelConfigs":[)" + joined + "]}}}";
}
// No limits give an empty list, so a failed parse shows up as a label mismatch instead of a
// dereferenced empty optional.
QStringList labels(const std::optional<ProviderLimits>& limits) {
  QStringList out;
  if (limits)
    for (const LimitWindow& w : limits->windows) out << w.label;
  return out;
}
}  // namespace

TEST(AntigravityAnswer, FamiliesSharingAQuotaShareAWindow) {
  const auto limits = AntigravityLimits::parse(fixture("agents/limits/antigravity-status.json"), kNow);
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->kind, WatchItem::Kind::process);
  EXPECT_EQ(limits->name, "Antigravity");
  EXPECT_EQ(limits->bundleID, "com.google.antigravity");
  EXPECT_EQ(limits->updated, kNow);
  EXPECT_EQ(labels(limits), (QStringList{"Gemini", "Claude/GPT-OSS"}));
  EXPECT_EQ(limits->windows[0].used, 75);
  EXPECT_EQ(limits->windows[1].used, 0);
  const QTimeZone utc("UTC");
  // A reset on the same day prints as the time alone, here 28 minutes after 06:53. The next one
  // falls on another day and gets its weekday in front.
  EXPECT_EQ(limits->windows[0].resetText(kNow, "en_GB", utc), "07:21");
  EXPECT_EQ(limits->windows[1].resetText(kNow, "en_GB", utc), "Sat 12:19");
}

TEST(AntigravityAnswer, GroupingEdges) {
  struct Case {
    const char* name;
    QList<QByteArray> models;
    QStringList labels;
  };
  // Each pair sits on either side of a limit: resets share a window below 120 seconds apart, use
  // below 0.5 points apart. A remainder of 0.496 means 50.4 used against 50, which shares; 0.495
  // means 50.5, which splits and puts B first. A window's label is the first word of each model
  // label, with leading blanks dropped.
  const QList<Case> cases = {
      {"119 s apart share",
       {model("A x", 0.5, "2026-11-12T00:00:00Z"), model("B x", 0.5, "2026-11-12T00:01:59Z")},
       {"A/B"}},
      {"120 s apart split",
       {model("A x", 0.5, "2026-11-12T00:00:00Z"), model("B x", 0.5, "2026-11-12T00:02:00Z")},
       {"A", "B"}},
      {"use 0.4 apart share",
       {model("A x", 0.5, "2026-11-12T00:00:00Z"), model("B x", 0.496, "2026-11-12T00:00:00Z")},
       {"A/B"}},
      {"use 0.5 apart split, most used first",
       {model("A x", 0.5, "2026-11-12T00:00:00Z"), model("B x", 0.495, "2026-11-12T00:00:00Z")},
       {"B", "A"}},
      {"fractional seconds do not read",
       {model("A x", 0.5, "2026-11-12T00:00:00.5Z"), model("B x", 0.5, "2026-11-12T00:00:00Z")},
       {"B"}},
      {"no label or a blank one",
       {R"({"quotaInfo":{"remainingFraction":0.5,"resetTime":"2026-11-12T00:00:00Z"}})",
        model("   ", 0.5, "2026-11-12T00:00:00Z"), model(" C  x", 0.5, "2026-11-12T00:00:00Z")},
       {"C"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(labels(AntigravityLimits::parse(answer(c.models), kNow)), c.labels) << c.name;
}

// An absent fraction counts as nothing remaining, hence 100 used. B has 0.1 left, which would be
// 90 used, but its reset at 06:00 lies before 06:53:20, so the quota counts as full again.
TEST(AntigravityAnswer, MissingFractionIsAllUsedAndAPastResetNone) {
  const auto limits =
      AntigravityLimits::parse(answer({R"({"label":"A","quotaInfo":{"resetTime":"2026-11-12T00:00:00Z"}})",
                                       model("B", 0.1, "2026-11-11T06:00:00Z")}),
                               kNow);
  ASSERT_TRUE(limits);
  ASSERT_EQ(limits->windows.size(), 2);
  EXPECT_EQ(limits->windows[0].used, 100);
  EXPECT_EQ(limits->windows[1].label, "B");
  EXPECT_EQ(limits->windows[1].used, 0);  // reset already passed
}

// An entry that is not an object spoils the whole answer: the valid model A beside the bare 3 is
// not reported either. Entries without a readable reset time are merely skipped, but when none
// remains the result is empty rather than a list of no windows.
TEST(AntigravityAnswer, WrongShapesGiveNothing) {
  for (const QByteArray& bytes :
       {QByteArray(), QByteArray("<html>"), QByteArray("[]"), QByteArray(R"({"userStatus":[]})"),
        QByteArray(R"({"userStatus":{"cascadeModelConfigData":{"clientModelConfigs":{}}}})"),
        answer({model("A", 0.5, "2026-11-12T00:00:00Z"), "3"}), answer({R"({"label":"A","quotaInfo":{}})"}),
        answer({R"({"label":"A","quotaInfo":{"resetTime":7}})"})})
    EXPECT_FALSE(AntigravityLimits::parse(bytes, kNow)) << bytes.constData();
}

// Gives each test its own home with a daemon folder. Tests describe servers through files there:
// the pid decides whether a server counts as alive, the port and token how it is asked, and the
// file date which one comes first.
class AntigravityDaemon : public ::testing::Test {
 protected:
  QString folder() const { return home.path() + "/.gemini/antigravity/daemon"; }
  // A daemon file dated `age` seconds ago.
  void daemonFile(const QString& name, const QByteArray& json, int age) {
    const QString path = home.write(".gemini/antigravity/daemon/" + name, json);
    QFile f(path);
    // ReadWrite leaves the JSON just written in place, where WriteOnly would truncate it. Setting
    // a file time needs the file open.
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime);
  }
  static QByteArray server(qint64 pid, quint16 port, const char* token = "tok") {
    return R"({"pid":)" + QByteArray::number(pid) + R"(,"httpPort":)" + QByteArray::number(port) +
           R"(,"csrfToken":")" + token + R"("})";
  }
  // A process id that surely names no process: a child that has been reaped.
  static qint64 deadPid() {
    QProcess p;
    p.start("sleep", {"5"});
    p.waitForStarted();
    // Read while the child still runs, since QProcess reports 0 once it has ended.
    const qint64 pid = p.processId();
    p.kill();
    // Reaps the child. Until then the killed process stays a zombie and its id still counts as
    // existing.
    p.waitForFinished();
    return pid;
  }
  TempHome home;
};

TEST_F(AntigravityDaemon, AsksTheNewestLiveServerWithItsToken) {
  EXPECT_FALSE(AntigravityLimits::fetch(kNow, folder()));  // no folder

  FakeLocalServer live, gone;
  live.answer(kStatusPath, fixture("agents/limits/antigravity-status.json"));
  gone.answer(kStatusPath, fixture("agents/limits/antigravity-status.json"));
  // The test's own pid stands for a running server process, so this file passes the liveness check
  // although it is the oldest of the three.
  daemonFile("live.json", server(getpid(), live.port(), "secret-1"), 100);
  daemonFile("gone.json", server(deadPid(), gone.port()), 10);  // newer, but its process is gone
  // The newest file of all, with a live pid, but without the .json ending. Were it read, the
  // server behind it would receive a request and the check on `gone` below would fail.
  daemonFile("notes.txt", server(getpid(), gone.port()), 1);

  const auto limits = AntigravityLimits::fetch(kNow, folder());
  ASSERT_TRUE(limits);
  EXPECT_EQ(labels(limits), (QStringList{"Gemini", "Claude/GPT-OSS"}));
  EXPECT_TRUE(gone.requests().isEmpty());
  ASSERT_EQ(live.requests().size(), 1);
  const FakeLocalServer::Request r = live.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, kStatusPath);
  // The token travels from the daemon file into this header; without it in the file there is
  // nothing to send.
  EXPECT_EQ(r.headers.value("x-codeium-csrf-token"), "secret-1");
  EXPECT_EQ(r.headers.value("content-type"), "application/json");
  EXPECT_EQ(r.headers.value("connect-protocol-version"), "1");
  EXPECT_EQ(r.body, AntigravityLimits::requestBody());
  // Comparing the body with requestBody() alone would accept any change to that function, so the
  // length is pinned as well.
  EXPECT_EQ(r.body.size(), 82);
}

// Files are tried from newest to oldest: the folder, the bad files aged 193 to 200 seconds, then
// hung at 300, garbage at 400 and good at 500. The good server is reached only if every earlier
// candidate is passed over without ending the search.
TEST_F(AntigravityDaemon, UnusableFilesAndServersFallThroughToOlderOnes) {
  FakeLocalServer good, garbage, hung;
  good.answer(kStatusPath, fixture("agents/limits/antigravity-status.json"));
  garbage.answer(kStatusPath, "not json", 500);
  hung.hang();
  daemonFile("good.json", server(getpid(), good.port()), 500);
  daemonFile("garbage.json", server(getpid(), garbage.port()), 400);
  daemonFile("hung.json", server(getpid(), hung.port()), 300);
  int age = 200;
  // Each entry breaks one thing: the JSON, its outer type, the type of pid or port, the missing
  // token, or a range. 70000 exceeds the largest port, 65535; 99999999999 does not fit a 32-bit
  // pid; and -1 names no single process.
  for (const QByteArray& bad :
       QList<QByteArray>{QByteArray("{"), QByteArray("[1]"), R"({"pid":"1","httpPort":1,"csrfToken":"t"})",
                         "{\"pid\":" + QByteArray::number(getpid()) + R"(,"httpPort":"80","csrfToken":"t"})",
                         "{\"pid\":" + QByteArray::number(getpid()) + R"(,"httpPort":80})",
                         "{\"pid\":" + QByteArray::number(getpid()) + R"(,"httpPort":70000,"csrfToken":"t"})",
                         R"({"pid":99999999999,"httpPort":80,"csrfToken":"t"})",
                         R"({"pid":-1,"httpPort":80,"csrfToken":"t"})"}) {
    daemonFile(QString("bad%1.json").arg(age), bad, age);
    --age;
  }
  // A folder whose name matches the pattern must be passed over like an unreadable file.
  QDir().mkpath(folder() + "/folder.json");

  const auto limits = AntigravityLimits::fetch(kNow, folder(), 300);
  ASSERT_TRUE(limits);
  // Both failing servers were really asked, and once each: a failure moves on to the next file
  // without a retry.
  EXPECT_EQ(hung.requests().size(), 1);
  EXPECT_EQ(garbage.requests().size(), 1);
  EXPECT_EQ(good.requests().size(), 1);
}

TEST_F(AntigravityDaemon, DeadPortGivesNothing) {
  quint16 port;
  {
    // Borrows a port that was free a moment ago. The server closes at the end of this block, so
    // the file then names a live process on a port where nothing listens.
    FakeLocalServer closed;
    port = closed.port();
  }
  daemonFile("a.json", server(getpid(), port), 1);
  EXPECT_FALSE(AntigravityLimits::fetch(kNow, folder(), 500));
}

// ---- Local models ---------------------------------------------------------------------------

TEST(LocalModelAnswers, NamesInTheRunnersOrder) {
  EXPECT_EQ(LocalModels::parseOllama(fixture("agents/limits/ollama-ps.json")),
            (QStringList{"qwen3:1.7b", "gemma3:4b"}));
  EXPECT_EQ(LocalModels::parseOllama(R"({"models":[{"name":"qwen3:1.7b"}]})"), QStringList{"qwen3:1.7b"});
  EXPECT_EQ(LocalModels::parseLMStudio(fixture("agents/limits/lms-ps.json")),
            (QStringList{"Gemma 4 26B", "qwen-7b", "phi-4"}));
  EXPECT_EQ(LocalModels::parseLMStudio(R"([{"displayName":"Gemma 4 26B","identifier":"g"}])"),
            QStringList{"Gemma 4 26B"});
  // The name comes from displayName, then identifier, then modelKey, taking the first that is a
  // string. The number 1 therefore falls back to "g", and an object with none of the three is
  // skipped.
  EXPECT_EQ(LocalModels::parseLMStudio(R"([{"displayName":1,"identifier":"g"},{"a":"a"},{"modelKey":"m"}])"),
            (QStringList{"g", "m"}));
}

// One entry of the wrong type empties the result, even after a valid name. The two tools also
// differ in their outer shape: Ollama answers with an object, LM Studio with an array, and each
// parser refuses the other's.
TEST(LocalModelAnswers, WrongShapesGiveNoNames) {
  for (const QByteArray& bytes :
       {QByteArray(), QByteArray("nope"), QByteArray("{}"), QByteArray(R"({"models":{}})"),
        QByteArray(R"({"models":[{"name":"a"},1]})"), QByteArray("[]")})
    EXPECT_TRUE(LocalModels::parseOllama(bytes).isEmpty()) << bytes.constData();
  for (const QByteArray& bytes : {QByteArray(), QByteArray("nope"), QByteArray(R"({"models":[]})"),
                                  QByteArray(R"([{"displayName":"a"},"b"])")})
    EXPECT_TRUE(LocalModels::parseLMStudio(bytes).isEmpty()) << bytes.constData();
}

TEST(OllamaServer, LoadedModelsFromTheConfiguredServer) {
  FakeLocalServer ollama;
  ollama.answer("/api/ps", fixture("agents/limits/ollama-ps.json"));
  EXPECT_EQ(LocalModels::ollamaLoaded(QUrl(ollama.base())), (QStringList{"qwen3:1.7b", "gemma3:4b"}));
  ASSERT_EQ(ollama.requests().size(), 1);
  EXPECT_EQ(ollama.requests()[0].method, "GET");

  qputenv("QUILLMAREN_OLLAMA_URL", ollama.base());
  EXPECT_EQ(LocalModels::ollamaBase(), QUrl(ollama.base()));
  // Only servers on this machine are asked.
  qputenv("QUILLMAREN_OLLAMA_URL", "http://example.invalid:11434");
  // An address on another host is ignored in favour of the default local one, not reported as an
  // error.
  EXPECT_EQ(LocalModels::ollamaBase(), QUrl("http://127.0.0.1:11434"));
  // The environment belongs to the whole test process, so the variable must not reach later tests.
  qunsetenv("QUILLMAREN_OLLAMA_URL");
}

TEST(OllamaServer, SilentOrDeadServerGivesNoNames) {
  FakeLocalServer hung;
  hung.hang();
  EXPECT_TRUE(LocalModels::ollamaLoaded(QUrl(hung.base())).isEmpty());
  QByteArray base;
  {
    FakeLocalServer closed;
    // The address is copied out while the server exists; after the block it leads to a closed
    // port.
    base = closed.base();
  }
  EXPECT_TRUE(LocalModels::ollamaLoaded(QUrl(base)).isEmpty());
}

TEST(LMStudioTool, RunsTheToolInTheHomeFolder) {
  TempHome home;
  EXPECT_TRUE(LocalModels::lmStudioLoaded().isEmpty());  // no tool
  // The script prints the fixture only for exactly `ps --json`. Called with other arguments it
  // prints nothing, and the name check below would fail.
  const QString tool =
      home.write(".lmstudio/bin/lms", "#!/bin/sh\n[ \"$1 $2\" = \"ps --json\" ] && cat '" +
                                          fixturePath("agents/limits/lms-ps.json").toUtf8() + "'\n");
  EXPECT_TRUE(LocalModels::lmStudioLoaded().isEmpty());  // not executable
  // Writable too: the tool is rewritten below, which a normal user could not do to a read-only file.
  QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(LocalModels::lmStudioLoaded(), (QStringList{"Gemma 4 26B", "qwen-7b", "phi-4"}));
  // A tool that hangs is stopped and gives nothing.
  home.write(".lmstudio/bin/lms", "#!/bin/sh\nexec sleep 30\n");
  // exec replaces the shell with sleep, so stopping the started process leaves no child behind
  // that holds its output open.
  EXPECT_TRUE(LocalModels::lmStudioLoaded(300).isEmpty());
}
