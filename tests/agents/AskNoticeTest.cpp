#include "agents/AskNotice.h"

#include "agents/AgentAsks.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QEventLoop>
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
    const int before = count;
    QEventLoop l;
    loop = &l;
    QTimer::singleShot(ms, &l, &QEventLoop::quit);
    l.exec();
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
  EXPECT_FALSE(spy.wait(300));
  writeFileAtomic(AgentAsks::askFile(id), "{}");
  EXPECT_TRUE(spy.wait(5000));
}

TEST(AskNoticeTest, WithoutABusTheSenderDoesNothing) {
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  AskNoticeSender sender;
  sender.post();
  EXPECT_TRUE(sender.finish(0));
  if (!saved.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
