// A whole phone played against the application: the real store, the real hook process, the real
// Secret Service (gnome-keyring on this test's private bus), the fake hosted service and the local
// link over loopback, announced through a fake Avahi.
#include "FakeAvahi.h"
#include "FakeHosted.h"
#include "SyncTestSupport.h"
#include "agents/AgentAsks.h"
#include "platform/AppLock.h"
#include "platform/LazyLibrary.h"
#include "platform/Prefs.h"
#include "platform/SecretStore.h"
#include "platform/linux/AvahiAdvertiser.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/RealSources.h"
#include "store/SyncStore.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "sync/SyncSeal.h"

#include <gtest/gtest.h>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {
// A keyring daemon of this test, unlocked with a known password, in its own folders.
class Keyring {
 public:
  bool start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.path());
    env.insert("XDG_DATA_HOME", dir_.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", dir_.path() + "/run");
    QDir().mkpath(dir_.path() + "/run");
    QFile::setPermissions(dir_.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    daemon_.setProcessEnvironment(env);
    daemon_.start("gnome-keyring-daemon", {"--unlock", "--components=secrets", "--foreground"});
    if (!daemon_.waitForStarted(10000)) return false;
    daemon_.write("test-password");
    daemon_.closeWriteChannel();
    return waitUntil([] {
      return QDBusConnection::sessionBus()
          .interface()
          ->isServiceRegistered("org.freedesktop.secrets")
          .value();
    });
  }
  ~Keyring() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
};

QString executable() {
  return qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/src/quillmaren");
}

// The phone: what it learnt from the QR code, and its own records.
struct Phone {
  QString g, k;
  QString uid = QStringLiteral("phone-uid");
  QJsonObject record(const SyncAnswer& a) const {
    return QJsonObject{{"box", *SyncSeal::seal(a, k)}, {"at", double(a.at.toMSecsSinceEpoch())}};
  }
  QByteArray frame(const SyncAnswer& a) const {
    return LinkFrames::wrap(*SyncSeal::sealBytes(encodeRecord(a), SyncSeal::key(k)));
  }
};

// Reads one frame from the Mac over the link.
std::optional<QByteArray> readFrame(QTcpSocket& s) {
  LinkFrames::Reader reader;
  QByteArray payload;
  const bool got = waitUntil([&] {
    reader.feed(s.readAll());
    return reader.next(payload) == LinkFrames::Reader::Status::frame;
  });
  if (!got) return std::nullopt;
  return payload;
}
}  // namespace

class SyncPhone : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keyring = new Keyring;
    keyringUp = keyring->start();
  }
  static void TearDownTestSuite() {
    delete keyring;
    keyring = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(keyringUp) << "gnome-keyring-daemon did not come up on the test bus";
    ASSERT_TRUE(avahi.start());
    QObject::connect(&advertiser, &AvahiAdvertiser::failed,
                     [](const QString& why) { ADD_FAILURE() << why.toStdString(); });
    Prefs::standard().set("addedAgents", true);
    Prefs::standard().set("addedLocalModels", true);
    Prefs::standard().set("sync.identityURL", fake.base());
    Prefs::standard().set("sync.tokenURL", fake.base());
    Prefs::standard().set("sync.databaseURL", QString(fake.base() + "/"));
    Prefs::standard().set("sync.apiKey", "AIzaTestKey");
    AppSettings::shared().setDisabled({});
    // The keyring outlives each test: no pairing of an earlier one may be found at start.
    SecretStore::system()->remove(QString::fromLatin1(SyncHub::kSecretService),
                                  QString::fromLatin1(SyncHub::kSecretAccount));
    SyncHub::Deps deps;
    deps.advertiser = &advertiser;
    deps.presence = &presence;
    deps.secrets = SecretStore::system();
    sync = std::make_unique<SyncStore>(deps);
    StoreSources s = realSources();
    s.attention = std::make_shared<NoAttention>();  // no sounds or desktop notifications from tests
    s.sync = sync->port();
    model = std::make_unique<Model>(std::move(s));
  }
  void TearDown() override {
    model.reset();
    sync.reset();
    releaseAppLock();
  }
  SyncHub& hub() { return sync->hub(); }
  QString log() { return home.read(".local/state/Quillmaren/logs/sync.log"); }

  // Pairs and reads the QR code the way a phone's camera would.
  Phone pair() {
    hub().create();
    EXPECT_TRUE(waitUntil([&] { return hub().paired() || hub().problem(); }));
    EXPECT_TRUE(hub().paired()) << hub().problemText().toStdString();
    Phone phone;
    if (!hub().paired()) return phone;
    const auto image = SyncHub::qr(SyncHub::pairURL(hub().pairingText()));
    EXPECT_TRUE(image);
    const QString png = home.path() + "/pair.png";
    image->save(png);
    QProcess zbar;
    // QR codes only: a stretch of modules can read as a spurious linear barcode too.
    zbar.start("zbarimg", {"--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", png});
    EXPECT_TRUE(zbar.waitForFinished(20000));
    const QString read = QString::fromUtf8(zbar.readAllStandardOutput());
    const auto text = SyncHub::pairingText(read);
    EXPECT_TRUE(text) << read.toStdString() << zbar.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(text.value_or(QString()).toUtf8()).object();
    phone.g = o.value("g").toString();
    phone.k = o.value("k").toString();
    fake.put("groups/" + phone.g + "/members/" + phone.uid,
             QJsonObject{{"role", "phone"}, {"name", "Pixel"}});
    bool loaded = false;
    hub().loadPhones([&] { loaded = true; });
    EXPECT_TRUE(waitUntil([&] { return loaded; }));
    return phone;
  }

  static inline Keyring* keyring = nullptr;
  static inline bool keyringUp = false;
  TempHome home;
  FakeClock clock{QDateTime::currentDateTimeUtc()};
  FakeScheduler scheduler{&clock};
  FakeHosted fake;
  FakeAvahiServer avahi;
  AvahiAdvertiser advertiser{QDBusConnection::sessionBus()};
  FakePresence presence;
  std::unique_ptr<SyncStore> sync;
  std::unique_ptr<Model> model;
};

// A computer never paired learns it from the Secret Service over the bus, without libsecret; what
// is kept is read back through libsecret, by its own service and account only, and once dropped is
// absent again.
TEST_F(SyncPhone, TheKeyringSaysAbsentWithoutLibsecretAndKeepsWhatIsSaved) {
  SecretStore& store = *SecretStore::system();
  const QString service = "com.quillmaren.test";
  LazyLibrary::setMissingForTests("libsecret-1.so.0", true);
  const SecretStore::Loaded absent = store.load(service, "lazy");
  const QString refused = store.save(service, "lazy", "Test", "first");
  LazyLibrary::setMissingForTests("libsecret-1.so.0", false);
  EXPECT_FALSE(absent.value);
  EXPECT_EQ(absent.error, "");
  EXPECT_TRUE(refused.contains("libsecret-1.so.0")) << refused.toStdString();

  EXPECT_EQ(store.save(service, "lazy", "Test", "kept"), "");
  const SecretStore::Loaded kept = store.load(service, "lazy");
  EXPECT_EQ(kept.value, QByteArray("kept"));
  EXPECT_EQ(kept.error, "");
  EXPECT_FALSE(store.load(service, "other").value);
  EXPECT_FALSE(store.load("com.quillmaren.other", "lazy").value);
  store.remove(service, "lazy");
  const SecretStore::Loaded dropped = store.load(service, "lazy");
  EXPECT_FALSE(dropped.value);
  EXPECT_EQ(dropped.error, "");
}

TEST_F(SyncPhone, PairAnswerAPromptChangeASettingAndUnpair) {
  ASSERT_TRUE(QFileInfo(executable()).isExecutable());
  ASSERT_TRUE(holdAppLock());
  const Phone phone = pair();
  ASSERT_FALSE(phone.k.isEmpty());
  EXPECT_EQ(phone.g, hub().group()->g);
  const auto stored = SecretStore::system()->load("com.quillmaren.sync", "group");
  ASSERT_TRUE(stored.value) << stored.error.toStdString();
  EXPECT_EQ(decodeRecord<SyncGroup>(*stored.value), hub().group());
  EXPECT_FALSE(log().contains(phone.k));

  // An agent waits for permission; the phone sees it in the sealed snapshot.
  QProcess hook;
  hook.start(executable(), {"--hook", "claude"});
  ASSERT_TRUE(hook.waitForStarted(10000));
  hook.write(fixture("agents/hooks/claude-permission-bash.json"));
  hook.closeWriteChannel();
  ASSERT_TRUE(waitUntil(
      [&] {
        model->tick();
        return !model->asks().isEmpty();
      },
      30000));
  // Earlier ticks may have written a snapshot from before the ask; wait for the one that holds it.
  ASSERT_TRUE(waitUntil([&] {
    model->tick();
    return fake.get("groups/" + phone.g + "/snapshot").toObject().value("asks") == 1;
  }));
  const QJsonObject env = fake.get("groups/" + phone.g + "/snapshot").toObject();
  const auto snap = SyncSeal::open<SyncSnapshot>(env.value("box").toString(), phone.k);
  ASSERT_TRUE(snap);
  ASSERT_EQ(snap->asks.size(), 1);
  EXPECT_EQ(snap->asks[0].tool, "Bash");
  EXPECT_EQ(env.value("asks"), 1);
  ASSERT_TRUE(snap->notch);

  // The phone allows it; the hook prints the agent's allow answer.
  const SyncAnswer allow{snap->asks[0].id, AskReply::allow(), clock.now(), phone.uid, {}, {}, {}};
  fake.post("groups/" + phone.g + "/answers", phone.record(allow));
  ASSERT_TRUE(waitUntil([&] { return hook.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(QString::fromUtf8(hook.readAllStandardOutput()),
            R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
            "\n");
  EXPECT_TRUE(model->asks().isEmpty());

  // The phone changes a setting through the mirror it was sent.
  SyncNotch mirror = *snap->notch;
  mirror.background = AppSettings::shared().background() == NotchBackground::glow ? "glass" : "glow";
  const SyncAnswer change{"", AskReply::pass(), clock.now(), phone.uid, mirror, {}, {}};
  fake.post("groups/" + phone.g + "/answers", phone.record(change));
  ASSERT_TRUE(waitUntil([&] { return rawValue(AppSettings::shared().background()) == mirror.background; }));

  // Unpairing forgets the group everywhere on this side.
  bool done = false;
  hub().unpairAll([&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(hub().paired());
  EXPECT_FALSE(SecretStore::system()->load("com.quillmaren.sync", "group").value);
  EXPECT_FALSE(fake.has("groups/" + phone.g + "/members/" + phone.uid));
}

TEST_F(SyncPhone, LocalLinkProvesOnceAndRefusesReplaysAndOversizeFrames) {
  const Phone phone = pair();
  ASSERT_FALSE(phone.k.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return avahi.group.committed; }));
  EXPECT_EQ(avahi.group.name, LinkFrames::serviceName(phone.g));
  EXPECT_EQ(avahi.group.type, "_quillmaren._tcp");
  EXPECT_EQ(avahi.group.port, hub().lanPort());

  QTcpSocket link;
  link.connectToHost(QHostAddress::LocalHost, hub().lanPort());
  ASSERT_TRUE(waitUntil([&] { return link.state() == QAbstractSocket::ConnectedState; }));
  const SyncAnswer hello{"", AskReply::pass(), clock.now(), phone.uid, {}, {}, {}};
  const QByteArray proof = phone.frame(hello);
  link.write(proof);
  ASSERT_TRUE(waitUntil([&] { return hub().lanPhones() == 1; }));
  const auto first = readFrame(link);
  ASSERT_TRUE(first);
  const auto plain = SyncSeal::openBytes(*first, SyncSeal::key(phone.k));
  ASSERT_TRUE(plain);
  const auto snap = decodeRecord<SyncSnapshot>(*plain);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->at, clock.now());

  // Answers over the link reach the store: the phone starts the timer.
  link.write(phone.frame(SyncAnswer{"", AskReply::pass(), clock.now(), phone.uid, {}, 5, {}}));
  ASSERT_TRUE(waitUntil([&] { return model->timerEnd().has_value(); }));
  EXPECT_EQ(*model->timerEnd(), clock.now().addSecs(300));

  // Unproven peers never hold every slot: the fourth waiting one is turned away at once.
  std::vector<std::unique_ptr<QTcpSocket>> waiting;
  for (int i = 0; i < SyncHub::kMaxUnproven + 1; ++i) {
    waiting.push_back(std::make_unique<QTcpSocket>());
    waiting.back()->connectToHost(QHostAddress::LocalHost, hub().lanPort());
    if (i < SyncHub::kMaxUnproven) {
      ASSERT_TRUE(waitUntil([&] { return waiting.back()->state() == QAbstractSocket::ConnectedState; }));
    }
  }
  ASSERT_TRUE(waitUntil([&] { return waiting.back()->state() == QAbstractSocket::UnconnectedState; }));
  waiting.clear();
  ASSERT_TRUE(waitUntil([&] { return log().count("no free slot") == 1 && hub().linkConnections() == 1; }));

  // With the only phone direct, the database is left alone.
  fake.forced.clear();
  const int puts = fake.count("PUT", "/groups/" + phone.g + "/snapshot");
  model->tick();
  model->tick();
  EXPECT_EQ(fake.count("PUT", "/groups/" + phone.g + "/snapshot"), puts);

  // A captured proof, played again on a new connection, does not make a second phone.
  QTcpSocket replay;
  replay.connectToHost(QHostAddress::LocalHost, hub().lanPort());
  ASSERT_TRUE(waitUntil([&] { return replay.state() == QAbstractSocket::ConnectedState; }));
  replay.write(proof);
  ASSERT_TRUE(waitUntil([&] { return replay.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(hub().lanPhones(), 1);
  EXPECT_TRUE(log().contains("replayed proof"));

  // A header above the limit ends the connection at once.
  QTcpSocket big;
  big.connectToHost(QHostAddress::LocalHost, hub().lanPort());
  ASSERT_TRUE(waitUntil([&] { return big.state() == QAbstractSocket::ConnectedState; }));
  big.write(QByteArray::fromHex("000F4240"));
  ASSERT_TRUE(waitUntil([&] { return big.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(log().contains("frame length out of bounds"));

  // A phone that never proves itself is dropped after 5 s.
  QTcpSocket silent;
  silent.connectToHost(QHostAddress::LocalHost, hub().lanPort());
  ASSERT_TRUE(waitUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }));
  QCoreApplication::processEvents();
  waitUntil([] { return false; }, 200);
  scheduler.advance(5);
  ASSERT_TRUE(waitUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_FALSE(log().contains(phone.k));

  // The proven phone leaves: the next tick writes the database again.
  link.disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return hub().lanPhones() == 0; }));
  model->tick();
  ASSERT_TRUE(waitUntil([&] { return fake.count("PUT", "/groups/" + phone.g + "/snapshot") > puts; }));

  hub().setLan(false);
  EXPECT_EQ(hub().lanPort(), 0);
  ASSERT_TRUE(waitUntil([&] { return avahi.group.freed > 0; }));
}
