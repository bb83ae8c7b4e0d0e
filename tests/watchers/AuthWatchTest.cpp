#include "platform/ChildStream.h"
#include "platform/Paths.h"
#include "support/TempHome.h"
#include "watchers/AuthWatch.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {
using E = AuthEvent;

std::vector<std::optional<AuthEvent>> classifyAll(const QByteArray& text, int& count) {
  std::vector<std::optional<AuthEvent>> out;
  for (const QByteArray& line : text.split('\n')) {
    if (!line.isEmpty()) out.push_back(AuthWatch::classify(line, count));
  }
  return out;
}

struct Case {
  const char* fixture;
  std::vector<std::optional<AuthEvent>> expected;
  int finalCount;
};

class LockerJournal : public ::testing::TestWithParam<Case> {};

TEST_P(LockerJournal, ClassifiesEachLineInOrder) {
  const Case& c = GetParam();
  int count = 0;
  EXPECT_EQ(classifyAll(fixture(QStringLiteral("journal/") + c.fixture), count), c.expected) << c.fixture;
  EXPECT_EQ(count, c.finalCount);
}

const std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Lockers, LockerJournal,
    ::testing::Values(
        // password failure, sudo's own failure ignored, fingerprint mismatch, keyring unlocked, login session
        Case{"gdm.jsonl", {E::failed(false), none, E::failed(true), E::success(), none}, 2},
        // unix_chkpwd's echo of the same failure is not counted twice
        Case{"kscreenlocker.jsonl", {none, E::failed(false), E::failed(true), none}, 2},
        Case{"lightdm.jsonl", {none, E::failed(false), E::success()}, 1},
        // the locker's own counter repeats the PAM failures, then reports one the journal missed
        Case{"xscreensaver.jsonl", {E::failed(false), none, E::failed(false), none, E::failed(false)}, 3},
        // garbage and a cut-off entry yield nothing; a message logged as bytes still counts
        Case{"i3lock.jsonl", {none, E::failed(false), none, none, E::failed(false)}, 2},
        // su's failure while locked is not an unlock attempt
        Case{"swaylock.jsonl", {E::failed(false), none, E::failed(false)}, 2}),
    [](const auto& info) {
      return QString::fromLatin1(info.param.fixture).section('.', 0, 0).toStdString();
    });

QByteArray readLog() {
  QFile f(Paths::logFolder() + "/lock.log");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool waitFor(const std::function<bool()>& cond, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!cond() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return cond();
}
}  // namespace

TEST(AuthWatch, PiecesSplittingLinesAndCharactersGiveTheSameEvents) {
  TempHome home;
  const QByteArray all = fixture("journal/xscreensaver.jsonl") + fixture("journal/i3lock.jsonl");
  std::vector<AuthEvent> whole, pieces;
  AuthWatch a, b;
  a.onEvent = [&](const AuthEvent& e) { whole.push_back(e); };
  b.onEvent = [&](const AuthEvent& e) { pieces.push_back(e); };
  a.feed(all);
  for (qsizetype i = 0; i < all.size(); i += 7) b.feed(all.mid(i, 7));  // cuts through the \xff byte run too
  EXPECT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole, pieces);
  EXPECT_EQ(a.failedCount(), 5);
}

TEST(AuthWatch, LogsTheTailOfLockerLinesOnly) {
  TempHome home;
  // No journal child: the default one logs once when this user cannot read the system journal.
  AuthWatch w([] { return std::unique_ptr<ChildStream>(); });
  const QString tail = QString(40, 'x') + QString(160, 'y');
  QByteArray line = R"({"SYSLOG_IDENTIFIER":"swaylock","MESSAGE":")" + tail.toUtf8() + "\"}\n";
  w.feed(line);
  w.feed(R"({"SYSLOG_IDENTIFIER":"sshd","MESSAGE":"pam_unix(sshd:auth): authentication failure"})"
         "\n");
  w.feed(R"({"SYSLOG_IDENTIFIER":"swaylock","MESSAGE":"unfinished)");
  const QString log = QString::fromUtf8(readLog());
  EXPECT_TRUE(log.contains("auth: " + QString(160, 'y') + "\n")) << log.toStdString();
  EXPECT_FALSE(log.contains('x'));
  EXPECT_FALSE(log.contains("sshd"));
  EXPECT_EQ(log.count('\n'), 1);
}

TEST(AuthWatch, FollowsAChildUntilStoppedAndRestartsTheCount) {
  TempHome home;
  const QString script = home.write("journal.sh", "cat \"$1\"; exec sleep 60\n");
  int launches = 0;
  AuthWatch w([&] {
    ++launches;
    return std::make_unique<ChildStream>("/bin/sh",
                                         QStringList{script, fixturePath("journal/swaylock.jsonl")});
  });
  std::vector<AuthEvent> seen;
  w.onEvent = [&](const AuthEvent& e) { seen.push_back(e); };
  w.start();
  w.start();  // already running: no second child
  ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
  EXPECT_EQ(launches, 1);
  EXPECT_EQ(w.failedCount(), 2);
  w.stop();  // kills `sleep 60` instead of waiting for it
  EXPECT_FALSE(w.running());
  w.start();
  EXPECT_EQ(w.failedCount(), 0);
  ASSERT_TRUE(waitFor([&] { return seen.size() == 4; }));
  w.stop();
  w.stop();  // stopping while stopped is harmless
}

TEST(AuthWatch, AMissingToolIsLoggedAndLeavesTheWatchStopped) {
  TempHome home;
  AuthWatch w([] { return std::make_unique<ChildStream>("/nonexistent/journalctl", QStringList{}); });
  w.start();
  ASSERT_TRUE(waitFor([&] { return !w.running(); }));
  EXPECT_TRUE(readLog().contains("auth watch failed: ")) << readLog().toStdString();
}

TEST(AuthWatch, FollowsTheJournalWithJsonOutputLimitedToAuthentication) {
  const QStringList args = journalFollowArguments();
  EXPECT_TRUE(args.contains("--follow"));
  EXPECT_TRUE(args.contains("--output=json"));
  EXPECT_TRUE(args.contains("--lines=0"));  // only what happens from now on
  EXPECT_TRUE(args.contains("SYSLOG_FACILITY=10"));
}

TEST(AuthWatch, JournalRightsFollowTheGroups) {
  const struct group* adm = ::getgrnam("adm");
  if (!adm) GTEST_SKIP() << "no adm group on this machine";
  EXPECT_TRUE(AuthWatch::journalReadable(0, {}));
  EXPECT_TRUE(AuthWatch::journalReadable(1000, {100, adm->gr_gid}));
  EXPECT_FALSE(AuthWatch::journalReadable(1000, {100}));
}
