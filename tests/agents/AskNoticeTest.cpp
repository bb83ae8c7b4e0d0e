/*
 * Checks that a waiting ask is announced by AskNotice through two routes: a message from
 * AskNoticeSender over the session bus, and a new file in the asks folder. The tests that listen
 * make their TempHome first, start a notice, hang a PostedSpy on it, then cause an event and wait
 * for askPosted. The bus address in the process environment is shared by the tests, so the one
 * that removes it puts it back.
 */
#include "agents/AskNotice.h"

#include "agents/AgentAsks.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {
// Counts askPosted and waits for the next one with a time-out.
struct PostedSpy {
  int count = 0;
  QEventLoop* loop = nullptr;
  explicit PostedSpy(AskNotice* n) {
    QObject::connect(n, &AskNotice::askPosted, [this] {
      ++count;
      if (loop) loop->quit();
    });
  }
  bool wait(int ms) {
    // A signal counted before this call does not satisfy it: count then equals before, and the
    // wait runs to its time-out and returns false.
    const int before = count;
    QEventLoop l;
    loop = &l;
    QTimer::singleShot(ms, &l, &QEventLoop::quit);
    l.exec();
    // The local loop ends with this call, so a signal that comes later must not find its address
    // here.
    loop = nullptr;
    return count > before;
  }
};
}  // namespace

TEST(AskNoticeTest, NoticeArrivesOverTheSessionBus) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  TempHome home;
  AskNotice notice;
  ASSERT_TRUE(notice.start());
  PostedSpy spy(&notice);
  AskNoticeSender sender;
  sender.post();
  EXPECT_TRUE(spy.wait(5000));
  EXPECT_TRUE(sender.finish(5000));
}

TEST(AskNoticeTest, NewAskFileInTheFolderIsNoticedButRepliesAreNot) {
  TempHome home;
  AskNotice notice;
  notice.start();
  PostedSpy spy(&notice);
  const QString id = newUuidText();
  writeFileAtomic(AgentAsks::replyFile(id), "{\"pass\":{}}");
  // Passing means that the whole 300 ms went by without a signal.
  EXPECT_FALSE(spy.wait(300));
  writeFileAtomic(AgentAsks::askFile(id), "{}");
  EXPECT_TRUE(spy.wait(5000));
}

// The folder renamed away while no ask waits (and then the folder holding it): each time the folder
// is made again at its name, and an ask written there later is still noticed at once.
TEST(AskNoticeTest, AFolderRenamedAwayIsMadeAgainAndStillWatched) {
  TempHome home;
  AskNotice notice;
  notice.start();
  PostedSpy spy(&notice);
  const QString folder = AgentAsks::dir();
  const QString holder = QFileInfo(folder).absolutePath();
  // The second round moves the holder together with the folder that the first round had made
  // again.
  for (const QString& moved : {folder, holder}) {
    ASSERT_TRUE(QDir().rename(moved, moved + ".away")) << moved.toStdString();
    QDeadlineTimer deadline(10000);
    // Each pass runs pending events for at most 20 ms, so work on this thread's event loop can go
    // on between the checks.
    while (!QFileInfo(folder).isDir() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(QFileInfo(folder).isDir()) << "not made again after " << moved.toStdString() << " moved";
    // The folder made again must stay closed to group and others, whatever permissions a plain
    // mkdir would give it.
    EXPECT_FALSE(QFileInfo(folder).permissions().testAnyFlags(QFile::ReadGroup | QFile::ReadOther));
    writeFileAtomic(AgentAsks::askFile(newUuidText()), "{}");
    EXPECT_TRUE(spy.wait(10000)) << "an ask in the new folder went unnoticed after " << moved.toStdString()
                                 << " moved";
  }
}

TEST(AskNoticeTest, WithoutABusTheSenderDoesNothing) {
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  AskNoticeSender sender;
  sender.post();
  // With no time to wait at all, true means that post left nothing pending.
  EXPECT_TRUE(sender.finish(0));
  // A null value means that the variable was not set before, and then it stays unset.
  if (!saved.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
