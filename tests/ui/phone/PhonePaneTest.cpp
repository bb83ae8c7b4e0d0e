// The phone pane's rules through its view-model, and its QML loading cleanly.
#include "app/QmlModule.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "platform/ServiceAdvertiser.h"
#include "support/Artefacts.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "sync/FakeHosted.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"
#include "sync/SyncTestSupport.h"
#include "ui/phone/PhonePaneModel.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpSocket>

namespace {
class FakeAdvertiser : public ServiceAdvertiser {
 public:
  QString name;  // empty while nothing is announced
  void advertise(const QString& n, const QString&, quint16) override { name = n; }
  void withdraw() override { name.clear(); }
};

// The phone pane's QML in a window of its own, with the pane's view-model on the given hub.
struct PaneWindow {
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> view;
  PhonePaneModel* model = nullptr;
  bool make(SyncHub* hub) {
    QmlModule::prepare(engine);
    QQmlComponent component(&engine, QmlModule::url("PhonePane.qml"));
    view.reset(component.create());
    auto* item = qobject_cast<QQuickItem*>(view.get());
    if (!item) return false;
    window.resize(600, 1100);
    window.setColor(Qt::white);
    item->setParentItem(window.contentItem());
    item->setWidth(600);
    model = view->property("model").value<PhonePaneModel*>();
    if (!model) return false;
    model->setHub(hub);
    return true;
  }
  QImage shot(const QString& name) {
    waitUntil([] { return false; }, 300);
    const QImage image = window.grabWindow();
    image.save(artefacts() + "/phone-" + name + ".png");
    return image;
  }
};
}  // namespace

class PhonePane : public ::testing::Test {
 protected:
  void SetUp() override { Prefs::standard().remove(SyncHub::kLocalPhonesKey); }
  std::unique_ptr<SyncHub> makeHub(bool paired, bool hosted = true, ServiceAdvertiser* advertiser = nullptr) {
    if (paired)
      secrets.items.insert(
          "com.quillmaren.sync/group",
          encodeRecord(SyncGroup{"G", SyncSeal::base64url(QByteArray(32, 'k')), "mac-uid", "r"}));
    SyncHub::Deps d;
    d.secrets = sharedSecrets;
    d.presence = &presence;
    d.advertiser = advertiser;
    HostedConfig c;
    if (hosted) {
      c.identity = c.token = fake.base();
      c.database = fake.base() + "/";
      c.apiKey = "k";
    }
    d.hosted = c;
    auto hub = std::make_unique<SyncHub>(d);
    EXPECT_TRUE(waitUntil([&] { return !hub->loading(); }));  // the stored pairing is read on the pool
    return hub;
  }
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakeHosted fake;
  std::shared_ptr<FakeSecrets> sharedSecrets = std::make_shared<FakeSecrets>();
  FakeSecrets& secrets = *sharedSecrets;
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

// Paired over the local network alone: the phone that proved the key is listed, so the switches,
// the link count and the unpair button show; it is still listed after a restart; unpairing forgets
// it and stops announcing the service.
TEST_F(PhonePane, ALocalOnlyPairingListsItsPhoneAndUnpairs) {
  FakeAdvertiser advertiser;
  auto hub = makeHub(false, false, &advertiser);
  hub->start(&source);
  PaneWindow shown;
  ASSERT_TRUE(shown.make(hub.get()));
  shown.window.show();
  PhonePaneModel& pane = *shown.model;
  pane.pair();
  ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
  ASSERT_TRUE(pane.paired()) << pane.problem().toStdString();
  ASSERT_TRUE(hub->localOnly());
  EXPECT_FALSE(advertiser.name.isEmpty());
  EXPECT_FALSE(pane.sections());

  // The phone scans the code and proves the key over the local link.
  QTcpSocket link;
  link.connectToHost(QHostAddress::LocalHost, hub->lanPort());
  ASSERT_TRUE(waitUntil([&] { return link.state() == QAbstractSocket::ConnectedState; }));
  const SyncAnswer hello{"", AskReply::pass(), clock.now(), "phone-1", {}, {}, {}};
  link.write(LinkFrames::wrap(*SyncSeal::sealBytes(encodeRecord(hello), SyncSeal::key(hub->group()->k))));
  ASSERT_TRUE(waitUntil([&] { return pane.sections(); }));
  EXPECT_EQ(pane.phoneNames(), QStringList({L("Điện thoại")}));
  EXPECT_EQ(pane.connection(), L("{0} thiết bị qua Wi‑Fi", 1));
  EXPECT_EQ(pane.block(), "code");
  pane.hideCode();
  EXPECT_EQ(pane.block(), "more");
  EXPECT_EQ(pane.unpairTitle(), L("Huỷ ghép tất cả"));
  shown.shot("local-paired");

  // Started again while the phone is away, the pairing still lists it.
  {
    FakeAdvertiser other;
    auto again = makeHub(false, false, &other);
    again->start(&source);
    ASSERT_TRUE(waitUntil([&] { return again->paired() && !again->phones().isEmpty(); }));
    EXPECT_EQ(again->phones().keys(), QStringList({"phone-1"}));
  }

  pane.unpairAll();
  EXPECT_EQ(pane.unpairTitle(), L("Đang huỷ ghép…"));
  ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
  EXPECT_FALSE(pane.paired());
  EXPECT_FALSE(pane.sections());
  EXPECT_EQ(pane.block(), "steps");
  EXPECT_TRUE(advertiser.name.isEmpty()) << "no longer announced on the network";
  EXPECT_EQ(hub->lanPort(), 0);
  ASSERT_TRUE(waitUntil([&] { return link.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(secrets.items.isEmpty());
  EXPECT_FALSE(Prefs::standard().stringArray(SyncHub::kLocalPhonesKey));
  shown.shot("local-unpaired");
}

// The settings window closes (it lives on for a while, hidden): the code view closes and the phone
// list is no longer polled; shown again, the poll resumes with the code view closed.
TEST_F(PhonePane, LeavingTheScreenClosesTheCodeAndStopsThePoll) {
  auto hub = makeHub(true);
  hub->start(&source);
  fake.put("groups/G/members/p1", QJsonObject{{"role", "phone"}, {"name", "Pixel"}});
  PaneWindow shown;
  ASSERT_TRUE(shown.make(hub.get()));
  shown.window.show();
  PhonePaneModel& pane = *shown.model;
  ASSERT_TRUE(waitUntil([&] { return pane.sections(); }));
  pane.showMore();
  EXPECT_EQ(pane.block(), "code");

  shown.window.hide();
  ASSERT_TRUE(waitUntil([&] { return !pane.showCode(); }));
  waitUntil([] { return false; }, 200);  // a list request in flight ends
  const int polls = fake.count("GET", "/groups/G/members");
  for (int i = 0; i < 5; ++i) {
    scheduler.advance(4);
    waitUntil([] { return false; }, 50);
  }
  EXPECT_EQ(fake.count("GET", "/groups/G/members"), polls) << "no poll while off screen";

  shown.window.show();
  ASSERT_TRUE(waitUntil([&] {
    scheduler.advance(4);
    return fake.count("GET", "/groups/G/members") > polls;
  }));
  EXPECT_EQ(pane.block(), "more");
}

// A Secret Service that does not answer: the pane stays usable, shows its working title, and the
// problem line says what happened once the wait is over.
TEST_F(PhonePane, ASilentSecretServiceShowsWorkingThenAClearError) {
  auto hub = makeHub(false, false);
  hub->start(&source);
  PhonePaneModel pane;
  pane.setHub(hub.get());
  pane.setShown(true);
  secrets.hold();
  pane.pair();
  EXPECT_TRUE(pane.busy());
  EXPECT_EQ(pane.pairTitle(), L("Đang tạo mã…"));
  scheduler.advance(SyncHub::kSecretSeconds);
  ASSERT_TRUE(waitUntil([&] { return !pane.busy(); }));
  EXPECT_FALSE(pane.paired());
  EXPECT_EQ(pane.problem(), L("Không tạo được mã ghép: {0}", L("kho bí mật không trả lời")));
  const int calls = secrets.calls;
  secrets.release();
  ASSERT_TRUE(waitUntil([&] { return secrets.calls >= calls + 2 && secrets.items.isEmpty(); }));
}
