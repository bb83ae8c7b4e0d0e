// The phone pane's rules through its view-model, and its QML loading cleanly.
#include "app/QmlModule.h"
#include "l10n/L10n.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "sync/FakeHosted.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"
#include "sync/SyncTestSupport.h"
#include "ui/phone/PhonePaneModel.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

class PhonePane : public ::testing::Test {
 protected:
  std::unique_ptr<SyncHub> makeHub(bool paired) {
    if (paired)
      secrets.items.insert(
          "com.quillmaren.sync/group",
          encodeRecord(SyncGroup{"G", SyncSeal::base64url(QByteArray(32, 'k')), "mac-uid", "r"}));
    SyncHub::Deps d;
    d.secrets = &secrets;
    d.presence = &presence;
    HostedConfig c;
    c.identity = c.token = fake.base();
    c.database = fake.base() + "/";
    c.apiKey = "k";
    d.hosted = c;
    auto hub = std::make_unique<SyncHub>(d);
    EXPECT_TRUE(waitUntil([&] { return !hub->loading(); }));  // the stored pairing is read on the pool
    return hub;
  }
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakeHosted fake;
  FakeSecrets secrets;
  FakePresence presence;
  FakeSource source;
};

TEST_F(PhonePane, BlocksFollowTheHub) {
  auto hub = makeHub(false);
  hub->start(&source);
  PhonePaneModel pane;
  pane.setHub(hub.get());
  pane.setShown(true);
  EXPECT_EQ(pane.block(), "steps");
  EXPECT_FALSE(pane.paired());
  EXPECT_FALSE(pane.sections());
  EXPECT_EQ(pane.pairTitle(), L("Ghép thiết bị…"));
  EXPECT_TRUE(pane.qrSource().isEmpty());

  pane.pair();
  EXPECT_TRUE(pane.busy());
  EXPECT_EQ(pane.pairTitle(), L("Đang tạo mã…"));
  ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
  ASSERT_TRUE(pane.paired());
  EXPECT_TRUE(pane.showCode());
  EXPECT_EQ(pane.block(), "steps");  // paired, no phone yet: the code box under the steps
  EXPECT_TRUE(pane.qrSource().startsWith("data:image/png;base64,"));

  pane.copyCode();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), pane.link());
  EXPECT_TRUE(pane.link().startsWith("https://"));

  // Phones arrive: the refresh every 4 s picks them up.
  const QString g = hub->group()->g;
  for (const char* name : {"b", "A", "a"})
    fake.put("groups/" + g + "/members/" + name, QJsonObject{{"role", "phone"}, {"name", name}});
  ASSERT_TRUE(waitUntil([&] {
    scheduler.advance(4);
    return pane.sections();
  }));
  EXPECT_EQ(pane.phoneNames(), QStringList({"A", "a", "b"}));
  EXPECT_EQ(pane.block(), "code");
  pane.hideCode();
  EXPECT_EQ(pane.block(), "more");
  EXPECT_EQ(pane.connection(), "Qua Internet");
  pane.showMore();
  pane.setShown(false);
  EXPECT_EQ(pane.block(), "more");

  pane.unpairAll();
  ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
  EXPECT_EQ(pane.block(), "steps");
  EXPECT_FALSE(pane.sections());
}

TEST_F(PhonePane, HostedSettingsReachTheHub) {
  auto hub = makeHub(false);
  hub->setHosted(HostedConfig{});
  PhonePaneModel pane;
  pane.setHub(hub.get());
  EXPECT_FALSE(pane.hostedNote().isEmpty());
  pane.setHosted("https://id.example", "https://token.example", "https://db.example", "key");
  EXPECT_TRUE(hub->hostedReady());
  EXPECT_TRUE(pane.hostedNote().isEmpty());
  EXPECT_EQ(pane.hosted(),
            QStringList({"https://id.example", "https://token.example", "https://db.example/", "key"}));
}

TEST_F(PhonePane, QmlLoadsWithoutWarnings) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings << msg;
      });
  {
    QQmlEngine engine;
    QmlModule::prepare(engine);
    QQmlComponent component(&engine, QmlModule::url("PhonePane.qml"));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> view(component.create());
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}
