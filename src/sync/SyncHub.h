#pragma once
#include "sync/HostedClient.h"
#include "sync/LinkFrames.h"
#include "sync/NonceStore.h"
#include "sync/SyncNotch.h"
#include "sync/SyncRecords.h"
#include "sync/SyncSource.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class Presence;
class QTcpServer;
class QTcpSocket;
class SecretStore;
class ServiceAdvertiser;
struct Toast;

// What the hub is built with.
struct SyncHubDeps {
  // No Secret Service: nothing is kept and pairing is refused. Shared, because a call that hangs
  // on the keyring's queue may outlive the hub and whoever made the store.
  std::shared_ptr<SecretStore> secrets;
  ServiceAdvertiser* advertiser = nullptr;  // the local service is not announced when null
  const Presence* presence = nullptr;       // unknown presence counts as at the machine
  AppSettings* settings = nullptr;          // the shared settings when null
  SyncNotch::SpriteCheck knownSprite;       // no sprite is known when empty
  std::optional<HostedConfig> hosted;       // read from the preferences when absent
  // The stored pairing is read when readStored() is called (the application: after the island's
  // first frame), not while the hub is made.
  bool readLater = false;
};

// The one object through which the application talks to the paired phones: the pairing, the phone
// list, the two switches, the last problem, and what was last sent where. Main thread only.
class SyncHub : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool paired READ paired NOTIFY groupChanged)
  Q_PROPERTY(QVariantMap phones READ phonesValue NOTIFY phonesChanged)
  Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
  Q_PROPERTY(bool lan READ lan WRITE setLan NOTIFY lanChanged)
  Q_PROPERTY(int lanPhones READ lanPhones NOTIFY lanPhonesChanged)
  Q_PROPERTY(bool onlyAway READ onlyAway WRITE setOnlyAway NOTIFY onlyAwayChanged)
  Q_PROPERTY(bool hostedReady READ hostedReady NOTIFY hostedChanged)

 public:
  using Deps = SyncHubDeps;

  // Loads the pairing from the Secret Service and the two switches; starts nothing.
  explicit SyncHub(Deps deps = {}, QObject* parent = nullptr);
  ~SyncHub() override;

  // Keeps the store; when paired starts the answer stream, the local link and one phone-list load.
  void start(SyncSource* source);
  // Builds the snapshot and sends it where it must go. Every tick.
  void publish();
  // Keeps a toast as a phone event and makes the event ping.
  void record(const Toast& toast);

  // Published state.
  const std::optional<SyncGroup>& group() const { return group_; }
  bool paired() const { return group_.has_value(); }
  // The stored pairing is read from the Secret Service on the pool: a service that does not answer
  // must not hold up the start. True until that read has come back.
  bool loading() const { return loading_; }
  // Starts the read of the stored pairing put off by Deps::readLater; once, and not over a pairing
  // made or dropped meanwhile.
  void readStored();
  const QMap<QString, QString>& phones() const { return phones_; }
  QVariantMap phonesValue() const;
  const std::optional<QString>& problem() const { return problem_; }
  QString problemText() const { return problem_.value_or(QString()); }
  bool lan() const { return lan_; }
  void setLan(bool on);
  int lanPhones() const { return lanPhones_; }
  bool onlyAway() const { return onlyAway_; }
  void setOnlyAway(bool on);
  bool hostedReady() const { return client_.config().complete(); }
  void setHosted(const HostedConfig& config);
  // A group made without the hosted service (it has no account there).
  bool localOnly() const { return group_ && (group_->uid.isEmpty() || group_->refresh.isEmpty()); }
  // The most the answer stream may hold unread; a longer line drops the connection.
  static constexpr qsizetype kMaxStreamBuffer = 4 * 1024 * 1024;
  // Answers read from one data line of the stream (a reconnect replays every stored one); the rest
  // are deleted unread. Far more than a phone answers while an answer stays fresh.
  static constexpr qsizetype kMaxReplay = 2000;
  // Nonces of taken answers remembered at most; the oldest go first.
  static constexpr qsizetype kMaxNonces = 4096;

  // Pushes are allowed when `onlyAway` is off or the user is away.
  bool away() const;
  bool pushesAllowed() const { return !onlyAway_ || away(); }

  // Pairing.
  void create(std::function<void()> done = {});
  void loadPhones(std::function<void()> done = {});
  void unpairAll(std::function<void()> done = {});
  // The pairing text of the current group and this computer's name; empty when unpaired.
  QString pairingText() const;
  static QString pairingText(const QString& g, const QString& k, const QString& name);
  static QString pairURL(const QString& pairingText);
  static std::optional<QString> pairingText(QString fromLink);
  // QR code (level M, 10 pixels a module, a 4-module quiet zone) shown at half its pixel size.
  static std::optional<QImage> qr(const QString& text);
  static const QString kSiteHost;

  // Bug report: the record built by `payload` (uid, group id, phone count) is added to "reports";
  // the new record's key, or the error.
  using ReportPayload = std::function<QJsonObject(const QString& uid, const QString& g, int phones)>;
  void sendReport(const ReportPayload& payload, std::function<void(HostedClient::Result<QString>)> done);
  // The bug-report sheet's upload: the record is MacReport's payload of the topic, text and contact.
  void sendReport(const QString& topic, const QString& text, const QString& contact,
                  std::function<void(HostedClient::Result<QString>)> done);

  // Answers.
  void listen();
  void handle(const QString& data, const SyncGroup& group, std::function<void()> done);
  void apply(const SyncAnswer& answer);
  // The records of one data line of the answer stream: every child for the root, else the one
  // record; nothing when the line is not an event of a path.
  static std::optional<QList<QPair<QString, QJsonValue>>> streamEntries(const QString& data);
  // A stored record as a fresh answer sealed with the key `k`, or nothing with the reason in `why`.
  static std::optional<SyncAnswer> readAnswer(const QJsonValue& record, const QString& k,
                                              const QDateTime& now, QString& why);

  // Local-network link.
  void startLAN();
  quint16 lanPort() const;
  int linkConnections() const { return int(conns_.size()); }
  static constexpr int kMaxConnections = 8;
  static constexpr int kMaxUnproven = 3;  // the rest of the slots stay for proven phones
  // What waits for one phone: the frame the socket is sending and the newest one after it.
  static constexpr qsizetype kMaxQueuedBytes = 2 * (4 + qsizetype(LinkFrames::kMaxPayload));
  // A phone that takes none of what waits for this long has stopped reading (a suspended app).
  static constexpr double kStallSeconds = 30;
  // Replayed or stale answers a proven connection may send before it is dropped.
  static constexpr int kMaxJunkFrames = 32;
  // The most bytes waiting for any one connection (tests).
  qsizetype queuedBytes() const;

  // Snapshot building.
  SyncSnapshot snapshot();
  SyncHealth health();
  std::optional<SyncJob> job(const QList<SyncRun>& builds);
  static QList<SyncCrew::Member> members(const QList<SyncRun>& runs);
  static QString stripTimers(const QString& detail);
  static qint64 newest(const QList<AgentAsk>& asks);

  // Built-in checks of phone sync; false at the first one that does not hold. `transcripts` checks
  // the agents' transcript readers in their place among them (they live in a layer of their own).
  static bool selfTest(const std::function<bool()>& transcripts = {});

  // Internals exposed for tests.
  HostedClient& client() { return client_; }
  const QList<SyncEvent>& events() const { return events_; }
  qint64 eventAt() const { return eventAt_; }
  const QString& eventBox() const { return eventBox_; }
  const std::optional<SyncSnapshot>& sent() const { return sent_; }
  void clearSent() { sent_.reset(); }
  bool sending() const { return sending_; }
  struct CrewSig {
    qint64 count = 0, at = 0;
    QDateTime stamp = distantPast();
  };
  const CrewSig& sigCrew() const { return sigCrew_; }
  // The crew pair rule: moves at once when a crew begins or ends, else at most every 600 s.
  static CrewSig nextSig(const CrewSig& sig, qint64 count, qint64 at, const QDateTime& now);
  bool streaming() const { return streamReply_ != nullptr; }

  static constexpr const char* kLanKey = "syncLAN";
  static constexpr const char* kOnlyAwayKey = "syncOnlyAway";
  // The phones that proved the key of a group without the hosted service (it has no member list).
  static constexpr const char* kLocalPhonesKey = "syncLocalPhones";
  static constexpr const char* kSecretService = "com.quillmaren.sync";
  static constexpr const char* kSecretAccount = "group";
  // How long pairing and unpairing wait for the Secret Service before they say it does not answer.
  static constexpr double kSecretSeconds = 15;

 Q_SIGNALS:
  void groupChanged();
  void phonesChanged();
  void problemChanged();
  void lanChanged();
  void lanPhonesChanged();
  void onlyAwayChanged();
  void hostedChanged();
  // A snapshot was written to the database / sent over the link (tests and the log).
  void wrote();
  void sentLocally();

 private:
  struct Conn {
    QPointer<QTcpSocket> c;
    bool ok = false;
    std::optional<QString> phone;
    LinkFrames::Reader reader;
    quint64 deadline = 0;
    QByteArray waiting;        // the newest snapshot the socket has not taken yet
    double stalledSince = -1;  // uptime when bytes began waiting without any being taken
    int junk = 0;              // answers refused as replayed or stale
  };
  // Hands a snapshot frame to a proven connection, or keeps it as the one waiting.
  void send(Conn& conn, const QByteArray& frame);
  void flushConn(QTcpSocket* socket);
  // Drops connections whose queued bytes have not moved for kStallSeconds.
  void dropStalled();

  void setProblem(const std::optional<QString>& p);
  void setGroup(const std::optional<SyncGroup>& g);
  void setPhones(const QMap<QString, QString>& p);
  void setLanPhones(int n);
  QString computerName() const;
  void write(const SyncSnapshot& snap, const SyncSnapshot& boxed, const SyncGroup& group,
             const QSet<QString>& direct, bool allowed);
  // Stream attempts.
  void attempt(quint64 gen);
  void retryLater(quint64 gen);
  void pumpStream(quint64 gen);
  void stopStream();
  // Stops at the next entry once the batch's generation is no longer the stream's (unpairing began).
  struct Batch;
  void handleEntries(const std::shared_ptr<Batch>& batch);
  void deleteJunk(const std::shared_ptr<Batch>& batch);
  // A group paired without the hosted service joins it once its addresses are entered: the same
  // group and key, so phones paired over the local link stay paired.
  void joinHosted();
  bool joining_ = false;
  // Refuses an answer box seen before (its nonce); remembers it otherwise.
  bool firstSight(const QByteArray& box, const QDateTime& at);
  // Local link.
  void accept(QTcpSocket* socket, const SyncGroup& group);
  void readFrames(QTcpSocket* socket, const SyncGroup& group);
  void frame(QTcpSocket* socket, const QByteArray& payload, const SyncGroup& group);
  void dropConn(QTcpSocket* socket, const QString& why);
  static std::optional<SyncGroup> loadGroup(const std::shared_ptr<SecretStore>& secrets);
  void loadGroupInBackground();
  // Keeps a new group in the Secret Service and makes it current, then `done`; `fail` when it cannot.
  void adopt(const SyncGroup& group, std::function<void(const QString&)> fail, std::function<void()> done);
  // Keeps a group in the Secret Service: `saved`, or `fail` with the reason (also on its time-out).
  void saveGroup(const SyncGroup& group, std::function<void(const QString&)> fail,
                 std::function<void()> saved);
  // Runs a Secret Service call off the GUI thread, one after the other. `then` gets its result on the
  // main thread, or nothing once kSecretSeconds have passed without one; `late` gets a result after that.
  void keyring(std::function<QString(SecretStore&)> call, std::function<void(std::optional<QString>)> then,
               std::function<void(const QString&)> late = {});
  // Makes the Secret Service hold the pairing in use (or none) again.
  void restoreKeyring();
  void joined(const SyncGroup& local, const SyncGroup& group);
  void forgetMembers(const SyncGroup& group, QStringList uids, std::function<void()> done);
  QMap<QString, QString> localPhones() const;
  // A phone proved the key of a local-only group: it is listed from now on.
  void rememberLocalPhone(const QString& id);

  Deps deps_;
  AppSettings* settings_ = nullptr;
  HostedClient client_;

  std::optional<SyncGroup> group_;
  bool loading_ = false;
  quint64 groupEdits_ = 0;  // a pairing made or dropped while the stored one is read wins over it
  QMap<QString, QString> phones_;
  std::optional<QString> problem_;
  bool lan_ = true;
  int lanPhones_ = 0;
  bool onlyAway_ = true;

  QList<SyncEvent> events_;
  qint64 eventAt_ = 0;
  QString eventBox_;
  std::optional<bool> sentAway_;
  std::optional<SyncSource::Ticks> lastTicks_;
  std::optional<SyncRun> followed_;
  std::optional<SyncJob> ended_;
  SyncSource* source_ = nullptr;
  std::optional<SyncSnapshot> sent_;
  std::optional<SyncSnapshot> sentLocal_;
  bool sending_ = false;
  QHash<QString, QDateTime> since_;
  CrewSig sigCrew_;

  // Answer stream.
  quint64 streamGen_ = 0;
  QPointer<QNetworkReply> streamReply_;
  QByteArray streamBuffer_;
  QString streamEvent_;
  bool streamHandling_ = false;
  bool streamEnded_ = false;
  quint64 retryTimer_ = 0;
  NonceStore seen_{kMaxNonces, 2 * 590000};
  QSet<QString> unreadable_;  // answer keys the service would not delete

  // Local link.
  QTcpServer* listener_ = nullptr;
  QHash<QTcpSocket*, Conn> conns_;
};
