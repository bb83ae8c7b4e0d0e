#include "agents/AgentAsks.h"

#include "platform/AppLock.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "support/EnvVar.h"
#include "support/FakeProcFolder.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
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

// The folder renamed away with an ask in it: the ask is gone from the list, the folder is made again
// (private) and asks written there later are seen.
TEST_F(AgentAsksTest, AFolderRenamedAwayIsMadeAgainAndWatchedThere) {
  AgentAsks::PendingAsks reader;
  FakeHook hook;
  const AgentAsk a = makeAsk(hook.pid(), soon);
  writeAsk(a);
  EXPECT_EQ(ids(reader.read()), QStringList{a.id});
  ASSERT_TRUE(QDir().rename(AgentAsks::dir(), AgentAsks::dir() + ".away"));
  EXPECT_TRUE(reader.read().isEmpty());
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(AgentAsks::dir()).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_TRUE(home.read(".local/state/Quillmaren/logs/asks.log").contains("went away: made again"));
  const AgentAsk b = makeAsk(hook.pid(), soon);
  const QString path = AgentAsks::dir() + '/' + b.id + ".json";
  ASSERT_TRUE(writeOwnFile(path, b.encode()));
  EXPECT_EQ(ids(reader.read()), QStringList{b.id});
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

// Without XDG_RUNTIME_DIR the lock's folder under the temp folder is used only when it is this
// user's own private folder: anyone can create that name first and hold the lock in it.
TEST(AppLockTest, ASquattedTempFolderIsPassedOverForTheStateFolder) {
  QTemporaryDir tmp;
  EnvVar tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
  const QString shared = tmp.path() + "/quillmaren-" + QString::number(::getuid());
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool sharedUsed;
  };
  QTemporaryDir elsewhere;
  const std::vector<Case> cases = {
      {"absent: made private", [] {}, true},
      {"a link to another folder", [&] { ASSERT_TRUE(QFile::link(elsewhere.path(), shared)); }, false},
      {"a folder anyone may write to",
       [&] {
         ASSERT_TRUE(QDir().mkdir(shared));
         ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
       },
       false},
      {"a file",
       [&] {
         QFile f(shared);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       false},
      {"another user's folder",
       [&] {
         if (::geteuid() != 0)
           return;  // only root can give a folder away; the row then checks the plain case
         ASSERT_TRUE(QDir().mkdir(shared));
         ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
         ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
       },
       ::geteuid() != 0},
  };
  for (const Case& c : cases) {
    // A process chooses once: each case is a new home (a new choice).
    TempHome home;
    EnvVar runtime("XDG_RUNTIME_DIR", QByteArray());
    const QString own = Paths::stateHome() + "/Quillmaren/run";
    QFile::remove(shared);
    QDir(shared).removeRecursively();
    c.prepare();
    const QString dir = Paths::runtimeDir();
    EXPECT_EQ(dir, c.sharedUsed ? shared : own) << c.what;
    int squat = -1;
    if (!c.sharedUsed && QFileInfo(shared).isDir()) {
      // The squatter holds a lock in its folder: it keeps neither the application nor the hooks out.
      squat = ::open(QFile::encodeName(shared + "/quillmaren.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                     0666);
      ASSERT_GE(squat, 0);
      ASSERT_EQ(::flock(squat, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_FALSE(appIsRunning()) << c.what;
    EXPECT_TRUE(holdAppLock(200)) << c.what;
    EXPECT_TRUE(appIsRunning()) << c.what;
    releaseAppLock();
    if (squat >= 0) ::close(squat);
    if (c.sharedUsed) {  // made by us, for us alone
      struct stat st {};
      ASSERT_EQ(::lstat(QFile::encodeName(shared).constData(), &st), 0) << c.what;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
      EXPECT_EQ(st.st_mode & 077, 0u) << c.what;
    }
  }
}

// Only this user may reach the folder: one open to others is tightened, a link or a file is refused,
// and ask and reply files are never read or written through links.
TEST_F(AgentAsksTest, TheFolderIsTheUsersOwnAndLinksAreNeverFollowed) {
  FakeHook hook;
  QTemporaryDir shared;
  const QString dir = AgentAsks::dir();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(dir).absolutePath()));

  // Open to everyone: tightened, and its asks are listed.
  ASSERT_TRUE(QDir().mkdir(dir));
  ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
  const AgentAsk a = makeAsk(hook.pid(), soon);
  writeFileAtomic(AgentAsks::askFile(a.id), a.encode());
  EXPECT_EQ(ids(AgentAsks::pending()), QStringList{a.id});
  EXPECT_EQ(QFile::permissions(dir) & 0x0077, 0);
  EXPECT_TRUE(home.read(".local/state/Quillmaren/logs/asks.log").contains("tightened")) << "said so";

  // An ask file that is a link to a file elsewhere is not read.
  const AgentAsk outside = makeAsk(hook.pid(), soon.addSecs(1));
  ASSERT_TRUE(writeFileAtomic(shared.path() + "/ask.json", outside.encode()));
  ASSERT_TRUE(QFile::link(shared.path() + "/ask.json", AgentAsks::askFile(outside.id)));
  EXPECT_EQ(ids(AgentAsks::pending()), QStringList{a.id});

  // A reply path that is a dangling link out of the folder: replaced, nothing written outside.
  ASSERT_TRUE(QFile::link(shared.path() + "/planted.reply", AgentAsks::replyFile(a.id)));
  ASSERT_TRUE(AgentAsks::send(AskReply::allow(), a));
  EXPECT_FALSE(QFileInfo::exists(shared.path() + "/planted.reply"));
  EXPECT_FALSE(QFileInfo(AgentAsks::replyFile(a.id)).isSymLink());
  EXPECT_EQ(AskReply::decode(*readOwnFile(AgentAsks::replyFile(a.id), 4096)), AskReply::allow());

  // The folder a link to a shared folder: refused, its asks not read.
  QDir(dir).removeRecursively();
  writeFileAtomic(shared.path() + '/' + a.id + ".json", a.encode());
  ASSERT_TRUE(QFile::link(shared.path(), dir));
  EXPECT_FALSE(AgentAsks::ensureDir());
  EXPECT_TRUE(AgentAsks::pending().isEmpty());
  EXPECT_TRUE(home.read(".local/state/Quillmaren/logs/asks.log").contains("is a link"));
}

TEST(Files, OwnFilesAreRegularFilesOfThisUserReachedWithoutLinks) {
  TempHome home;
  const QString file = home.write("f", "data");
  ASSERT_TRUE(QFile::link(file, home.path() + "/link"));
  EXPECT_EQ(readOwnFile(file, 16), QByteArray("data"));
  EXPECT_FALSE(readOwnFile(home.path() + "/link", 16));
  EXPECT_FALSE(readOwnFile(file, 3));
  EXPECT_FALSE(readOwnFile(home.path(), 16));
  if (::geteuid() == 0) {  // a file of another user: only root can make one
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    EXPECT_FALSE(readOwnFile(file, 16));
  }
  // A write that cannot land (a folder where the file goes) says why and leaves no temporary file.
  QDir().mkpath(home.path() + "/d/target");
  QString error;
  EXPECT_FALSE(writeOwnFile(home.path() + "/d/target", "x", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QDir(home.path() + "/d").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"target"});
}

// An ask whose questions alone pass the read limit is stored as a plain prompt under it; an ordinary
// ask is stored as it is.
TEST(AgentAsksFit, StoredAsksStayUnderTheReadLimit) {
  AgentAsk small = makeAsk(1, QDateTime::currentDateTimeUtc());
  small.questions = {{"Which?", std::nullopt, {"a", "b"}, false}};
  EXPECT_EQ(AgentAsks::fitted(small), small);

  AgentAsk big = small;
  big.session = QString(300 * 1024, 's');
  EXPECT_LE(AgentAsks::fitted(big).encode().size(), AgentAsks::kAskFileLimit);
  EXPECT_EQ(AgentAsks::fitted(big).questions, small.questions) << "cutting the names was enough";

  big.questions = {{QString(2 * 1024 * 1024, 'q'), std::nullopt, {"a"}, false}};
  const AgentAsk fit = AgentAsks::fitted(big);
  EXPECT_LE(fit.encode().size(), AgentAsks::kAskFileLimit);
  EXPECT_TRUE(fit.questions.isEmpty());
  EXPECT_EQ(fit.summary, big.summary);
  EXPECT_TRUE(AgentAsk::decode(fit.encode()));
}
