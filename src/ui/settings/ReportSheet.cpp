/*
 * Holds the bug report form and sends it. The upload goes through the sync hub, or through a
 * Sender when one is set. send() passes the form on and marks the sheet busy; the answer sets
 * either the report's code or a problem text and ends the busy state. Once a code is there
 * canSend() stays false, so a sheet delivers one report, while a failed one can be tried again.
 */
#include "ui/settings/ReportSheet.h"

#include "l10n/L10n.h"
#include "store/SyncStore.h"
#include "sync/SyncHub.h"

#include <QClipboard>
#include <QGuiApplication>

// The topic starts as the translated last entry of topics(), so the form has a valid choice before
// the user touches it.
ReportSheet::ReportSheet(QObject* parent) : QObject(parent), topic_(L(QStringLiteral("Khác"))) {
  if (SyncStore* store = SyncStore::app()) setHub(&store->hub());
}

QObject* ReportSheet::hubObject() const {
  return hub_;
}

// The cast gives null for an object that is no SyncHub, so such a value, like null itself, leaves
// the sheet without a hub.
void ReportSheet::setHubObject(QObject* hub) {
  setHub(qobject_cast<SyncHub*>(hub));
}

void ReportSheet::setHub(SyncHub* hub) {
  hub_ = hub;
  Q_EMIT changed();
}

void ReportSheet::setSender(Sender sender, bool ready) {
  sender_ = std::move(sender);
  senderReady_ = ready;
  Q_EMIT changed();
}

QStringList ReportSheet::topics() const {
  return {L(QStringLiteral("Ghép nối")), L(QStringLiteral("Quyền")), L(QStringLiteral("Quạt & nhiệt độ")),
          L(QStringLiteral("Cập nhật")), L(QStringLiteral("Khác"))};
}

void ReportSheet::setTopic(const QString& t) {
  topic_ = t;
  Q_EMIT changed();
}

// Returning early on equal text keeps a two-way binding with the input field from echoing the same
// value back and forth.
void ReportSheet::setText(const QString& t) {
  if (t == text_) return;
  text_ = t;
  Q_EMIT changed();
}

void ReportSheet::setContact(const QString& c) {
  if (c == contact_) return;
  contact_ = c;
  Q_EMIT changed();
}

// Takes the end of the key: "abcdef123456" gives "123456". A key shorter than six characters is
// shown whole.
QString ReportSheet::reportCode() const {
  return code_ ? code_->right(6) : QString();
}

QString ReportSheet::sent() const {
  return code_ ? L(QStringLiteral("Đã gửi. Mã báo lỗi: {0}"), reportCode()) : QString();
}

// A Sender takes precedence even when it was set as not ready; the hub is not consulted then.
bool ReportSheet::ready() const {
  if (sender_) return senderReady_;
  return hub_ && hub_->hostedReady();
}

bool ReportSheet::canSend() const {
  return !text_.isEmpty() && !busy_ && !code_ && ready();
}

QString ReportSheet::unavailable() const {
  if (ready()) return {};
  return L(
      QStringLiteral("Chưa có địa chỉ dịch vụ và khoá API trong mục Ghép nối, nên chưa gửi được báo lỗi."));
}

QString ReportSheet::label(const QString& key) const {
  if (key == QLatin1String("topic")) return L(QStringLiteral("Loại vấn đề"));
  if (key == QLatin1String("text")) return L(QStringLiteral("Chuyện gì đã xảy ra?"));
  if (key == QLatin1String("contact"))
    return L(QStringLiteral("Email hoặc cách liên hệ (để chúng tôi trả lời)"));
  if (key == QLatin1String("included")) return L(QStringLiteral("Thông tin gửi kèm"));
  if (key == QLatin1String("includedText"))
    return L(QStringLiteral(
               "Nội dung và liên hệ bạn nhập; mã thiết bị ẩn danh, mã nhóm, tình trạng ghép nối, số "
               "điện thoại, phiên bản ứng dụng, hệ điều hành, mẫu thiết bị, ngôn ngữ")) +
           QStringLiteral(". ") +
           L(QStringLiteral("Không tự động gửi lệnh, mã nguồn, đường dẫn, tên công việc hay tên dự án."));
  if (key == QLatin1String("copy")) return L(QStringLiteral("Sao chép"));
  if (key == QLatin1String("close")) return L(QStringLiteral("Đóng"));
  if (key == QLatin1String("send")) return L(QStringLiteral("Gửi"));
  return {};
}

// Checks canSend() itself, so a second call while busy or after success does nothing.
void ReportSheet::send() {
  if (!canSend()) return;
  // Must be set before the upload starts: a Sender may answer within the call, and setting it
  // afterwards would leave the sheet busy for good.
  busy_ = true;
  Q_EMIT changed();
  // The sheet can be closed while the upload runs. The callback holds a QPointer instead of a
  // plain this, so a late answer is dropped.
  QPointer<ReportSheet> self(this);
  auto done = [self](std::optional<QString> key) {
    if (!self) return;
    if (key)
      self->code_ = *key;
    else
      self->problem_ = L(QStringLiteral("Không gửi được báo lỗi. Thử lại khi có mạng."));
    self->busy_ = false;
    Q_EMIT self->changed();
  };
  if (sender_) return sender_(topic_, text_, contact_, done);
  // The hub is not null here, since without a Sender canSend() requires one that is ready.
  hub_->sendReport(topic_, text_, contact_, [done](HostedClient::Result<QString> r) {
    done(r.ok() ? std::optional<QString>(*r.value) : std::nullopt);
  });
}

// Puts the six-character code on the clipboard, as the sheet shows it, and not the full key.
// Before a report is sent the clipboard is left alone.
void ReportSheet::copyCode() {
  if (!code_) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(reportCode());
}
