#include "agents/AgentAsks.h"

#include "platform/AppLock.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "support/FakeProcFolder.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <thread>
#include "platform/Paths.h"

namespace {
// A stand-in hook process: its command line holds "--hook", like the real one.
class FakeHook {
 public:
  FakeHook() {
    proc_.start("/bin/sh", {"-c", "sleep 30; :", "--hook", "claude"});
    proc_.waitForStarted();
  }
  ~FakeHook() {
    proc_.kill();
    proc_.waitForFinished();
  }
  qint32 pid() const { return qint32(proc_.processId()); }

 private:
  QProcess proc_;
};

qint32 deadPid() {
  QProcess p;
  p.start("/bin/true", {});
  p.waitForFinished();
  return qint32(p.processId());
}

AgentAsk makeAsk(qint32 pid, const QDateTime& at, QString id = newUuidText()) {
  AgentAsk a;
  a.id = id;
  a.pid = pid;
  a.session = "shop";
  a.tool = "Bash";
  a.summary = "make";
  a.at = at;
  a.agent = AgentKind::claude;
  return a;
}

QString writeAsk(const AgentAsk& a, QString fileId = {}) {
  AgentAsks::ensureDir();
  const QString path = AgentAsks::dir() + '/' + (fileId.isEmpty() ? a.id : fileId) + ".json";
  writeFileAtomic(path, a.encode());
  return path;
}

QStringList ids(const QList<AgentAsk>& asks) {
  QStringList out;
  for (const AgentAsk& a : asks) out << a.id;
  return out;
}

class AgentAsksTest : public ::testing::Test {
 protected:
  TempHome home;
  const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(5);
};
}  // namespace

TEST_F(AgentAsksTest, FolderIsPrivateAndMissingFolderListsNothing) {
  EXPECT_TRUE(AgentAsks::pending().isEmpty());
  ASSERT_TRUE(AgentAsks::ensureDir());
  EXPECT_EQ(QFile::permissions(AgentAsks::dir()) & 0x0077, 0);  // no group or other bits
  EXPECT_TRUE(AgentAsks::pending().isEmpty());
}

TEST_F(AgentAsksTest, ListsWaitingAsksOldestFirstAndIgnoresOtherNames) {
  FakeHook hook;
  const AgentAsk a2 = makeAsk(hook.pid(), soon.addSecs(2));
  const AgentAsk a1 = makeAsk(hook.pid(), soon.addSecs(1));
  const AgentAsk a3 = makeAsk(hook.pid(), soon.addSecs(3));
  for (const AgentAsk& a : {a2, a1, a3}) writeAsk(a);
  // Not files a hook writes: another case of the extension, a further extension, names that are not
  // upper-case UUIDs.
  const AgentAsk other = makeAsk(hook.pid(), soon);
  const QStringList strays = {writeAsk(other, other.id.toLower()),
                              AgentAsks::dir() + '/' + other.id + ".JSON",
                              AgentAsks::dir() + '/' + other.id + ".json.tmp", writeAsk(other, "notes")};
  writeFileAtomic(strays[1], other.encode());
  writeFileAtomic(strays[2], other.encode());

  EXPECT_EQ(ids(AgentAsks::pending()), QStringList({a1.id, a2.id, a3.id}));
  for (const QString& s : strays) EXPECT_TRUE(QFile::exists(s)) << s.toStdString();
}

TEST_F(AgentAsksTest, AnsweredAskIsNotListedAndKept) {
  FakeHook hook;
  const AgentAsk a = makeAsk(hook.pid(), soon);
  const QString path = writeAsk(a);
  AgentAsks::send(AskReply::allow(), a);
  EXPECT_EQ(AskReply::decode(*readRegularFile(AgentAsks::replyFile(a.id), 4096)), AskReply::allow());
  EXPECT_TRUE(AgentAsks::pending().isEmpty());
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(QFile::exists(AgentAsks::replyFile(a.id)));
}

TEST_F(AgentAsksTest, GhostAsksArePrunedWithTheirReplies) {
  FakeHook hook;
  struct Case {
    const char* name;
    qint32 pid;
    QDateTime at;
  };
  const std::vector<Case> cases = {
      {"process gone", deadPid(), soon},
      {"pid of a process that is no hook", qint32(::getpid()), soon},
      {"hook process younger than the ask", hook.pid(), QDateTime::currentDateTimeUtc().addSecs(-60)},
      {"pid zero", 0, soon},
  };
  for (const Case& c : cases) {
    const AgentAsk a = makeAsk(c.pid, c.at);
    const QString path = writeAsk(a);
    AgentAsks::send(AskReply::allow(), a);
    EXPECT_TRUE(AgentAsks::pending().isEmpty()) << c.name;
    EXPECT_FALSE(QFile::exists(path)) << c.name;
    EXPECT_FALSE(QFile::exists(AgentAsks::replyFile(a.id))) << c.name;
  }
}

TEST_F(AgentAsksTest, FileNameAndDecodedIdMayDiffer) {
  const AgentAsk a = makeAsk(deadPid(), soon);
  const QString fileId = newUuidText();
  const QString path = writeAsk(a, fileId);
  AgentAsks::send(AskReply::deny(), a);
  AgentAsks::pending();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(AgentAsks::replyFile(a.id)));
}

TEST_F(AgentAsksTest, UnreadableOrForeignRecordsStayAndNothingOutsideIsTouched) {
  AgentAsks::ensureDir();
  const QString corrupt = AgentAsks::dir() + '/' + newUuidText() + ".json";
  writeFileAtomic(corrupt, "{not json");
  const QString folder = AgentAsks::dir() + '/' + newUuidText() + ".json";
  QDir().mkpath(folder);
  // A decoded id that would climb out of the folder is never used for a path.
  const QString victim = home.write("victim.reply", "keep");
  const AgentAsk evil = makeAsk(deadPid(), soon, "../../../victim");
  const QString evilPath = writeAsk(evil, newUuidText());

  EXPECT_TRUE(AgentAsks::pending().isEmpty());
  EXPECT_TRUE(QFile::exists(corrupt));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(QFile::exists(evilPath));
  EXPECT_TRUE(QFile::exists(victim));

  AgentAsks::send(AskReply::allow(), evil);
  EXPECT_EQ(home.read("victim.reply"), "keep");
  EXPECT_TRUE(AgentAsks::replyFile("../x").isEmpty());
}

TEST_F(AgentAsksTest, SendDoesNotCreateTheFolder) {
  AgentAsks::send(AskReply::pass(), makeAsk(1, soon));
  EXPECT_FALSE(QFileInfo::exists(AgentAsks::dir()));
}

TEST_F(AgentAsksTest, AnEmptyFolderIsListedAgainOnlyOnceANameComes) {
  AgentAsks::PendingAsks reader;
  EXPECT_TRUE(reader.read().isEmpty());  // no folder yet: looked for each time
  EXPECT_TRUE(reader.read().isEmpty());
  ASSERT_TRUE(AgentAsks::ensureDir());
  EXPECT_TRUE(reader.read().isEmpty());
  const int listed = reader.listings();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(reader.read().isEmpty());
  EXPECT_EQ(reader.listings(), listed);

  // An ask written now is seen on the next read, and read each time while it waits.
  FakeHook hook;
  const AgentAsk a = makeAsk(hook.pid(), soon);
  const QString path = writeAsk(a);
  EXPECT_EQ(ids(reader.read()), QStringList{a.id});
  EXPECT_EQ(ids(reader.read()), QStringList{a.id});
  EXPECT_EQ(reader.listings(), listed + 2);
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_TRUE(reader.read().isEmpty());

  // A folder put in its place (the old one renamed away) is listed too.
  const int before = reader.listings();
  EXPECT_TRUE(reader.read().isEmpty());
  EXPECT_EQ(reader.listings(), before);
  ASSERT_TRUE(QDir().rename(AgentAsks::dir(), AgentAsks::dir() + ".old"));
  ASSERT_TRUE(AgentAsks::ensureDir());
  const AgentAsk b = makeAsk(hook.pid(), soon);
  writeAsk(b);
  EXPECT_EQ(ids(reader.read()), QStringList{b.id});

  // And so is one whose parent folder was replaced.
  ASSERT_TRUE(QFile::remove(AgentAsks::askFile(b.id)));
  EXPECT_TRUE(reader.read().isEmpty());
  const int idle = reader.listings();
  EXPECT_TRUE(reader.read().isEmpty());
  EXPECT_EQ(reader.listings(), idle);
  const QString data = QFileInfo(AgentAsks::dir()).absolutePath();
  ASSERT_TRUE(QDir().rename(data, data + ".old"));
  ASSERT_TRUE(AgentAsks::ensureDir());
  EXPECT_TRUE(reader.read().isEmpty());
  const AgentAsk c = makeAsk(hook.pid(), soon);
  writeAsk(c);
  EXPECT_EQ(ids(reader.read()), QStringList{c.id});
}

TEST(AgentAsksFocus, WalksUpToTheFirstRegularApplication) {
  const QMap<qint32, qint32> parents{{100, 50}, {50, 10}, {10, 1}};
  const auto parentOf = [&](qint32 p) { return parents.value(p, 0); };
  QList<qint32> looked;
  const auto terminalAt10 = [&](qint32 p) -> std::optional<bool> {
    looked << p;
    if (p == 10) return true;
    return std::nullopt;
  };
  EXPECT_TRUE(AgentAsks::focusHost(100, terminalAt10, parentOf));
  EXPECT_EQ(looked, QList<qint32>({100, 50, 10}));

  const auto failingActivation = [](qint32 p) -> std::optional<bool> {
    if (p == 50) return false;
    return std::nullopt;
  };
  EXPECT_FALSE(AgentAsks::focusHost(100, failingActivation, parentOf));

  looked.clear();
  EXPECT_FALSE(AgentAsks::focusHost(1, terminalAt10, parentOf));
  EXPECT_FALSE(AgentAsks::focusHost(0, terminalAt10, parentOf));
  EXPECT_TRUE(looked.isEmpty());

  int steps = 0;
  const auto endless = [&](qint32 p) {
    ++steps;
    return p + 1;
  };  // never reaches 1
  EXPECT_FALSE(AgentAsks::focusHost(
      2, [](qint32) -> std::optional<bool> { return std::nullopt; }, endless));
  EXPECT_EQ(steps, 40);
}

TEST(AgentAsksFocus, ParentPidFromProc) {
  EXPECT_EQ(AgentAsks::parentPid(qint32(::getpid())), qint32(::getppid()));
  EXPECT_EQ(AgentAsks::parentPid(-5), 0);
}

TEST(AgentAsksLiveness, TheHookIsToldByItsStartNotByTheWallClock) {
  // Our own pid stands for the hook (it must exist); its stat in a fixture says it started 50 ticks
  // after a boot at 1,000,000 s.
  FakeProcFolder proc;
  proc.start(1'000'000);
  const qint32 pid = qint32(::getpid());
  ASSERT_TRUE(proc.add(pid, 1, "quillmaren", {"/usr/bin/quillmaren", "--hook", "claude"}));
  QByteArray stat = *readRegularFile(proc.path() + "/" + QString::number(pid) + "/stat", 4096);
  stat.replace(" 1 0 0 10000000", " 1 0 50 10000000");
  ASSERT_TRUE(writeFileAtomic(proc.path() + "/" + QString::number(pid) + "/stat", stat));
  const QDateTime started =
      QDateTime::fromSecsSinceEpoch(1'000'000).addMSecs(50 * 1000 / ::sysconf(_SC_CLK_TCK));
  struct Case {
    const char* what;
    QDateTime askTime;
    std::optional<qint64> pidStart;
    bool alive;
  } cases[] = {
      {"same start, wall clock stepped an hour forward", started.addSecs(-3600), 50, true},
      {"same start, wall clock stepped back", started.addSecs(3600), 50, true},
      {"pid reused by a later hook", started, 49, false},
      {"older ask without start: written after the start", started.addSecs(1), std::nullopt, true},
      {"older ask without start: written long before", started.addSecs(-60), std::nullopt, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AgentAsks::hookAlive(pid, c.askTime, proc.path(), c.pidStart), c.alive) << c.what;
  EXPECT_EQ(AgentAsks::processStart(pid, proc.path()), 50);
}

TEST(AppLockTest, RunningWhileTheLockIsHeld) {
  TempHome home;
  EXPECT_FALSE(appIsRunning());  // no lock file yet
  ASSERT_TRUE(holdAppLock());
  EXPECT_TRUE(appIsRunning());
  releaseAppLock();
  EXPECT_FALSE(appIsRunning());  // the file stays, the lock is gone
}

TEST(AppLockTest, TakenOnceAHookHasLookedAndLetGo) {
  TempHome home;
  ASSERT_TRUE(holdAppLock());
  releaseAppLock();
  // A hook's look: a shared lock on another open of the file, let go after a moment.
  const int fd = ::open(QFile::encodeName(Paths::lockFile()).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
  std::thread hook([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::flock(fd, LOCK_UN);
  });
  EXPECT_TRUE(holdAppLock());
  hook.join();
  ::close(fd);
  EXPECT_TRUE(appIsRunning());
  releaseAppLock();
  // Held elsewhere for good: gives up after the wait.
  const int other = ::open(QFile::encodeName(Paths::lockFile()).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(holdAppLock(200));
  ::close(other);
}
