#pragma once
// The hub against a fake store, fake secrets and the fake hosted service on loopback.
#include "FakeHosted.h"
#include "SyncTestSupport.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"

#include <gtest/gtest.h>

class SyncHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs::standard().remove(QStringLiteral("syncLAN"));
    Prefs::standard().remove(QStringLiteral("syncOnlyAway"));
    config.identity = config.token = fake.base();
    config.database = fake.base() + QStringLiteral("/");
    config.apiKey = QStringLiteral("AIzaTestKey");
  }
  std::unique_ptr<SyncHub> makeHub(bool paired) {
    if (paired)
      secrets.items.insert(
          "com.quillmaren.sync/group",
          encodeRecord(SyncGroup{"GROUPID", SyncSeal::base64url(QByteArray(32, 'k')), "mac-uid", "r+/="}));
    SyncHub::Deps d;
    d.secrets = sharedSecrets;
    d.presence = &presence;
    d.settings = settings.get();
    d.hosted = config;
    auto hub = std::make_unique<SyncHub>(d);
    EXPECT_TRUE(waitUntil([&] { return !hub->loading(); }));  // the stored pairing is read on the pool
    return hub;
  }
  // Publishes and waits for the write in flight, if any, to end.
  void publishAndSettle(SyncHub& hub) {
    hub.publish();
    ASSERT_TRUE(waitUntil([&] { return !hub.sending(); }));
  }
  QJsonObject envelope() { return fake.get("groups/GROUPID/snapshot").toObject(); }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakeHosted fake;
  HostedConfig config;
  std::shared_ptr<FakeSecrets> sharedSecrets = std::make_shared<FakeSecrets>();
  FakeSecrets& secrets = *sharedSecrets;
  FakePresence presence;
  FakeSource source;
  std::unique_ptr<AppSettings> settings = AppSettings::makeDetached();
};
