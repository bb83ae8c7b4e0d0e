// Pairing, the phone list, unpairing, the stored pairing, the pairing link and its QR code.
#include "l10n/L10n.h"
#include "platform/LazyLibrary.h"
#include "platform/Prefs.h"
#include "platform/Scheduler.h"
#include "platform/SecretStore.h"
#include "report/MacReport.h"
#include "sync/SyncHub.h"
#include "sync/SyncLog.h"
#include "sync/SyncSeal.h"

#include <qrencode.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

// Creates, stores, upgrades and drops the group that ties phones to this computer, and turns its
// key into a link and a QR image. A new group goes from create() through adopt() and saveGroup()
// to keyring(), and becomes the live `group_` only after the secret store has accepted it.
// joinHosted() later adds a hosted account to a local-only group, and unpairAll() deletes the
// member records before the local state. Secret store calls run on one worker thread and answer
// through the application's event loop, so callbacks check a QPointer before they touch the hub,
// and compare the group again where it may have changed meanwhile.
const QString SyncHub::kSiteHost = QStringLiteral("quillmaren.app");

namespace {
// Stands in when no Secret Service is at hand: holds nothing and refuses to keep anything.
class NoSecrets final : public SecretStore {
 public:
  // An empty result reads as "nothing stored" and not as an error, so loadGroup() logs nothing.
  Loaded load(const QString&, const QString&) override { return {}; }
  QString save(const QString&, const QString&, const QString&, const QByteArray&) override {
    // For save() an empty text means success, so this one makes pairing fail instead of seeming to
    // be kept.
    return QStringLiteral("no Secret Service is available");
  }
  void remove(const QString&, const QString&) override {}
};

SecretStore& secretsOf(const std::shared_ptr<SecretStore>& s) {
  static NoSecrets none;
  return s ? *s : none;
}
// One queue for every Secret Service call: in order (a removal never overtakes a later save) and off
// the GUI thread. Never torn down: a call that hangs must not hold up quitting.
QThreadPool& keyringQueue() {
  // The pool is held by a plain pointer on purpose: the destructor of a QThreadPool waits for its
  // running tasks.
  static QThreadPool* const pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(1);
    return p;
  }();
  return *pool;
}
// A JSON string literal, escaped by the JSON writer.
QString jsonString(const QString& text) {
  // QJsonDocument takes an array but not a bare string, so the text is wrapped and the two
  // brackets are cut off again: A"B becomes ["A\"B"] and then "A\"B".
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}
}  // namespace

// Runs on the keyring thread, so it works from its argument and touches no hub state. A failed
// read, an empty store and a record that does not decode all return nothing; the log tells the
// first and last apart.
std::optional<SyncGroup> SyncHub::loadGroup(const std::shared_ptr<SecretStore>& secrets) {
  const SecretStore::Loaded loaded =
      secretsOf(secrets).load(QString::fromLatin1(kSecretService), QString::fromLatin1(kSecretAccount));
  if (!loaded.error.isEmpty()) syncLog(QStringLiteral("pairing not read: %1").arg(loaded.error));
  if (!loaded.value) return std::nullopt;
  auto group = decodeRecord<SyncGroup>(*loaded.value);
  if (!group) syncLog(QStringLiteral("stored pairing does not decode"));
  return group;
}

// The flag is cleared before the other test, so the stored pairing is asked for at most once. If
// the group has been edited by then, the stored one is out of date and is not read.
void SyncHub::readStored() {
  if (!std::exchange(deps_.readLater, false) || groupEdits_ > 0) return;
  loadGroupInBackground();
}

void SyncHub::loadGroupInBackground() {
  loading_ = true;
  QPointer<SyncHub> self(this);
  // Remembered so that a slow read cannot overwrite a newer group: if the count has moved when the
  // answer arrives, the answer is dropped.
  const quint64 edits = groupEdits_;
  std::shared_ptr<SecretStore> secrets = deps_.secrets;
  (void)QtConcurrent::run(&keyringQueue(), [self, secrets, edits] {
    std::optional<SyncGroup> group = loadGroup(secrets);
    // Posted to the application object because the hub may be gone by now; `self` is tested only
    // once back on that object's thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, edits, group = std::move(group)] {
          if (!self) return;
          self->loading_ = false;
          if (self->groupEdits_ != edits || !group) return;
          self->setGroup(group);
          // The source was handed over before there was a group, so start() runs again with both
          // in place.
          if (self->source_) self->start(self->source_);
        },
        Qt::QueuedConnection);
  });
}

// Built by hand to keep the order v, g, k, n; a QJsonObject would sort its keys.
QString SyncHub::pairingText(const QString& g, const QString& k, const QString& name) {
  // Every value goes through the JSON writer, so any computer name keeps the text valid JSON.
  return QStringLiteral("{\"v\":1,\"g\":") + jsonString(g) + QStringLiteral(",\"k\":") + jsonString(k) +
         QStringLiteral(",\"n\":") + jsonString(name) + QLatin1Char('}');
}

// Empty when there is no group, so callers have to expect an empty text.
QString SyncHub::pairingText() const {
  if (!group_) return {};
  return pairingText(group_->g, group_->k, computerName());
}

// The text goes into the fragment, which browsers do not send to the server, so the key stays out
// of the request. The listed characters are left as they are: {"v":1 becomes %7B%22v%22:1.
QString SyncHub::pairURL(const QString& text) {
  const QByteArray encoded = QUrl::toPercentEncoding(text, "!$&'()*+,;=:@/?");
  return QStringLiteral("https://") + kSiteHost + QStringLiteral("/pair#") + QString::fromLatin1(encoded);
}

// The reverse of pairURL(). It checks the form of the link and decodes the fragment, but does not
// parse the JSON inside; that is left to the caller.
std::optional<QString> SyncHub::pairingText(QString link) {
  link = link.trimmed();
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  if (url.scheme() != QLatin1String("https")) return std::nullopt;
  if (url.host() != kSiteHost) return std::nullopt;
  if (url.path(QUrl::FullyDecoded) != QLatin1String("/pair")) return std::nullopt;
  // Taken fully encoded, so it is plain ASCII, toLatin1() loses nothing, and the loop below sees
  // the escapes themselves.
  const QString fragment = url.fragment(QUrl::FullyEncoded);
  if (fragment.isEmpty()) return std::nullopt;
  // Every escape must be well formed and the bytes valid UTF-8.
  const QByteArray raw = fragment.toLatin1();
  // "%7B" passes, "%7" at the end and "%G1" do not. The length test comes first, so the two digits
  // are never read past the end.
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') continue;
    if (i + 2 >= raw.size() || !isxdigit(uchar(raw[i + 1])) || !isxdigit(uchar(raw[i + 2])))
      return std::nullopt;
  }
  const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
  const QString text = QString::fromUtf8(bytes);
  // fromUtf8() puts a replacement character in place of bad bytes, so encoding again shows them:
  // %FF comes back as EF BF BD and is refused.
  if (text.toUtf8() != bytes) return std::nullopt;
  return text;
}

namespace {
// libqrencode is opened when a pairing code is first drawn.
struct LibQrencode {
  QM_LAZY_MEMBER(QRcode_encodeData)
  QM_LAZY_MEMBER(QRcode_free)
};
}  // namespace

// Returns nothing when the library cannot be opened or cannot encode the text, for example because
// it is too long for a code.
std::optional<QImage> SyncHub::qr(const QString& text) {
  QString error;
  const LibQrencode* qrencode =
      LazyLibrary::load<LibQrencode>("libqrencode.so.4", &error, [](LibQrencode& t, LazyLibrary& lib) {
        QM_LAZY_RESOLVE(QRcode_encodeData)
        QM_LAZY_RESOLVE(QRcode_free)
      });
  if (!qrencode) {
    syncLog(QStringLiteral("no QR code: %1").arg(error));
    return std::nullopt;
  }
  const QByteArray bytes = text.toUtf8();
  // Version 0 lets the library choose the smallest size that fits. The length is passed
  // explicitly, so the bytes need no terminator.
  QRcode* code = qrencode->QRcode_encodeData(
      int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M);
  if (!code) return std::nullopt;
  constexpr int kScale = 10, kQuiet = 4;
  // The quiet zone is four modules on each side: a code 21 modules wide gives 29, so 290 pixels,
  // shown as 145 points at the ratio set below.
  const int modules = code->width + 2 * kQuiet;
  QImage image(modules * kScale, modules * kScale, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The library keeps one byte per module, row by row, and its lowest bit means dark. Module (0,
    // 0) is painted at pixel (40, 40), inside the quiet zone.
    for (int y = 0; y < code->width; ++y)
      for (int x = 0; x < code->width; ++x)
        if (code->data[y * code->width + x] & 1)
          p.fillRect((x + kQuiet) * kScale, (y + kQuiet) * kScale, kScale, kScale, Qt::black);
  }
  // Freed only after painting, which reads code->data, and by the library that allocated it.
  qrencode->QRcode_free(code);
  // Set after the painter is done, as a ratio of 2 would have doubled the coordinates above.
  image.setDevicePixelRatio(2.0);
  return image;
}

// Runs `call` on the keyring thread and reports back to the hub. `then` gets an empty text for
// success, an error text for failure, or nothing when no answer came in time; it runs at most
// once. `late`, if given, gets an answer that arrives after that. When the hub is gone, the answer
// is dropped.
void SyncHub::keyring(std::function<QString(SecretStore&)> call,
                      std::function<void(std::optional<QString>)> then,
                      std::function<void(const QString&)> late) {
  // Shared by the timer and the answer: whichever comes first sets `settled`, and the other then
  // leaves `then` alone.
  struct State {
    bool settled = false;
    quint64 timer = 0;
  };
  auto state = std::make_shared<State>();
  // Started before the call is queued, so time spent waiting behind earlier calls counts towards
  // the limit too.
  state->timer = Scheduler::instance().after(kSecretSeconds, this, [state, then] {
    if (state->settled) return;
    state->settled = true;
    syncLog(QStringLiteral("the Secret Service did not answer in %1 s").arg(kSecretSeconds));
    then(std::nullopt);
  });
  QPointer<SyncHub> self(this);
  std::shared_ptr<SecretStore> secrets = deps_.secrets;
  keyringQueue().start([self, secrets, call = std::move(call), state, then, late] {
    // This runs on the worker thread: `call` may use only the store and what it captured by value.
    const QString result = call(secretsOf(secrets));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, state, then, late, result] {
          if (!self) return;
          // A time-out does not stop the call itself, so the store may still have changed, and
          // `late` can react to that.
          if (state->settled) {
            if (late) late(result);
            return;
          }
          state->settled = true;
          Scheduler::instance().cancel(state->timer);
          then(result);
        },
        Qt::QueuedConnection);
  });
}

// Ends in either `fail` or `saved` as long as the hub lives. The record is encoded here, so the
// worker handles only finished bytes.
void SyncHub::saveGroup(const SyncGroup& group, std::function<void(const QString&)> fail,
                        std::function<void()> saved) {
  const QByteArray record = encodeRecord(group);
  QPointer<SyncHub> self(this);
  keyring(
      [record](SecretStore& secrets) {
        return secrets.save(QString::fromLatin1(kSecretService), QString::fromLatin1(kSecretAccount),
                            QStringLiteral("Quillmaren phone sync"), record);
      },
      [fail, saved](std::optional<QString> error) {
        // No value means a time-out, a text that is not empty means a refusal, and an empty text
        // means the record is kept.
        if (!error) return fail(L("kho bí mật không trả lời"));
        if (!error->isEmpty()) {
          // The Secret Service's own words go to the log only: they are raw D-Bus error names.
          syncLog(QStringLiteral("pairing not saved: %1").arg(*error));
          return fail(L("không lưu được khoá ghép vào kho bí mật"));
        }
        saved();
      },
      [self, group](const QString& error) {
        // Kept after all, once given up on: the Secret Service must again hold the pairing in use.
        if (!self || !error.isEmpty() || (self->group_ && *self->group_ == group)) return;
        // Reached only when the late save worked and a different group, or none, is in use now. If
        // that same group is in use, there is nothing to put right.
        syncLog(QStringLiteral("a pairing kept too late is replaced by the one in use"));
        self->restoreKeyring();
      });
}

// Makes the store match `group_` as it is at this moment: saves it, or removes the entry when
// there is none. The keyring queue is ordered, so this lands after the save it corrects.
void SyncHub::restoreKeyring() {
  const std::optional<QByteArray> record = group_ ? std::optional(encodeRecord(*group_)) : std::nullopt;
  keyring(
      [record](SecretStore& secrets) {
        if (!record) {
          secrets.remove(QString::fromLatin1(kSecretService), QString::fromLatin1(kSecretAccount));
          return QString();
        }
        return secrets.save(QString::fromLatin1(kSecretService), QString::fromLatin1(kSecretAccount),
                            QStringLiteral("Quillmaren phone sync"), *record);
      },
      [](std::optional<QString>) {});
}

// When saving fails, only `fail` runs and the group in use stays untouched.
void SyncHub::adopt(const SyncGroup& group, std::function<void(const QString&)> fail,
                    std::function<void()> done) {
  // The pairing counts only once the Secret Service holds it.
  QPointer<SyncHub> self(this);
  saveGroup(group, std::move(fail), [self, group, done] {
    if (!self) return;
    // What was noted as sent belongs to the former group and must not carry over to the new one.
    self->sent_.reset();
    self->setGroup(group);
    // The remembered phones proved the key of the former group, so the new group starts with none.
    Prefs::standard().remove(QString::fromLatin1(kLocalPhonesKey));
    self->setPhones({});
    self->setProblem(std::nullopt);
    self->listen();
    self->startLAN();
    if (self->source_) self->source_->track(QStringLiteral("pair_code_created"));
    syncLog(QStringLiteral("paired a new group"));
    if (done) done();
  });
}

// `done` runs after a failure as well as after success, so it does not tell that a pairing exists;
// a failure shows in the problem line.
void SyncHub::create(std::function<void()> done) {
  QPointer<SyncHub> self(this);
  const auto fail = [self, done](const QString& reason) {
    if (self) {
      syncLog(QStringLiteral("pairing failed: %1").arg(reason));
      self->setProblem(L("Không tạo được mã ghép: {0}", reason));
    }
    if (done) done();
  };
  if (!hostedReady()) {
    // Without the hosted service the group lives on this side only: the local link still works.
    const QByteArray gBytes = SyncSeal::random(16), kBytes = SyncSeal::random(32);
    // A short answer from the random source stops the pairing, so no group is made with a
    // truncated id or key.
    if (gBytes.size() != 16 || kBytes.size() != 32) return fail(QStringLiteral("no random bytes"));
    // The two empty fields are the hosted account, which a local group does not have.
    adopt(SyncGroup{SyncSeal::base64url(gBytes), SyncSeal::base64url(kBytes), QString(), QString()}, fail,
          done);
    return;
  }
  client_.signUp(
      HostedClient::kBadServerResponse, [self, fail, done](HostedClient::Result<HostedClient::SignUp> r) {
        if (!self) return;
        if (!r.ok()) return fail(r.error.description);
        const QByteArray gBytes = SyncSeal::random(16), kBytes = SyncSeal::random(32);
        if (gBytes.size() != 16 || kBytes.size() != 32) return fail(QStringLiteral("no random bytes"));
        const SyncGroup group{SyncSeal::base64url(gBytes), SyncSeal::base64url(kBytes), r.value->localId,
                              r.value->refreshToken};
        // The ".sv" value asks the server to fill in its own time, so the clock here does not
        // matter.
        const QJsonObject member{
            {"role", "mac"}, {"name", self->computerName()}, {"at", QJsonObject{{".sv", "timestamp"}}}};
        // The new group is passed along because `group_` still holds the former one until adopt()
        // has finished.
        self->client_.call("PUT", {"groups", group.g, "members", group.uid}, QJsonValue(member), group,
                           [self, group, fail, done](HostedClient::Result<QByteArray> put) {
                             if (!self) return;
                             if (!put.ok()) return fail(put.error.description);
                             // The member record already exists on the server at this point. If
                             // the key cannot be kept, the record is deleted again; the answer to
                             // that is not waited for, and the failure is reported at once.
                             self->adopt(
                                 group,
                                 [self, group, fail](const QString& reason) {
                                   if (self)
                                     self->client_.call("DELETE", {"groups", group.g, "members", group.uid},
                                                        std::nullopt, group,
                                                        [](HostedClient::Result<QByteArray>) {});
                                   fail(reason);
                                 },
                                 done);
                           });
      });
}

// Gives a local-only group a hosted account while keeping its id and key, so phones already paired
// stay paired. `joining_` bars a second run, and each way out while the hub lives has to clear it:
// `fail`, the early return below and joined().
void SyncHub::joinHosted() {
  if (joining_ || !localOnly()) return;
  joining_ = true;
  const SyncGroup local = *group_;
  QPointer<SyncHub> self(this);
  const auto fail = [self](const QString& reason) {
    if (!self) return;
    self->joining_ = false;
    syncLog(QStringLiteral("joining the hosted service failed: %1").arg(reason));
    self->setProblem(L("Không tạo được mã ghép: {0}", reason));
  };
  client_.signUp(
      HostedClient::kBadServerResponse, [self, local, fail](HostedClient::Result<HostedClient::SignUp> r) {
        if (!self) return;
        if (!r.ok()) return fail(r.error.description);
        // Only the account fields are new. Since `g` stays the same, later steps use it to tell
        // whether this is still the group in use.
        const SyncGroup group{local.g, local.k, r.value->localId, r.value->refreshToken};
        const QJsonObject member{
            {"role", "mac"}, {"name", self->computerName()}, {"at", QJsonObject{{".sv", "timestamp"}}}};
        self->client_.call("PUT", {"groups", group.g, "members", group.uid}, QJsonValue(member), group,
                           [self, local, group, fail](HostedClient::Result<QByteArray> put) {
                             if (!self) return;
                             // Unpaired or paired afresh meanwhile: this account is no longer wanted.
                             if (!self->group_ || self->group_->g != local.g) {
                               // Ends quietly, without `fail`, so no problem line appears for a
                               // group that has been given up.
                               self->joining_ = false;
                               return;
                             }
                             if (!put.ok()) return fail(put.error.description);
                             // Saving takes time as well, so joined() compares the group once
                             // more.
                             self->saveGroup(group, fail, [self, local, group] {
                               if (!self) return;
                               self->joined(local, group);
                             });
                           });
      });
}

// Last step of joinHosted(), run once the store holds the group with its account.
void SyncHub::joined(const SyncGroup& local, const SyncGroup& group) {
  joining_ = false;
  // The save has just put the joined group into the store, so the store is set back to whatever is
  // in use now, or emptied.
  if (!group_ || group_->g != local.g) return restoreKeyring();  // unpaired while it was being kept
  sent_.reset();
  // Has to come before loadPhones(), which reads `group_` to choose between the local and the
  // hosted list.
  setGroup(group);
  // From now on the hosted member list names the phones.
  Prefs::standard().remove(QString::fromLatin1(kLocalPhonesKey));
  setProblem(std::nullopt);
  syncLog(QStringLiteral("the local group joined the hosted service"));
  listen();
  loadPhones();
}

// Only ids are stored for these phones, so each one gets the same general name. A missing setting
// counts as an empty list.
QMap<QString, QString> SyncHub::localPhones() const {
  QMap<QString, QString> out;
  for (const QString& id :
       Prefs::standard().stringArray(QString::fromLatin1(kLocalPhonesKey)).value_or(QStringList()))
    out.insert(id, L("Điện thoại"));
  return out;
}

void SyncHub::rememberLocalPhone(const QString& id) {
  QStringList ids =
      Prefs::standard().stringArray(QString::fromLatin1(kLocalPhonesKey)).value_or(QStringList());
  // A phone that connects again is already listed, so nothing is written, logged or redrawn for
  // it.
  if (ids.contains(id)) return;
  ids << id;
  Prefs::standard().set(QString::fromLatin1(kLocalPhonesKey), ids);
  syncLog(QStringLiteral("a phone joined over the local link"));
  setPhones(localPhones());
}

// `done` also runs when there is no group or the request fails; the phone list then stays as it
// was.
void SyncHub::loadPhones(std::function<void()> done) {
  if (group_ && localOnly()) {
    // No member list without the hosted service: the phones are those that proved the key here.
    setPhones(localPhones());
    if (done) done();
    return;
  }
  if (!group_ || !hostedReady()) {
    if (done) done();
    return;
  }
  const SyncGroup group = *group_;
  QPointer<SyncHub> self(this);
  client_.call("GET", {"groups", group.g, "members"}, std::nullopt, group,
               [self, done](HostedClient::Result<QByteArray> r) {
                 if (self && r.ok()) {
                   const QJsonDocument doc = QJsonDocument::fromJson(*r.value);
                   const QJsonObject o = doc.object();
                   bool all = doc.isObject();
                   // The answer is taken whole or not at all: one member that is not an object
                   // leaves the old list in place, and so does an answer of null.
                   for (auto it = o.begin(); all && it != o.end(); ++it) all = it->isObject();
                   if (all) {
                     QMap<QString, QString> phones;
                     for (auto it = o.begin(); it != o.end(); ++it) {
                       const QJsonObject m = it->toObject();
                       // This computer has a member record too, with the role "mac", and is left
                       // out of the list.
                       if (m.value("role") != QJsonValue(QStringLiteral("phone"))) continue;
                       const QJsonValue name = m.value("name");
                       phones.insert(it.key(), name.isString() ? name.toString() : L("Điện thoại"));
                     }
                     self->setPhones(phones);
                   }
                 }
                 if (done) done();
               });
}

// Reads the member list afresh before deleting, so phones that joined since the last look are
// included. If that read fails, the phones known so far are used.
void SyncHub::unpairAll(std::function<void()> done) {
  if (!group_) {
    if (done) done();
    return;
  }
  const SyncGroup group = *group_;
  if (source_) source_->track(QStringLiteral("phone_unpaired"));
  // The stream is stopped first, before the records of the group start to disappear.
  stopStream();
  // A local-only group has no member records to delete.
  if (localOnly()) return forgetMembers(group, {}, std::move(done));
  QPointer<SyncHub> self(this);
  loadPhones([self, group, done] {
    if (!self) return;
    QStringList uids = self->phones_.keys();
    // The record of this side goes last, because `group` carries the account used for all of these
    // requests.
    uids << group.uid;
    self->forgetMembers(group, uids, std::move(done));
  });
}

// One DELETE after the other; failures are ignored and the local reset always happens, also when the
// Secret Service does not answer (then the problem line says the pairing may still be kept there).
void SyncHub::forgetMembers(const SyncGroup& group, QStringList uids, std::function<void()> done) {
  // Each call takes one id off the list and calls itself again with the rest. Phones a and b with
  // own id m give DELETE a, b and m; the empty list then leads to the local reset below.
  if (!uids.isEmpty()) {
    const QString uid = uids.takeFirst();
    QPointer<SyncHub> self(this);
    client_.call("DELETE", {"groups", group.g, "members", uid}, std::nullopt, group,
                 [self, group, uids, done = std::move(done)](HostedClient::Result<QByteArray>) mutable {
                   if (self) self->forgetMembers(group, uids, std::move(done));
                 });
    return;
  }
  QPointer<SyncHub> self(this);
  // No `late` handler is needed: a removal that ends late still comes before any save queued after
  // it, so it cannot erase a newer pairing.
  keyring(
      [](SecretStore& secrets) {
        secrets.remove(QString::fromLatin1(kSecretService), QString::fromLatin1(kSecretAccount));
        return QString();
      },
      [self, done](std::optional<QString> removed) {
        if (!self) return;
        // From here on the reset is the same whether the store answered or not; only the problem
        // line differs.
        self->setGroup(std::nullopt);
        Prefs::standard().remove(QString::fromLatin1(kLocalPhonesKey));
        self->setPhones({});
        // The token was issued for the account of the group just dropped, so it must not serve the
        // next one.
        self->client_.clearToken();
        self->sent_.reset();
        self->setProblem(
            removed ? std::nullopt
                    : std::optional(L("Không xoá được khoá ghép: {0}", L("kho bí mật không trả lời"))));
        self->startLAN();
        syncLog(QStringLiteral("unpaired"));
        if (done) done();
      });
}

// Wraps the texts in a builder, because the account id they are sent under may not exist until a
// sign-up has finished.
void SyncHub::sendReport(const QString& topic, const QString& text, const QString& contact,
                         std::function<void(HostedClient::Result<QString>)> done) {
  sendReport(
      [topic, text, contact](const QString& uid, const QString& g, int phones) {
        return MacReport::payload(uid, g, phones, topic, text, contact);
      },
      std::move(done));
}

// Sends under the account of the group if there is one, otherwise under an account made for this
// one report. `done` gets either the name of the stored record or an error.
void SyncHub::sendReport(const ReportPayload& payload,
                         std::function<void(HostedClient::Result<QString>)> done) {
  QPointer<SyncHub> self(this);
  // Uses `self` without a check, so it may be called only where the hub is known to be alive, as
  // in both places below.
  const auto upload = [self, done](const QJsonObject& record, const SyncGroup& group) {
    self->client_.call(
        "POST", {"reports"}, QJsonValue(record), group, [done](HostedClient::Result<QByteArray> r) {
          if (!r.ok()) return done({std::nullopt, r.error});
          QJsonParseError error{};
          const QJsonDocument doc = QJsonDocument::fromJson(*r.value, &error);
          if (error.error != QJsonParseError::NoError)
            return done({std::nullopt, SyncError{QStringLiteral("NSCocoaErrorDomain"), 3840,
                                                 QStringLiteral("The answer is not JSON.")}});
          const QJsonObject o = doc.object();
          bool texts = doc.isObject();
          // The answer must be an object that holds only texts and has a "name": {"name":"x1"}
          // gives x1, while {"name":5} and {} are errors.
          for (auto it = o.begin(); texts && it != o.end(); ++it) texts = it->isString();
          if (!texts || !o.contains("name"))
            return done({std::nullopt, HostedClient::urlError(HostedClient::kBadServerResponse)});
          done({o.value("name").toString(), {}});
        });
  };
  if (group_) {
    upload(payload(group_->uid, group_->g, int(phones_.size())), *group_);
    return;
  }
  client_.signUp(HostedClient::kUserAuthenticationRequired,
                 [self, payload, upload, done](HostedClient::Result<HostedClient::SignUp> r) {
                   if (!self) return;
                   if (!r.ok()) return done({std::nullopt, r.error});
                   // Only the account fields are filled in. This group is never stored or made
                   // current, and the report carries an empty group id.
                   const SyncGroup once{QString(), QString(), r.value->localId, r.value->refreshToken};
                   upload(payload(once.uid, QString(), int(self->phones_.size())), once);
                 });
}
