/*
 * Gives each sound event its stored name, display title and symbol from one constant table. The
 * enum value is the row index, so the accessors go through row() without searching, whereas
 * fromRaw() walks allCases() and compares names. Adding or moving a case means changing the enum
 * and this table together.
 */
#include "model/SoundEvent.h"

#include "l10n/L10n.h"

namespace {
struct Row {
  const char* raw;
  const char* title;
  const char* symbol;
};

constexpr Row kRows[] = {
    {"taskDone", "AI / tác vụ xong", "checkmark.circle.fill"},
    {"agentAsk", "Agent hỏi, cần duyệt", "hand.raised.fill"},
    {"ciPassed", "CI đạt", "checkmark.seal.fill"},
    {"ciFailed", "CI lỗi", "xmark.octagon.fill"},
    {"limitWarn", "Sắp hết giới hạn AI", "gauge.with.dots.needle.100percent"},
    {"meeting", "Sự kiện sắp tới", "calendar"},
    {"timerDone", "Hết giờ hẹn", "timer"},
    {"charging", "Cắm sạc", "bolt.fill"},
    {"unplugged", "Rút sạc", "powerplug.portrait"},
    {"lowBattery", "Pin yếu", "battery.25percent"},
    {"deviceOn", "Thiết bị kết nối", "airpods"},
    {"deviceOff", "Thiết bị ngắt", "airpods"},
    {"callStart", "Bắt đầu cuộc gọi", "phone.fill"},
    {"callEnd", "Kết thúc cuộc gọi", "phone.down.fill"},
    {"sensorOn", "Mic hoặc camera bật", "mic.fill"},
    {"authFail", "Mở khoá sai", "lock.trianglebadge.exclamationmark.fill"},
    {"netDown", "Mất mạng", "wifi.slash"},
    {"netUp", "Có mạng lại, VPN", "wifi"},
    {"downloadDone", "Tải xong", "arrow.down.circle.fill"},
    {"warning", "Máy nóng, ổ đĩa đầy", "exclamationmark.triangle.fill"},
    {"open", "Mở notch", "chevron.down.circle"},
    {"close", "Thu gọn notch", "chevron.up.circle"},
};
// Checks the number of rows, not their order: two swapped rows would still compile and exchange
// their texts. `close` has to stay the last case, because this check and allCases() both count up
// to it.
static_assert(std::size(kRows) == SoundEvent::close + 1);

const Row& row(SoundEvent e) {
  return kRows[int(SoundEvent::Value(e))];
}
}  // namespace

const QList<SoundEvent>& SoundEvent::allCases() {
  static const QList<SoundEvent> all = [] {
    QList<SoundEvent> l;
    for (int i = 0; i <= int(close); ++i) l.append(SoundEvent(Value(i)));
    return l;
  }();
  return all;
}

std::optional<SoundEvent> SoundEvent::fromRaw(const QString& raw) {
  for (SoundEvent e : allCases())
    if (raw == QLatin1String(row(e).raw)) return e;
  // An unknown, empty or differently cased name ends here, "TaskDone" for example.
  return std::nullopt;
}

QString SoundEvent::rawValue() const {
  return QString::fromLatin1(row(*this).raw);
}
QString SoundEvent::title() const {
  // Titles hold Vietnamese letters and so need UTF-8; the raw names and symbols are plain ASCII.
  return L(QString::fromUtf8(row(*this).title));
}
QString SoundEvent::symbol() const {
  return QString::fromLatin1(row(*this).symbol);
}
