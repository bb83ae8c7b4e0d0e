// What a phone, or anyone writing to the group's answers, can make the application spend: a phone
// that stops reading, floods of junk answers over the link and on the answer stream, the nonces kept
// against replays, and a Secret Service that never answers.
#include "SyncHubFixture.h"
#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "sync/NonceStore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QJsonDocument>
#include <QTcpSocket>

namespace {
QByteArray frameOf(const SyncAnswer& a, const QString& k) {
  return LinkFrames::wrap(*SyncSeal::sealBytes(encodeRecord(a), SyncSeal::key(k)));
}

// A phone that connects with a tiny receive window and never reads (a suspended app).
int silentPeer(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Asks whose snapshot is some tens of kilobytes, different for every round.
QList<AgentAsk> bulkyAsks(int round, const QDateTime& at) {
  QList<AgentAsk> asks;
  for (int i = 0; i < 60; ++i) {
    AgentAsk a;
    a.id = QStringLiteral("ASK-%1-%2").arg(round).arg(i);
    a.tool = QStringLiteral("Bash");
    a.summary = QString(600, QChar(u'a' + i % 26));
    a.at = at;
    asks << a;
  }
  return asks;
}

QString dataLine(const QJsonObject& entries) {
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"path", "/"}, {"data", entries}}).toJson(QJsonDocument::Compact));
}
}  // namespace

TEST_F(SyncHubTest, APhoneThatStopsReadingHoldsOneSnapshotAndIsDropped) {
  auto hub = makeHub(true);
  hub->start(&source);
  ASSERT_NE(hub->lanPort(), 0);
  const QString k = hub->group()->k;
  const int fd = silentPeer(hub->lanPort());
  ASSERT_GE(fd, 0);
  const QByteArray proof = frameOf(SyncAnswer{"", AskReply::pass(), clock.now(), "sleepy", {}, {}, {}}, k);
  ASSERT_EQ(::send(fd, proof.constData(), size_t(proof.size()), 0), proof.size());
  ASSERT_TRUE(waitUntil([&] { return hub->lanPhones() == 1; }));

  // A phone that reads, beside it, still gets every newest snapshot.
  QTcpSocket awake;
  awake.connectToHost(QHostAddress::LocalHost, hub->lanPort());
  ASSERT_TRUE(waitUntil([&] { return awake.state() == QAbstractSocket::ConnectedState; }));
  awake.write(frameOf(SyncAnswer{"", AskReply::pass(), clock.now(), "awake", {}, {}, {}}, k));
  ASSERT_TRUE(waitUntil([&] { return hub->lanPhones() == 2; }));

  qsizetype most = 0;
  const int rounds = 300;
  for (int round = 0; round < rounds; ++round) {
    source.asks_ = bulkyAsks(round, clock.now());
    hub->publish();
    QCoreApplication::processEvents();
    most = std::max(most, hub->queuedBytes());
  }
  EXPECT_GT(most, 0) << "the sleepy phone fell behind";
  EXPECT_LE(most, SyncHub::kMaxQueuedBytes);

  const QString last = QStringLiteral("ASK-%1-0").arg(rounds - 1);
  LinkFrames::Reader reader;
  bool newest = false;
  ASSERT_TRUE(waitUntil([&] {
    reader.feed(awake.readAll());
    QByteArray payload;
    while (reader.next(payload) == LinkFrames::Reader::Status::frame) {
      const auto plain = SyncSeal::openBytes(payload, SyncSeal::key(k));
      const auto snap = plain ? decodeRecord<SyncSnapshot>(*plain) : std::nullopt;
      if (snap && !snap->asks.isEmpty() && snap->asks[0].id == last) newest = true;
    }
    return newest;
  })) << "the reading phone gets the last snapshot";

  scheduler.advance(SyncHub::kStallSeconds);
  hub->publish();
  EXPECT_EQ(hub->lanPhones(), 1) << "the sleepy phone is dropped, the awake one stays";
  EXPECT_EQ(hub->linkConnections(), 1);
  EXPECT_TRUE(home.read(".local/state/Quillmaren/logs/sync.log").contains("the phone stopped reading"));
  ::close(fd);
}

// A proven connection replaying answers is dropped once it has sent more than a phone would.
TEST_F(SyncHubTest, ALinkSendingReplaysIsDropped) {
  auto hub = makeHub(true);
  hub->start(&source);
  const QString k = hub->group()->k;
  QTcpSocket link;
  link.connectToHost(QHostAddress::LocalHost, hub->lanPort());
  ASSERT_TRUE(waitUntil([&] { return link.state() == QAbstractSocket::ConnectedState; }));
  link.write(frameOf(SyncAnswer{"", AskReply::pass(), clock.now(), "p", {}, {}, {}}, k));
  ASSERT_TRUE(waitUntil([&] { return hub->lanPhones() == 1; }));
  const QByteArray timer = frameOf(SyncAnswer{"", AskReply::pass(), clock.now(), "p", {}, 5, {}}, k);
  link.write(timer);
  ASSERT_TRUE(waitUntil([&] { return source.timers_.size() == 1; }));
  for (int i = 0; i < SyncHub::kMaxJunkFrames + 8; ++i) link.write(timer);
  ASSERT_TRUE(waitUntil([&] { return link.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(source.timers_.size(), 1) << "a replay is never applied";
  EXPECT_EQ(hub->lanPhones(), 0);
  const QString log = home.read(".local/state/Quillmaren/logs/sync.log");
  EXPECT_TRUE(log.contains("too many refused answers"));
  EXPECT_LE(log.count("local answer refused"), 3) << "the log does not grow with the flood";
}

// One host connecting over and over, each time failing in another way: the log holds a few lines
// of it in all, not a few of every kind of failure.
TEST_F(SyncHubTest, ConnectionsFromOneHostAddFewLinesToTheLog) {
  auto hub = makeHub(true);
  hub->start(&source);
  const QString k = hub->group()->k;
  const QList<QByteArray> failures{
      QByteArray("\xff\xff\xff\xff", 4),  // a length no frame has
      LinkFrames::wrap("not sealed"),
      frameOf(SyncAnswer{"", AskReply::pass(), clock.now(), "no.dots", {}, {}, {}}, k),
      frameOf(SyncAnswer{"", AskReply::pass(), clock.now().addSecs(-3600), "p", {}, {}, {}}, k)};
  for (int round = 0; round < 4; ++round) {
    for (const QByteArray& bytes : failures) {
      QTcpSocket link;
      link.connectToHost(QHostAddress::LocalHost, hub->lanPort());
      ASSERT_TRUE(waitUntil([&] { return link.state() == QAbstractSocket::ConnectedState; }));
      link.write(bytes);
      ASSERT_TRUE(waitUntil([&] { return link.state() == QAbstractSocket::UnconnectedState; }));
    }
  }
  const QString log = home.read(".local/state/Quillmaren/logs/sync.log");
  EXPECT_EQ(log.count("local connection closed"), kAppLogBurst) << log.toStdString();
  EXPECT_EQ(hub->linkConnections(), 0);
}

// 100,000 records that can never be read, around one real answer: the answer is applied, every
// record is deleted in a few requests, the log stays short, and nothing recurses per record.
TEST_F(SyncHubTest, AHundredThousandJunkAnswersAreDeletedInBulk) {
  auto hub = makeHub(true);
  const SyncGroup group = *hub->group();
  AgentAsk ask;
  ask.id = "ASK-1";
  ask.at = clock.now();
  source.asks_ = {ask};
  hub->start(&source);
  ASSERT_TRUE(waitUntil([&] { return fake.openStreams() == 1; }));

  QJsonObject entries;
  const QJsonValue kinds[] = {QJsonValue(1), QJsonValue("text"), QJsonObject{{"at", 1}},
                              QJsonObject{{"box", "AAAA"}}, QJsonObject{{"box", 7}}};
  for (int i = 0; i < 100000; ++i) {
    const QString key = QStringLiteral("k%1").arg(i, 6, 10, QChar(u'0'));
    entries.insert(key, kinds[i % 5]);
    fake.seed("groups/GROUPID/answers/" + key, kinds[i % 5]);
  }
  const SyncAnswer allow{"ASK-1", AskReply::allow(), clock.now(), {}, {}, {}, {}};
  const QJsonObject real{{"box", *SyncSeal::seal(allow, group.k)}, {"at", 1}};
  entries.insert("a-real", real);
  fake.seed("groups/GROUPID/answers/a-real", real);

  bool done = false;
  hub->handle(dataLine(entries), group, [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }, 120000));
  ASSERT_EQ(source.replies_.size(), 1);
  EXPECT_EQ(source.replies_[0].second, AskReply::allow());
  EXPECT_FALSE(fake.has("groups/GROUPID/answers/a-real"));
  for (const char* key : {"k000000", "k001999", "k002000", "k099999"})
    EXPECT_FALSE(fake.has(QStringLiteral("groups/GROUPID/answers/") + key)) << key;
  EXPECT_LE(fake.count("PATCH", "/groups/GROUPID/answers"), 100000 / 500 + 1);
  const QString log = home.read(".local/state/Quillmaren/logs/sync.log");
  EXPECT_LE(log.count(" refused: "), 25) << "one line per refusal would grow the log with the flood";
  EXPECT_TRUE(log.contains("deleted unread"));

  // Records the service will not delete are marked and cost no request when they come again.
  fake.failDelete.insert("groups/GROUPID/answers/j1");
  fake.seed("groups/GROUPID/answers/j1", 1);
  const QJsonObject stuck{{"j1", 1}};
  done = false;
  hub->handle(dataLine(stuck), group, [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  const int patches = fake.count("PATCH", "/groups/GROUPID/answers");
  done = false;
  hub->handle(dataLine(stuck), group, [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(fake.count("PATCH", "/groups/GROUPID/answers"), patches);
}

// A reconnect replays every stored record on the stream: 200,000 of them are read once, in bounded
// memory, and deleted.
TEST_F(SyncHubTest, AStreamReplayingTwoHundredThousandJunkEntriesIsWorkedOff) {
  for (int i = 0; i < 200000; ++i) fake.seed(QStringLiteral("groups/GROUPID/answers/j%1").arg(i), i);
  auto hub = makeHub(true);
  hub->start(&source);
  ASSERT_TRUE(
      waitUntil([&] { return fake.count("PATCH", "/groups/GROUPID/answers") >= 200000 / 500; }, 120000));
  ASSERT_TRUE(waitUntil([&] { return !fake.has("groups/GROUPID/answers/j199999"); }));
  EXPECT_FALSE(fake.has("groups/GROUPID/answers/j0"));
  EXPECT_TRUE(hub->streaming());
}

TEST(NonceStoreTest, RefusesRepeatsAndStaysBoundedInCountAndAge) {
  const QDateTime t0(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
  NonceStore store(100, 1000);
  EXPECT_TRUE(store.firstSight("a", t0, t0));
  EXPECT_FALSE(store.firstSight("a", t0, t0.addMSecs(500)));
  // Past its age it is forgotten.
  EXPECT_TRUE(store.firstSight("b", t0, t0.addMSecs(1500)));
  EXPECT_EQ(store.size(), 1);
  // A time ahead of the clock keeps it that much longer.
  EXPECT_TRUE(store.firstSight("c", t0.addMSecs(5000), t0.addMSecs(1500)));
  EXPECT_FALSE(store.firstSight("c", t0, t0.addMSecs(5500)));
  // Past the count the oldest go first.
  for (int i = 0; i < 1000; ++i) store.firstSight(QByteArray::number(i), t0, t0.addMSecs(1500));
  EXPECT_EQ(store.size(), 100);
  EXPECT_FALSE(store.firstSight("999", t0, t0.addMSecs(1500)));
  EXPECT_TRUE(store.firstSight("0", t0, t0.addMSecs(1500)));
}

// A Secret Service that holds every call: pairing and unpairing return at once, the pane's
// working state lasts until the time-out, then a clear error shows; a save that lands later is undone.
TEST_F(SyncHubTest, ASecretServiceThatNeverAnswersEndsInAClearError) {
  config = HostedConfig{};
  auto hub = makeHub(false);
  hub->start(&source);
  secrets.hold();
  bool done = false;
  hub->create([&] { done = true; });
  EXPECT_FALSE(done) << "the GUI thread does not wait for the Secret Service";
  bool ticked = false;
  QTimer::singleShot(50, [&] { ticked = true; });
  ASSERT_TRUE(waitUntil([&] { return ticked; }));
  EXPECT_FALSE(done);
  scheduler.advance(SyncHub::kSecretSeconds);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(hub->paired());
  EXPECT_EQ(hub->problemText(), L("Không tạo được mã ghép: {0}", L("kho bí mật không trả lời")));
  secrets.release();
  // The late save is taken back: the next start finds no pairing nobody uses.
  ASSERT_TRUE(waitUntil([&] { return secrets.calls >= 3 && secrets.items.isEmpty(); }));

  hub->create();
  ASSERT_TRUE(waitUntil([&] { return hub->paired(); }));
  secrets.hold();
  done = false;
  hub->unpairAll([&] { done = true; });
  EXPECT_TRUE(hub->paired());
  scheduler.advance(SyncHub::kSecretSeconds);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(hub->paired()) << "unpairing always ends with the group forgotten here";
  EXPECT_EQ(hub->lanPort(), 0);
  EXPECT_EQ(hub->problemText(), L("Không xoá được khoá ghép: {0}", L("kho bí mật không trả lời")));
  const int calls = secrets.calls;
  secrets.release();
  ASSERT_TRUE(waitUntil([&] { return secrets.calls > calls && secrets.items.isEmpty(); }));
}

namespace {
// Opened by the test; it outlives the keyring that waits on it.
struct KeyringGate {
  std::mutex held;
  std::atomic<int> passed{0};
};

// A keyring whose every call waits at the gate and then reads its own state.
class GatedSecrets final : public SecretStore {
 public:
  explicit GatedSecrets(std::shared_ptr<KeyringGate> gate) : gate_(std::move(gate)) {}
  Loaded load(const QString&, const QString&) override {
    pass();
    return {stored_, {}};
  }
  QString save(const QString&, const QString&, const QString&, const QByteArray& value) override {
    pass();
    stored_ = value;
    return {};
  }
  void remove(const QString&, const QString&) override {
    pass();
    stored_.reset();
  }

 private:
  void pass() {
    const std::lock_guard wait(gate_->held);
    ++gate_->passed;
  }
  std::shared_ptr<KeyringGate> gate_;
  std::optional<QByteArray> stored_;
};
}  // namespace

// Calls waiting on a keyring that hangs may outlive the hub and whoever made the store: when the
// keyring answers at last, they still find the store they were given.
TEST_F(SyncHubTest, KeyringCallsOutliveTheHubAndTheStoresOwner) {
  config = HostedConfig{};
  auto gate = std::make_shared<KeyringGate>();
  gate->held.lock();
  {
    SyncHub::Deps d;
    d.secrets = std::make_shared<GatedSecrets>(gate);
    d.presence = &presence;
    d.settings = settings.get();
    d.hosted = config;
    SyncHub hub(d);
    EXPECT_TRUE(hub.loading());  // the stored pairing is read on the keyring's queue: it waits
    hub.create();                // the new pairing's save waits behind it
  }
  gate->held.unlock();
  EXPECT_TRUE(waitUntil([&] { return gate->passed == 2; }));
}
