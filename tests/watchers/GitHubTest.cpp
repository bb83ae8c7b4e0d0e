/*
 * Checks how GitHub turns remotes, git files and API answers into values, and then how its real
 * fetch picks between the command-line tool and an anonymous request. The first tests are plain
 * text or folders in and values out. Those built on GitHubGet run the fetch on a pool thread
 * against a local server and a shell script in the tool's place. They share process-wide state,
 * the configuration and the rate-limit hold, which the fixture puts back after each test.
 * Throughout, nullopt means that there is no usable answer, which is not the same as an empty one.
 */
#include "support/EnvVar.h"
#include "support/FakeHttpServer.h"
#include "support/TempHome.h"
#include "watchers/GitHub.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// The parent folder is made first because QFile does not create it. ASSERT_TRUE leaves this helper
// only, so after a failed open the calling test goes on with the file missing. Closing before the
// permissions are set matters for scripts: the system refuses to execute a file that is still open
// for writing.
void write(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Text that does not parse gives a null document, which is not an object, so the result is an
// empty array and not nullopt. A test that means a failed request has to pass std::nullopt itself.
std::optional<QJsonValue> json(const QByteArray& text) {
  const QJsonDocument d = QJsonDocument::fromJson(text);
  return d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array());
}
}  // namespace

// Just the first two path segments count, so "/tree/main" is dropped, as is the ".git" ending. An
// owner without a name gives nothing rather than half a repository.
TEST(GitHubRepo, RemotesOfGitHubOnlyGiveOwnerAndName) {
  const struct {
    const char* remote;
    std::optional<QString> repo;
  } cases[] = {
      {"git@github.com:owner/name.git", "owner/name"},
      {"https://github.com/owner/name", "owner/name"},
      {"https://github.com/owner/name/tree/main", "owner/name"},
      {"ssh://git@github.com/owner/name.git", "owner/name"},
      {"https://gitlab.example.com/a/b.git", std::nullopt},
      {"https://github.com/owner", std::nullopt},
      {"https://GITHUB.COM/owner/name", std::nullopt},  // the host is matched case-sensitively
      // Names that could change the request they are put into are refused.
      {"https://github.com/../name", std::nullopt},
      {"https://github.com/owner/na?me", std::nullopt},
      {"git@github.com:own er/name.git", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(GitHub::repo(QString::fromUtf8(c.remote)), c.repo) << c.remote;
}

TEST(GitHubRepo, ConfigAndHeadTexts) {
  const QString config =
      "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = git@github.com:owner/repo.git\n";
  // Everything after "refs/heads/" is the branch, so the slash in "feat/x" stays while the closing
  // newline goes.
  EXPECT_EQ(GitHub::parse(config, "ref: refs/heads/feat/x\n"), (GHCheckout{"owner/repo", "feat/x"}));

  // The last url line of the origin section wins; other sections and url lines without "=" do not count.
  const QString twoUrls =
      "[remote \"origin\"]\n  url = https://github.com/a/first\n  url https://github.com/z/z\n  url = "
      "https://github.com/a/second.git\n[remote \"fork\"]\n  url = https://github.com/me/fork\n";
  // This HEAD has no closing newline, and the branch must come out the same as with one.
  EXPECT_EQ(GitHub::parse(twoUrls, "ref: refs/heads/main"), (GHCheckout{"a/second", "main"}));

  EXPECT_EQ(GitHub::parse(config, "3f2c1e0a9b8d7c6e5f4a3b2c1d0e9f8a7b6c5d4e\n"), std::nullopt);  // detached
  // A valid GitHub remote under another name does not stand in for a missing origin.
  EXPECT_EQ(GitHub::parse("[remote \"upstream\"]\n url = https://github.com/a/b\n", "ref: refs/heads/main\n"),
            std::nullopt);
  EXPECT_EQ(GitHub::parse("[remote \"origin\"]\n url = https://example.com/a/b\n", "ref: refs/heads/main\n"),
            std::nullopt);
  // A branch carrying control characters is never sent anywhere.
  EXPECT_EQ(GitHub::parse(config, QString("ref: refs/heads/a") + QChar(0x1b) + "b\n"), std::nullopt);
}

TEST(GitHubRepo, CheckoutIsTheNearestGitFolder) {
  QTemporaryDir root;
  const QString repo = root.path() + "/proj";
  write(repo + "/.git/config", "[remote \"origin\"]\n\turl = https://github.com/acme/app.git\n");
  write(repo + "/.git/HEAD", "ref: refs/heads/main\n");
  QDir().mkpath(repo + "/src/deep");
  // A nested worktree or submodule whose .git is a pointer file ends the search with nothing.
  write(repo + "/vendor/lib/.git", "gitdir: ../../.git/modules/lib\n");
  QDir().mkpath(repo + "/vendor/lib/src");
  // A checkout whose config cannot be read as a file.
  QDir().mkpath(root.path() + "/broken/.git/config");
  // HEAD is valid here, so the missing result can come only from the config, which was made as a
  // folder and cannot be opened as a file.
  write(root.path() + "/broken/.git/HEAD", "ref: refs/heads/main\n");

  const GHCheckout app{"acme/app", "main"};
  EXPECT_EQ(GitHub::checkout(repo), app);
  EXPECT_EQ(GitHub::checkout(repo + "/src/deep"), app);
  // The ".." parts have to be resolved before the upward search, as "/src/deep/../.." is the
  // checkout itself.
  EXPECT_EQ(GitHub::checkout(repo + "/src/deep/../.."), app);
  // The walk up from here meets the pointer file in vendor/lib before the good .git of the outer
  // project. Going on past it would report acme/app for code that belongs to another repository.
  EXPECT_EQ(GitHub::checkout(repo + "/vendor/lib/src"), std::nullopt);
  EXPECT_EQ(GitHub::checkout(root.path() + "/broken"), std::nullopt);
  // The search also goes through the folders above the temporary one, so this holds as long as
  // none of them is a checkout.
  EXPECT_EQ(GitHub::checkout(root.path()), std::nullopt);
  EXPECT_EQ(GitHub::checkout("/"), std::nullopt);
  // Resolved against the working directory, a relative path could hit whatever checkout the tests
  // are started from; it gives nothing instead.
  EXPECT_EQ(GitHub::checkout("relative/path"), std::nullopt);
}

TEST(GitHubAnswers, RunsAreDecodedOrSkipped) {
  const QList<GHRun> runs = GitHub::runs(json(fixture("ci/runs.json")));
  // ASSERT and not EXPECT, since runs[0] to runs[2] are read below and would be out of range in a
  // shorter list.
  ASSERT_EQ(runs.size(), 3);  // no repository name, a text id and a fractional id are skipped

  const GHRun& first = runs[0];
  EXPECT_EQ(first.id, 101);
  EXPECT_EQ(first.repo, "acme/app");
  EXPECT_EQ(first.workflow, "CI");
  EXPECT_EQ(first.title, "Fix login");
  EXPECT_EQ(first.status, "in_progress");
  EXPECT_EQ(first.conclusion, std::nullopt);
  EXPECT_EQ(first.url, QUrl("https://github.com/acme/app/actions/runs/101"));
  EXPECT_EQ(first.started, QDateTime(QDate(2026, 11, 3), QTime(10, 0), Qt::UTC));
  // The step is not part of the runs answer. It comes from a second request for the run's jobs,
  // decoded by steps().
  EXPECT_EQ(first.step, std::nullopt);

  // A null start falls back to the creation date; a name-less run is "workflow".
  EXPECT_EQ(runs[1].id, 104);
  EXPECT_EQ(runs[1].workflow, "workflow");
  EXPECT_EQ(runs[1].conclusion, "success");
  EXPECT_EQ(runs[1].started, QDateTime(QDate(2026, 11, 3), QTime(9, 58, 30), Qt::UTC));
  EXPECT_EQ(runs[1].url, std::nullopt);

  // An unparseable start is the distant past, without falling back; a non-text title is empty.
  EXPECT_EQ(runs[2].id, 105);
  EXPECT_EQ(runs[2].started, GitHub::distantPast());
  EXPECT_EQ(runs[2].title, "");

  // A wrong type at any level means no runs. In the last text the list holds a number and an
  // object without a repository: both are skipped one by one and the list ends up empty.
  for (const char* bad : {"[]", "{}", "{\"workflow_runs\": {}}", "{\"workflow_runs\": [1, {\"id\": 1}]}"})
    EXPECT_TRUE(GitHub::runs(json(bad)).isEmpty()) << bad;
  // A failed request decodes to an empty list as well, so a caller that must tell failure from "no
  // runs" has to look at the optional before calling runs().
  EXPECT_TRUE(GitHub::runs(std::nullopt).isEmpty());
}

TEST(GitHubAnswers, StepsGiveTheCurrentStepAndProgress) {
  using Steps = std::pair<std::optional<QString>, std::optional<double>>;
  // The pair holds the current step, as job name and step name joined by " › ", and the share of
  // steps completed.
  EXPECT_EQ(GitHub::steps(json(fixture("ci/jobs.json"))), (Steps{"build › Test", 0.5}));
  // The job in progress is chosen although a queued one comes before it. Without steps its bare
  // name is the text, and the progress is nullopt, as there is nothing to divide by.
  EXPECT_EQ(
      GitHub::steps(json(R"({"jobs":[{"name":"a","status":"queued"},{"name":"b","status":"in_progress"}]})")),
      (Steps{"b", std::nullopt}));
  // No job is in progress, so there is no current step, but progress is still counted: one
  // completed step of three gives 1/3.
  EXPECT_EQ(GitHub::steps(json(R"({"jobs":[{"name":"a","status":"completed","steps":[
      {"name":"x","status":"completed"},{"name":"y","status":"queued"},{"name":"z","status":"queued"}]}]})")),
            (Steps{std::nullopt, 1.0 / 3.0}));
  EXPECT_EQ(GitHub::steps(json(R"({"jobs":{}})")), Steps{});
  EXPECT_EQ(GitHub::steps(std::nullopt), Steps{});
}

// The real fetch against a local server and a stand-in for the command-line tool.
class GitHubGet : public ::testing::Test {
 protected:
  // The old configuration is saved before anything is replaced. The tool list names a file that
  // does not exist, so a `gh` installed on the machine is not used and a test starts with plain
  // requests unless it calls useTool(). The 500 ms time-outs keep the cases that hang short.
  void SetUp() override {
    saved = GitHub::config();
    GitHub::Config c;
    c.ghPaths = {tools.path() + "/missing/gh"};
    c.apiBase = server.base();
    c.httpTimeoutMs = 500;
    c.ghTimeoutMs = 500;
    GitHub::setConfig(c);
  }
  // The rate-limit hold is kept apart from the configuration, so restoring the latter does not
  // lift it. Left in place, it would make anonymous requests of later tests fail without being
  // sent.
  void TearDown() override {
    GitHub::setConfig(saved);
    GitHub::clearRateLimit();
  }

  // GitHub::get() hands back its answer directly, so it runs on a pool thread and leaves the
  // thread that made the server free in the meantime. The path is captured by value because the
  // task runs elsewhere.
  std::optional<QJsonValue> get(const QString& path) {
    return FakeHttpServer::waitFor(QtConcurrent::run([path] { return GitHub::get(path); }));
  }
  // A tool that records its arguments, prints `out` and exits with `status` (after `delay` s).
  void useTool(const QByteArray& out, int status, int delay = 0) {
    const QString gh = tools.path() + "/gh";
    // The output is kept in a file and printed with cat, so the quotes in JSON need no escaping
    // for the shell.
    write(tools.path() + "/out", out);
    // The script writes its arguments one per line before it sleeps, so they are recorded even
    // when it is stopped for taking too long. The line on stderr checks that only stdout is read:
    // mixed into the output, it would no longer parse as JSON.
    write(gh,
          "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(tools.path()) + "/args\"\nsleep " +
              QByteArray::number(delay) + "\ncat \"" + QFile::encodeName(tools.path()) +
              "/out\"\necho secret >&2\nexit " + QByteArray::number(status) + "\n",
          true);
    GitHub::Config c = GitHub::config();
    // The missing path stays first, so the lookup has to pass over an entry without a file and go
    // on to the next.
    c.ghPaths = {tools.path() + "/missing/gh", gh};
    GitHub::setConfig(c);
  }
  // Empty when no tool has run. useTool() does not remove the file, so after several runs it holds
  // the arguments of the last one.
  QByteArray toolArgs() const {
    QFile f(tools.path() + "/args");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  GitHub::Config saved;
  QTemporaryDir tools;
  FakeHttpServer server;
};

TEST_F(GitHubGet, AnonymousRequestKeepsOnlyAnsweredJson) {
  server.answer("repos/a/b/actions/runs?branch=main&per_page=10", R"({"workflow_runs": []})");
  server.answer("array", "[1, 2]");
  server.answer("broken", "{not json");
  // A bare number is valid JSON, yet only an object or an array counts as an answer.
  server.answer("scalar", "42");
  // Both bodies from here on are valid JSON, so "gone" can fail only by its status 500 and "slow"
  // only by not being answered within the 500 ms.
  server.answer("gone", FakeHttpServer::Answer{500, "{}", false});
  server.answer("slow", FakeHttpServer::Answer{200, "{}", true});

  const auto runs = get("repos/a/b/actions/runs?branch=main&per_page=10");
  ASSERT_TRUE(runs);
  EXPECT_TRUE(runs->toObject().contains("workflow_runs"));
  const FakeHttpServer::Request& r = server.requests().first();
  EXPECT_EQ(r.headers.value("accept"), "application/vnd.github+json");
  EXPECT_FALSE(r.headers.contains("authorization"));

  ASSERT_TRUE(get("array"));
  for (const char* path : {"broken", "scalar", "gone", "missing", "slow"})
    EXPECT_EQ(get(path), std::nullopt) << path;
}

TEST_F(GitHubGet, SpentRateLimitHoldsAnonymousRequestsUntilItResets) {
  // Ten minutes ahead, far enough from the 30 s of Retry-After that the 5 s tolerance below cannot
  // confuse the two sources.
  const qint64 reset = QDateTime::currentSecsSinceEpoch() + 600;
  // X-RateLimit-Reset is an absolute time and Retry-After a number of seconds from now; untilAbout
  // holds both as absolute times. nullopt says that the answer must not start a hold. The third
  // case has a good answer with status 200, but as it used up the allowance the hold begins all
  // the same.
  struct Case {
    const char* what;
    FakeHttpServer::Answer answer;
    std::optional<qint64> untilAbout;  // seconds since the epoch
  } cases[] = {
      {"403 with the allowance spent",
       {403, R"({"message":"API rate limit exceeded"})", false,
        "X-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: " + QByteArray::number(reset) + "\r\n"},
       reset},
      {"429 with Retry-After",
       {429, "{}", false, "Retry-After: 30\r\n"},
       QDateTime::currentSecsSinceEpoch() + 30},
      {"the last request of the allowance",
       {200, R"({"workflow_runs": []})", false,
        "X-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: " + QByteArray::number(reset) + "\r\n"},
       reset},
      {"a plain 403 (no allowance headers)", {403, "{}", false, ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Without this the hold of the case before would keep the first request from going out.
    GitHub::clearRateLimit();
    server.answer("runs", c.answer);
    get("runs");
    // Counted after the first request, so an unchanged count further down proves that the second
    // one was not sent.
    const qsizetype asked = server.requests().size();
    const auto until = GitHub::rateLimitedUntil();
    ASSERT_EQ(until.has_value(), c.untilAbout.has_value()) << c.what;
    // The plain 403 ends here: it is a failed request, but with no hold there is nothing more to
    // check.
    if (!until) continue;
    // The tolerance covers the time between building the table and receiving the answer.
    EXPECT_NEAR(double(until->toSecsSinceEpoch()), double(*c.untilAbout), 5.0) << c.what;
    // Held: nothing goes out, and the answer is a failure, never an empty list.
    server.answer("runs", FakeHttpServer::Answer{200, R"({"workflow_runs": []})", false, ""});
    // The server would now answer with status 200, so nullopt can come only from the hold.
    EXPECT_EQ(get("runs"), std::nullopt) << c.what;
    EXPECT_EQ(server.requests().size(), asked) << c.what;
  }
}

TEST_F(GitHubGet, ToolIsPreferredAndItsFailureFallsBack) {
  // Tool and server give different "from" values, which shows below which of them answered.
  server.answer("repos/a/b/actions/runs/7/jobs", R"({"from": "server"})");

  useTool(R"({"from": "tool"})", 0);
  auto v = get("repos/a/b/actions/runs/7/jobs");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->toObject().value("from"), "tool");
  EXPECT_EQ(toolArgs(), "api\nrepos/a/b/actions/runs/7/jobs\n");
  EXPECT_TRUE(server.requests().isEmpty());

  // Output that is not JSON: nothing, and no request either.
  useTool("Not logged in", 0);
  // A tool that exits with 0 has the last word, even if its output is useless. Just a failing exit
  // or a time-out leads to the request.
  EXPECT_EQ(get("repos/a/b/actions/runs/7/jobs"), std::nullopt);
  EXPECT_TRUE(server.requests().isEmpty());

  // A failing tool, and one that hangs past its time-out, hand over to the request.
  useTool("", 1);
  v = get("repos/a/b/actions/runs/7/jobs");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->toObject().value("from"), "server");
  // The script sleeps 5 s against a time-out of 500 ms. Its output would say "tool", so reading
  // "server" shows that the tool was not waited for.
  useTool(R"({"from": "tool"})", 0, 5);
  v = get("repos/a/b/actions/runs/7/jobs");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->toObject().value("from"), "server");
  // One request for the failing tool and one for the hanging one; the two runs that exited with 0
  // added none.
  EXPECT_EQ(server.requests().size(), 2);
}

// Without configured tools, `gh` is looked for like the agents' tools, PATH included.
TEST_F(GitHubGet, ToolIsFoundOnPath) {
  useTool(R"({"from": "tool"})", 0);
  GitHub::Config c = GitHub::config();
  c.ghPaths.reset();
  GitHub::setConfig(c);
  // The script's folder comes first so that it wins over a `gh` in /usr/bin, and the system
  // folders stay because the script itself needs sleep and cat.
  EnvVar path("PATH", QFile::encodeName(tools.path()) + ":/usr/bin:/bin");
  TempHome home;  // no gh in the home's own folders
  const auto v = get("repos/a/b/actions/runs/7/jobs");
  // The server was given no answer for this path, so a value can come only from the tool.
  ASSERT_TRUE(v);
  EXPECT_EQ(v->toObject().value("from"), "tool");
}
