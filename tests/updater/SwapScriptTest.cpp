// The swap script run for real on stand-in installations: it waits for the updating process, swaps
// the folders, sees the new version come up or puts the old one back, and always deletes itself.
#include "UpdateTestSupport.h"
#include "support/TempHome.h"
#include "updater/UpdateInstall.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>

using namespace UpdateTest;

namespace {
// Sleeps between tries without running an event loop, which is enough for conditions read from the
// disk or /proc. The condition is asked once more after the deadline, so a late success still
// counts.
bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QThread::msleep(100);
  return done();
}

// A missing folder or file gives an empty result, which equals no build number.
QByteArray buildOf(const QString& folder) {
  QFile f(folder + "/BUILD");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One swap in a temporary folder. The root is declared first because the paths are built from it,
// and the destructor stops the processes before the root's folder is removed.
struct Swap {
  QTemporaryDir root;
  QString old = root.path() + "/quillmaren";
  QString script = root.path() + "/swap/swap.sh";
  QProcess waited;  // stands for the updating process
  QProcess sh;

  Swap() { writeFile(script, UpdateInstall::swapScript(), true); }
  ~Swap() {
    // Applications started by the script are not children of this process and must be found
    // through /proc. That link follows a renamed folder, so the backup's path is searched as well.
    for (const QString& folder : QStringList{old, old + ".old"})
      for (qint64 pid : runningFrom(folder + "/quillmaren-app")) ::kill(pid_t(pid), SIGKILL);
    if (waited.state() != QProcess::NotRunning) {
      waited.kill();
      waited.waitForFinished(2000);
    }
    if (sh.state() != QProcess::NotRunning) {
      sh.kill();
      sh.waitForFinished(2000);
    }
  }
  void start() {
    waited.start("sleep", {"300"});
    waited.waitForStarted();
    // The script gets the resolved executable along with the process id; /bin/sleep may itself be
    // a link, so the path is read from the running process.
    const QString exe = QFile::symLinkTarget(QString("/proc/%1/exe").arg(waited.processId()));
    sh.start("/bin/sh", {script, old, old + ".new", old + ".old", QString::number(waited.processId()), exe});
    sh.waitForStarted();
  }
};
}  // namespace

TEST(SwapScript, RefusesMissingOrForeignArgumentsAndDeletesItself) {
  // In turn: no arguments, no process id and executable, a folder with a foreign name, and a
  // process id that is not a number.
  const QList<QStringList> cases = {
      {},
      {"/x/quillmaren", "/x/quillmaren.new", "/x/quillmaren.old"},
      {"/x/other", "/x/quillmaren.new", "/x/quillmaren.old", "1", "/bin/sleep"},
      {"/x/quillmaren", "/x/quillmaren.new", "/x/quillmaren.old", "12a", "/bin/sleep"},
  };
  for (const QStringList& args : cases) {
    Swap s;
    int status = -1;
    run("/bin/sh", QStringList{s.script} + args, &status);
    EXPECT_EQ(status, 1) << args.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(s.script));
    EXPECT_FALSE(QFile::exists(QFileInfo(s.script).absolutePath()));
  }
}

TEST(SwapScript, WaitsForTheUpdaterThenSwapsAndKeepsTheNewVersionThatComesUp) {
  Swap s;
  fakeInstallation(s.old, 3);
  fakeInstallation(s.old + ".new", 5);
  // A backup folder that already exists must not stop the swap; it has to be gone at the end.
  writeFile(s.old + ".old/stale", "from a swap that did not finish");
  s.start();
  // Gives the script time to do the wrong thing: build 3 must still be in place while the updating
  // process lives.
  QThread::sleep(2);
  EXPECT_EQ(buildOf(s.old), "3") << "swapped while the updating process still ran";
  s.waited.kill();
  s.waited.waitForFinished(5000);

  ASSERT_TRUE(s.sh.waitForFinished(60000));
  EXPECT_EQ(s.sh.exitCode(), 0);
  EXPECT_EQ(buildOf(s.old), "5");
  EXPECT_FALSE(QFile::exists(s.old + ".old"));
  EXPECT_FALSE(QFile::exists(s.old + ".new"));
  EXPECT_FALSE(runningFrom(s.old + "/quillmaren-app").isEmpty()) << "the new version was not started";
  EXPECT_FALSE(QFile::exists(s.script));
}

TEST(SwapScript, PutsTheOldVersionBackWhenTheNewOneDoesNotStart) {
  Swap s;
  fakeInstallation(s.old, 3);
  // With false, this launcher still answers --version with build 5 but exits with 1 when started,
  // so only a real start shows the fault.
  fakeInstallation(s.old + ".new", 5, false);
  s.start();
  s.waited.kill();
  ASSERT_TRUE(s.sh.waitForFinished(90000));
  EXPECT_EQ(s.sh.exitCode(), 1);
  EXPECT_EQ(buildOf(s.old), "3");
  EXPECT_FALSE(QFile::exists(s.old + ".old"));
  // Polled, since the restarted application may show up in /proc a moment after the script has
  // ended.
  EXPECT_TRUE(waitUntil([&] { return !runningFrom(s.old + "/quillmaren-app").isEmpty(); }))
      << "the old version was not started again";
  EXPECT_FALSE(QFile::exists(s.script));
}

TEST(LaunchCleanUp, RemovesLeftoversUnlessASwapHoldsTheLock) {
  QTemporaryDir root;
  const InstallPaths paths = InstallPaths::of(root.path() + "/quillmaren");
  QDir().mkpath(paths.folder);
  auto leftovers = [&] {
    writeFile(paths.staged() + "/quillmaren", "x");
    writeFile(paths.backup() + "/quillmaren", "x");
  };
  leftovers();
  {
    // The lock is held only inside this block, so the same call that must keep the backup here
    // removes it after the block.
    InstallLock swap(paths);
    UpdateInstall::removeLeftovers(paths);
    EXPECT_TRUE(QFile::exists(paths.backup())) << "removed a backup a running swap still needs";
  }
  UpdateInstall::removeLeftovers(paths);
  EXPECT_FALSE(QFile::exists(paths.staged()));
  EXPECT_FALSE(QFile::exists(paths.backup()));
  UpdateInstall::removeLeftovers(paths);  // nothing left: no complaint

  // A program that is not installed (a build tree) leaves its neighbours alone.
  const InstallPaths build = InstallPaths::of(root.path() + "/src");
  // A backup name that belongs to a different folder than the one passed in, so it has to survive.
  writeFile(root.path() + "/quillmaren.old/keep", "x");
  UpdateInstall::removeLeftovers(build);
  EXPECT_TRUE(QFile::exists(root.path() + "/quillmaren.old/keep"));
}
