/*
 * Drives toasts from Notifier::post() to a notification backend, first an in-memory fake and then
 * D-Bus with a fake server on the session bus. The bus tests skip themselves when no bus address
 * is set. Where delivery is checked over the bus, the test polls until both posts have arrived and
 * picks them out by the id hint, so neither order nor stray calls matter.
 */
#include "model/Notifier.h"
#include "platform/Json.h"
#include "platform/linux/DBusNotifications.h"
#include "support/FakeNotificationServer.h"
#include "support/FakeNotifications.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>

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
  // The same backend now reports itself down, so available() has to ask it on each call and not
  // keep the earlier answer.
  fake.up = false;
  EXPECT_FALSE(Notifier::available());
}

TEST(DBusNotifications, CallsTheDesktopNotificationService) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  DBusNotifications dbus;
  // The same client object must answer false here and true once the server runs, so the answer
  // cannot be fixed at construction.
  EXPECT_FALSE(dbus.available()) << "no notification service has been started yet";

  FakeNotificationServer server;
  ASSERT_TRUE(server.start());
  EXPECT_TRUE(dbus.available());

  const Toast a = toast("Pin yếu", "Còn 9%");
  const Toast b = toast("Thiết bị kết nối", "Tai nghe");
  Notifier::post(a);  // the system backend is the D-Bus one
  Notifier::post(b);
  // Found by their id: a post of an earlier test may still reach this server first.
  auto callOf = [&](const Toast& t) {
    // The pointer leads into server.calls and holds only until that container changes, so the loop
    // below looks it up again after each wait.
    for (const auto& c : server.calls)
      if (c.hints.value(DBusNotifications::kIdHint).toString() == uuidText(t.id)) return &c;
    return static_cast<const FakeNotificationServer::Call*>(nullptr);
  };
  // Asking for one call more than have arrived lets a stray call move the target on without ending
  // the wait.
  for (QDeadlineTimer deadline(20000); !(callOf(a) && callOf(b)) && !deadline.hasExpired();)
    server.waitForCalls(int(server.calls.size()) + 1);
  ASSERT_TRUE(callOf(a) && callOf(b));
  const auto& first = *callOf(a);
  EXPECT_EQ(first.summary, "Pin yếu");
  EXPECT_EQ(first.body, "Còn 9%");
  EXPECT_EQ(first.appName, "Quillmaren");
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_TRUE(first.actions.isEmpty());
  EXPECT_EQ(first.hints.value("suppress-sound").toBool(), true);
  EXPECT_EQ(callOf(b)->summary, "Thiết bị kết nối");
}

TEST(DBusNotifications, BodyIsEscapedOnlyForServersThatReadMarkup) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  // With body-markup, && becomes &amp;&amp; and each double quote &quot;, while the single quotes
  // around x stay. With body alone the text goes out unchanged.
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
    // A new client for each case, since an answer remembered from the first server would decide
    // the second case too.
    DBusNotifications dbus;
    const QString one = uuidText(QUuid::createUuid()), two = uuidText(QUuid::createUuid());
    dbus.post(one, "t", body);
    dbus.post(two, "t", body);  // the answer is remembered
    // Found by their id: a post of an earlier test may still reach this server.
    auto bodyOf = [&](const QString& id) {
      for (const auto& call : server.calls)
        if (call.hints.value(DBusNotifications::kIdHint).toString() == id) return std::optional(call.body);
      return std::optional<QString>();
    };
    for (QDeadlineTimer deadline(20000); !(bodyOf(one) && bodyOf(two)) && !deadline.hasExpired();)
      server.waitForCalls(int(server.calls.size()) + 1);
    EXPECT_EQ(bodyOf(one), c.sent) << c.caps.join(' ').toStdString();
    EXPECT_EQ(bodyOf(two), c.sent);
  }
}

TEST(DBusNotifications, PostingWithoutAServiceReturnsQuietly) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  DBusNotifications dbus;
  // Must hold first: with a service running, the post below would test ordinary delivery.
  ASSERT_FALSE(dbus.available());
  dbus.post(uuidText(QUuid::createUuid()), "t", "b");
  SUCCEED();
}
