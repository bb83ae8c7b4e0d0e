/*
 * Starts the built program as a child process with --selftest and judges it from outside, by exit
 * status, output and leftover files. One helper runs the process and packs what it saw into a
 * record; the tests use the process id in that record to find the run's folder under the temp
 * path. One test expects success, the other a stop at a named source file. QM_BINARY_DIR has to
 * point at the build tree, since the program's path is built from it.
 */
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QProcess>

namespace {
struct SelfRun {
  QProcess::ExitStatus status = QProcess::NormalExit;
  // Stays -1 when the program could not be started; the default status alone would look like a
  // normal exit.
  int code = -1;
  QByteArray out, err;
  qint64 pid = 0;
};

SelfRun selftest(const QStringList& extra = {},
                 const QList<std::pair<QString, QString>>& env = {{"CI_SELFTEST", "1"}}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  // The parent's own value goes first, so a case that leaves CI_SELFTEST out runs without it even
  // where the calling shell has set it.
  e.remove("CI_SELFTEST");
  for (const auto& [k, v] : env) e.insert(k, v);
  p.setProcessEnvironment(e);
  p.start(qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren", QStringList{"--selftest"} + extra);
  SelfRun r;
  if (!p.waitForStarted(30000)) return r;
  r.pid = p.processId();
  if (!p.waitForFinished(180000)) {
    p.kill();
    // After the kill, this second wait lets the process end, so that its exit status and remaining
    // output can be read below.
    p.waitForFinished();
  }
  r.status = p.exitStatus();
  r.code = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

QString ownFolder(qint64 pid) {
  return QDir::tempPath() + "/quillmaren-selftest-" + QString::number(pid);
}
}  // namespace

QStringList tree(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  // QDirIterator promises no order, so two listings of the same tree can be compared only once
  // sorted.
  out.sort();
  return out;
}

TEST(SelfTest, PassesWithOneLineAndLeavesNothingBehind) {
  TempHome home;
  const QStringList before = tree(home.path());
  // Another mode word beside it changes nothing: only the self-check runs.
  for (const QStringList& extra : {QStringList{}, QStringList{"--dump"}, QStringList{"--update-check"}}) {
    const SelfRun r = selftest(extra);
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "selftest ok\n");
    EXPECT_FALSE(QDir(ownFolder(r.pid)).exists());
  }
  // It keeps to a private home: the caller's folders stay as they were.
  EXPECT_EQ(tree(home.path()), before);
}

TEST(SelfTest, StopsAbnormallyAtTheCheckThatFails) {
  TempHome home;
  struct Case {
    const char* name;
    QList<std::pair<QString, QString>> env;
    const char* where;  // the file of the check that must stop the run
  };
  const QList<Case> cases = {
      {"no CI_SELFTEST", {{"QUILLMAREN_SELFTEST_WHERE", "1"}}, "WatcherChecks.cpp"},
      {"CI_SELFTEST=0", {{"CI_SELFTEST", "0"}, {"QUILLMAREN_SELFTEST_WHERE", "1"}}, "WatcherChecks.cpp"},
      {"broken runner log",
       {{"CI_SELFTEST", "1"},
        {"QUILLMAREN_SELFTEST_BREAK", "runner-log"},
        {"QUILLMAREN_SELFTEST_WHERE", "1"}},
       "WatcherChecks.cpp"},
      {"broken Codex status",
       {{"CI_SELFTEST", "1"},
        {"QUILLMAREN_SELFTEST_BREAK", "codex-status"},
        {"QUILLMAREN_SELFTEST_WHERE", "1"}},
       "AgentChecks.cpp"},
      {"broken hook settings",
       {{"CI_SELFTEST", "1"},
        {"QUILLMAREN_SELFTEST_BREAK", "claude-settings"},
        {"QUILLMAREN_SELFTEST_WHERE", "1"}},
       "InstallerChecks.cpp"},
  };
  for (const Case& c : cases) {
    const SelfRun r = selftest({}, c.env);
    EXPECT_TRUE(r.status == QProcess::CrashExit || r.code != 0) << c.name;
    EXPECT_FALSE(r.out.contains("selftest ok")) << c.name;
    // A program that did not start would also have a code other than 0; its empty error output
    // makes it fail here.
    EXPECT_TRUE(r.err.contains(c.where)) << c.name << ": " << r.err.toStdString();
    // A failed run leaves its folder for a look; the next run neither uses nor removes it.
    QDir(ownFolder(r.pid)).removeRecursively();
  }
}
