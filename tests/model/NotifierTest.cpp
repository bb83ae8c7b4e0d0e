#include "model/Notifier.h"
#include "platform/Json.h"
#include "platform/linux/DBusNotifications.h"
#include "support/FakeNotificationServer.h"
#include "support/FakeNotifications.h"

#include <gtest/gtest.h>

namespace {
Toast toast(const QString& title, const QString& subtitle) {
  Toast t;
  t.symbol = "bolt.fill";
  t.title = title;
  t.subtitle = subtitle;
  t.event = SoundEvent::charging;
  return t;
}

bool haveSessionBus() {
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}
}  // namespace

TEST(Notifier, PostsEachToastThroughTheInstalledBackend) {
  FakeNotifications fake;
  const Toast a = toast("Cắm sạc", "57%");
  const Toast b = toast("Rút sạc", "56%");
  Notifier::post(a);
  Notifier::post(b);
  ASSERT_EQ(fake.posts.size(), 2);
  EXPECT_EQ(fake.posts[0].id, uuidText(a.id));
  EXPECT_EQ(fake.posts[0].title, "Cắm sạc");
  EXPECT_EQ(fake.posts[0].body, "57%");
  EXPECT_EQ(fake.posts[1].id, uuidText(b.id));
  EXPECT_TRUE(Notifier::available());
  fake.up = false;
  EXPECT_FALSE(Notifier::available());
}

TEST(DBusNotifications, CallsTheDesktopNotificationService) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  DBusNotifications dbus;
  EXPECT_FALSE(dbus.available()) << "no notification service has been started yet";

  FakeNotificationServer server;
  ASSERT_TRUE(server.start());
  EXPECT_TRUE(dbus.available());

  const Toast a = toast("Pin yếu", "Còn 9%");
  const Toast b = toast("Thiết bị kết nối", "Tai nghe");
  Notifier::post(a);  // the system backend is the D-Bus one
  Notifier::post(b);
  ASSERT_TRUE(server.waitForCalls(2));
  const auto& first = server.calls[0];
  EXPECT_EQ(first.summary, "Pin yếu");
  EXPECT_EQ(first.body, "Còn 9%");
  EXPECT_EQ(first.appName, "Quillmaren");
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_TRUE(first.actions.isEmpty());
  EXPECT_EQ(first.hints.value("suppress-sound").toBool(), true);
  EXPECT_EQ(first.hints.value(DBusNotifications::kIdHint).toString(), uuidText(a.id));
  EXPECT_EQ(server.calls[1].hints.value(DBusNotifications::kIdHint).toString(), uuidText(b.id));
}

TEST(DBusNotifications, BodyIsEscapedOnlyForServersThatReadMarkup) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  const QString body = "make <all> && echo \"<a href='x'>done</a>\"";
  struct Case {
    QStringList caps;
    QString sent;
  } cases[] = {
      {{"body", "body-markup"},
       "make &lt;all&gt; &amp;&amp; echo &quot;&lt;a href='x'&gt;done&lt;/a&gt;&quot;"},
      {{"body"}, body},
  };
  for (const Case& c : cases) {
    FakeNotificationServer server;
    server.capabilities = c.caps;
    ASSERT_TRUE(server.start());
    DBusNotifications dbus;
    dbus.post(uuidText(QUuid::createUuid()), "t", body);
    dbus.post(uuidText(QUuid::createUuid()), "t", body);  // the answer is remembered
    ASSERT_TRUE(server.waitForCalls(2)) << c.caps.join(' ').toStdString();
    EXPECT_EQ(server.calls[0].body, c.sent);
    EXPECT_EQ(server.calls[1].body, c.sent);
  }
}

TEST(DBusNotifications, PostingWithoutAServiceReturnsQuietly) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  DBusNotifications dbus;
  ASSERT_FALSE(dbus.available());
  dbus.post(uuidText(QUuid::createUuid()), "t", "b");
  SUCCEED();
}
