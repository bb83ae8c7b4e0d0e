/*
 * Checks how a connecting client is judged by its process's start time, its executable and its
 * user and group, measured against a policy. A made-up process tree in a temporary directory takes
 * the place of /proc, so pids, start times and executables can be chosen freely without starting
 * real processes. Group lookups still read the machine's own user database.
 */
#include "fan_helper/ClientCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A /proc with one process: its stat line and its executable link.
struct ProcTree {
  QTemporaryDir dir;
  void process(int pid, const QByteArray& comm, unsigned long long start, const QString& exe) {
    const QString p = dir.path() + "/" + QString::number(pid);
    QDir().mkpath(p);
    QFile f(p + "/stat");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The start time is field 22 of the line, the 20th value counted from the S after the name.
    f.write(QByteArray::number(pid) + " (" + comm + ") S 1 1 1 0 -1 4194560 100 0 0 0 1 1 0 0 20 0 1 0 " +
            QByteArray::number(start) +
            " 1000 100 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n");
    f.close();
    QFile::link(exe, p + "/exe");
  }
};
}  // namespace

TEST(ClientCheck, StartTimeSurvivesOddCommandNames) {
  // The second name itself holds parentheses, so fields have to be counted from the last one; a
  // line cut short gives no value rather than zero.
  struct Case {
    QByteArray line;
    std::optional<unsigned long long> start;
  } cases[] = {
      {"42 (quillmaren) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 777 0", 777},
      {"42 (a b) c)) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 778 0", 778},
      {"42 (short) S 1 1", std::nullopt},
      {"no parenthesis", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientCheck::startTime(c.line), c.start) << c.line.constData();
}

TEST(ClientCheck, AdmitsOnlyTheApplicationThatConnected) {
  ProcTree proc;
  proc.process(100, "quillmaren", 500, "/opt/q/bin/quillmaren");
  proc.process(101, "quillmaren", 900, "/opt/q/bin/quillmaren");
  proc.process(102, "python3", 500, "/usr/bin/python3");
  // The calls below pass 600 as the time of the connection: pid 100 started at 500 and qualifies,
  // pid 101 started at 900 and cannot be the process that connected.
  ClientPolicy policy{{"/opt/q/bin/quillmaren"}, 4242, proc.dir.path()};
  struct Case {
    pid_t pid;
    uid_t uid;
    gid_t gid;
    bool admitted;
    const char* why;
  } cases[] = {
      {100, 0, 0, true, "root running the application"},
      {100, 1234, 4242, true, "a member of the socket's group"},
      {100, 65534, 65534, false, "another user outside the group"},
      {101, 0, 0, false, "a process that started after the connection (reused pid)"},
      {102, 0, 0, false, "another executable"},
      {103, 0, 0, false, "a process that is gone"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!ClientCheck::refusal(c.pid, c.uid, c.gid, policy, 600).has_value(), c.admitted) << c.why;
  policy.allowedExes.clear();
  EXPECT_TRUE(ClientCheck::refusal(100, 0, 0, policy, 600)) << "no installed application: nobody";
}

TEST(ClientCheck, GroupMembershipFromTheUserDatabase) {
  EXPECT_TRUE(ClientCheck::uidInGroup(0, 0, 0));
  EXPECT_TRUE(ClientCheck::uidInGroup(0, 5, 0)) << "root's own primary group";
  EXPECT_FALSE(ClientCheck::uidInGroup(4000000, 4000000, 0)) << "an unknown user";
}
