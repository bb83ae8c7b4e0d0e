/*
 * Follows one SyncHub and derives from it, plus a few local flags, what the phone pane shows.
 * Changes are reported through the single changed signal, so QML reads its properties again
 * together. pair() and unpairAll() share busy_, which holds off a second request until the hub
 * calls back. While the pane is shown and paired, loadPhones() and a timer take turns in a loop;
 * restartRefresh() ends the old loop by raising round_ and starts a new one if it is still wanted.
 */
#include "ui/phone/PhonePaneModel.h"

#include "l10n/L10n.h"
#include "platform/Scheduler.h"
#include "store/SyncStore.h"
#include "sync/SyncHub.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

PhonePaneModel::PhonePaneModel(QObject* parent) : QObject(parent) {
  if (SyncStore* store = SyncStore::app()) setHub(&store->hub());
}

PhonePaneModel::~PhonePaneModel() {
  if (timer_) Scheduler::instance().cancel(timer_);
}

QObject* PhonePaneModel::hubObject() const {
  return hub_;
}
void PhonePaneModel::setHubObject(QObject* hub) {
  // An object that is not a SyncHub casts to null, which leaves the pane without a hub.
  setHub(qobject_cast<SyncHub*>(hub));
}

void PhonePaneModel::setHub(SyncHub* hub) {
  // Drops all links from the old hub. Setting the same hub twice would otherwise connect it twice
  // and double each signal.
  if (hub_) hub_->disconnect(this);
  hub_ = hub;
  if (hub_) {
    for (auto signal : {&SyncHub::phonesChanged, &SyncHub::problemChanged, &SyncHub::lanChanged,
                        &SyncHub::lanPhonesChanged, &SyncHub::onlyAwayChanged, &SyncHub::hostedChanged})
      connect(hub_, signal, this, &PhonePaneModel::changed);
    // The loop runs only while paired, so a group change must start or stop it before the pane is
    // told to read again.
    connect(hub_, &SyncHub::groupChanged, this, [this] {
      restartRefresh();
      Q_EMIT changed();
    });
  }
  restartRefresh();
  Q_EMIT changed();
}

SyncHub* PhonePaneModel::hub() const {
  return hub_;
}

bool PhonePaneModel::paired() const {
  return hub_ && hub_->paired();
}

bool PhonePaneModel::sections() const {
  // paired() is false without a hub, so hub_ is not null in the second test.
  return paired() && !hub_->phones().isEmpty();
}

// showCode_ chooses between "code" and "more" only when the hub is paired and lists a phone. With
// no phones the answer is "steps", paired or not; phones without a pairing give "none".
QString PhonePaneModel::block() const {
  if (!hub_) return QStringLiteral("none");
  const bool phones = !hub_->phones().isEmpty();
  if (phones && paired()) return showCode_ ? QStringLiteral("code") : QStringLiteral("more");
  if (!phones) return QStringLiteral("steps");
  return QStringLiteral("none");
}

void PhonePaneModel::setShowReport(bool on) {
  showReport_ = on;
  Q_EMIT changed();
}

QString PhonePaneModel::pairTitle() const {
  return busy_ ? L("Đang tạo mã…") : L("Ghép thiết bị…");
}

QString PhonePaneModel::unpairTitle() const {
  return busy_ ? L("Đang huỷ ghép…") : L("Huỷ ghép tất cả");
}

QString PhonePaneModel::problem() const {
  return hub_ ? hub_->problemText() : QString();
}

QString PhonePaneModel::link() const {
  return paired() ? SyncHub::pairURL(hub_->pairingText()) : QString();
}

QString PhonePaneModel::qrSource() const {
  if (!paired()) return {};
  const auto image = SyncHub::qr(link());
  if (!image) return {};
  // The PNG is written to memory and travels inside the returned text, so QML needs no image file.
  // It is built again on each read.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image->save(&buffer, "PNG")) return {};
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

bool PhonePaneModel::lan() const {
  return hub_ && hub_->lan();
}
void PhonePaneModel::setLan(bool on) {
  if (hub_) hub_->setLan(on);
}
bool PhonePaneModel::onlyAway() const {
  return hub_ && hub_->onlyAway();
}
void PhonePaneModel::setOnlyAway(bool on) {
  if (hub_) hub_->setOnlyAway(on);
}

QString PhonePaneModel::connection() const {
  const int n = hub_ ? hub_->lanPhones() : 0;
  // The internet label is the same in every language.
  return n > 0 ? L("{0} thiết bị qua Wi‑Fi", n) : QStringLiteral("Qua Internet");
}

QStringList PhonePaneModel::phoneNames() const {
  if (!hub_) return {};
  QStringList names = hub_->phones().values();
  // Normalising makes composed and decomposed spellings of a letter compare equal. The comparison
  // uses UCS-4 because QString's own order goes by UTF-16 units, which would put an emoji such as
  // U+1F4F1 (first unit D83D) before U+FF01.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_C).toUcs4() <
           b.normalized(QString::NormalizationForm_C).toUcs4();
  });
  return names;
}

QString PhonePaneModel::hostedNote() const {
  if (!hub_ || hub_->hostedReady()) return {};
  // clang-format off
  return L("Đồng bộ qua Internet cần địa chỉ dịch vụ và khoá API trong cài đặt. Nối trực tiếp khi cùng Wi‑Fi vẫn chạy mà không cần chúng.");
  // clang-format on
}

QString PhonePaneModel::text(const QString& key) const {
  // Built on each call, since a static table would keep the language of the first one. An unknown
  // key gives an empty string.
  const QHash<QString, QString> texts{
      {"intro",
       L("Trả lời agent và xem việc đang chạy ngay trên điện thoại. Dữ liệu được mã hoá giữa các thiết bị.")},
      {"scan", L("Mở Quillmaren trên điện thoại → Ghép với máy tính, rồi quét mã này.")},
      {"private", L("Mã này chỉ dùng cho các thiết bị của bạn.")},
      {"copy", L("Sao chép mã")},
      {"hide", L("Ẩn mã")},
      {"more", L("Ghép thêm thiết bị…")},
      {"step1", L("1. Cài Quillmaren trên điện thoại")},
      {"step2", L("2. Bấm Ghép thiết bị")},
      {"step3", L("3. Quét mã QR bằng app hoặc Camera")},
      {"report", L("Báo lỗi")},
      {"hostedTitle", L("Dịch vụ đồng bộ qua Internet")},
      {"identity", L("Địa chỉ đăng nhập")},
      {"token", L("Địa chỉ làm mới phiên")},
      {"database", L("Địa chỉ cơ sở dữ liệu")},
      {"apiKey", L("Khoá API")},
      {"save", L("Lưu")},
      {"lan", L("Nối trực tiếp khi cùng Wi‑Fi")},
      {"onlyAway", L("Chỉ báo điện thoại khi tôi rời máy")},
      {"linked", L("Đang nối")},
      // clang-format off
      {"footer", L("Cùng Wi‑Fi thì điện thoại nhận ngay, khác mạng thì qua Internet. Khi bạn đang dùng máy này, điện thoại không reo.")},
      // clang-format on
      {"paired", L("Đã ghép")},
      {"unpairFooter", L("Mọi thiết bị sẽ ngắt khỏi máy này. Ghép lại sẽ dùng mã mới.")},
  };
  return texts.value(key);
}

QStringList PhonePaneModel::hosted() const {
  const HostedConfig c = HostedConfig::load();
  return {c.identity, c.token, c.database, c.apiKey};
}

void PhonePaneModel::setHosted(const QString& identity, const QString& token, const QString& database,
                               const QString& apiKey) {
  HostedConfig{identity, token, database, apiKey}.save();
  // The hub gets the configuration as read back from storage, not the raw arguments. Without a hub
  // the values are still saved.
  if (hub_) hub_->setHosted(HostedConfig::load());
  Q_EMIT changed();
}

void PhonePaneModel::pair() {
  if (!hub_ || busy_) return;
  busy_ = true;
  Q_EMIT changed();
  // The hub may call back after the pane has been destroyed, so the callback holds a QPointer and
  // tests it before touching a member.
  QPointer<PhonePaneModel> self(this);
  hub_->create([self] {
    if (!self) return;
    self->busy_ = false;
    // The code view opens only if the hub is really paired now; a failed attempt leaves it closed
    // and just frees the buttons.
    self->showCode_ = self->paired();
    Q_EMIT self->changed();
  });
}

void PhonePaneModel::showMore() {
  showCode_ = true;
  Q_EMIT changed();
}

void PhonePaneModel::hideCode() {
  showCode_ = false;
  Q_EMIT changed();
}

void PhonePaneModel::copyCode() {
  const QString l = link();
  // When unpaired there is no link, and the clipboard keeps what it had.
  if (l.isEmpty()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(l);
}

void PhonePaneModel::report() {
  setShowReport(true);
}

void PhonePaneModel::unpairAll() {
  if (!hub_ || busy_) return;
  busy_ = true;
  Q_EMIT changed();
  QPointer<PhonePaneModel> self(this);
  hub_->unpairAll([self] {
    if (!self) return;
    self->busy_ = false;
    self->showCode_ = false;
    Q_EMIT self->changed();
  });
}

void PhonePaneModel::setShown(bool shown) {
  // A repeated "shown" must not restart a running loop. A repeated "hidden" goes through and
  // closes the code view again.
  if (shown == shown_ && shown) return;
  shown_ = shown;
  if (!shown) showCode_ = false;
  restartRefresh();
  Q_EMIT changed();
}

void PhonePaneModel::restartRefresh() {
  // A loadPhones() request under way is not cancelled here; its reply carries the older round and
  // is dropped. Only the waiting timer can be cancelled, and 0 means there is none.
  ++round_;
  if (timer_) Scheduler::instance().cancel(timer_);
  timer_ = 0;
  if (shown_ && paired()) refresh(round_);
}

void PhonePaneModel::refresh(quint64 round) {
  // Tested again on each pass, because the pane may have been hidden or unpaired during the wait.
  if (round != round_ || !shown_ || !paired()) return;
  QPointer<PhonePaneModel> self(this);
  hub_->loadPhones([self, round] {
    if (!self || round != self->round_) return;
    // The wait starts at the reply, so requests of one round never overlap: a reply that takes 1 s
    // makes the period 5 s.
    self->timer_ = Scheduler::instance().after(4, self, [self, round] {
      if (self) self->refresh(round);
    });
  });
}
