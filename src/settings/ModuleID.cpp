/*
 * Supplies the names, symbols, descriptions and required permissions of the modules from one
 * constant table indexed by the enum value. The accessors look up a row and turn its C strings
 * into QString, passing through the translator those marked for it. Lookup by stored name walks
 * the same table in the other direction, so a raw name must stay unique and unchanged once it has
 * been saved.
 */
#include "settings/ModuleID.h"

#include "l10n/L10n.h"

namespace {
struct Row {
  const char* raw;
  const char* title;
  bool titleTranslated;
  const char* symbol;
  const char* blurb;
  const char* needs;  // nullptr: none
  bool needsTranslated;
};

// In declaration order.
constexpr Row kRows[] = {
    {"agents", "AI agent", false, "sparkles", "Agent và app AI đang làm việc", nullptr, false},
    {"ci", "Build & CI", false, "hammer.fill", "Build, test, cài đặt, render, CI", nullptr, false},
    {"media", "Đang phát", true, "music.note", "Bài đang phát, có nút điều khiển", "Điều khiển ứng dụng",
     true},
    {"calendar", "Lịch", true, "calendar", "Sự kiện sắp tới, có link họp", "Lịch", true},
    {"timer", "Hẹn giờ", true, "timer", "Hẹn giờ nhanh", nullptr, false},
    {"shelf", "Khay file", true, "tray.full.fill", "Kéo file lên notch để giữ tạm", nullptr, false},
    {"limits", "Giới hạn AI", true, "gauge.with.dots.needle.67percent", "Mức dùng agent, báo khi sắp hết",
     nullptr, false},
    {"battery", "Pin", true, "battery.75percent", "Cắm, rút sạc, pin yếu", nullptr, false},
    {"devices", "Thiết bị", true, "airpods", "Tai nghe, bàn phím, chuột và pin", nullptr, false},
    {"calls", "Cuộc gọi", true, "phone.fill", "Giờ gọi, nút tắt mic (FaceTime, Zoom…)", nullptr, false},
    {"privacy", "Mic & camera", true, "mic.fill", "Báo khi app dùng mic hoặc camera", nullptr, false},
    {"levels", "Âm lượng & độ sáng", true, "speaker.wave.2.fill", "Âm lượng, độ sáng khi bạn chỉnh", nullptr,
     false},
    {"network", "Mạng", true, "wifi", "Mất mạng, có mạng lại, VPN", nullptr, false},
    {"downloads", "Tải xuống", true, "arrow.down.circle.fill", "Báo tải xong, mở nơi lưu", "Thư mục Tải về",
     true},
    {"health", "Sức khoẻ máy", true, "thermometer.medium", "Máy nóng, ổ đĩa sắp đầy", nullptr, false},
    {"mirror", "Gương camera", true, "person.crop.square.fill", "Xem camera trước khi vào họp", "Camera",
     false},
};
// Here 16 rows meet 15 + 1. This checks the count, not the order, so a new row must go at the
// position of its enum value. Keep mirror last: a value added after it would pass this check, have
// no row and be left out of allCases().
static_assert(std::size(kRows) == ModuleID::mirror + 1);

const Row& row(ModuleID m) {
  return kRows[int(ModuleID::Value(m))];
}
// The source text doubles as the translation key. Text such as "Build & CI" is flagged false and
// comes back as written.
QString text(const char* source, bool translated) {
  const QString s = QString::fromUtf8(source);
  return translated ? L(s) : s;
}
}  // namespace

// Built once, on first use, so the returned reference stays valid while the program runs.
const QList<ModuleID>& ModuleID::allCases() {
  static const QList<ModuleID> all = [] {
    QList<ModuleID> l;
    for (int i = 0; i <= int(mirror); ++i) l.append(ModuleID(Value(i)));
    return l;
  }();
  return all;
}

std::optional<ModuleID> ModuleID::fromRaw(const QString& raw) {
  for (ModuleID m : allCases())
    if (raw == QLatin1String(row(m).raw)) return m;
  return std::nullopt;
}

// Written by hand, with 5 + 4 + 3 + 4 = 16 modules, each in one group. Nothing checks this, so a
// new module must be added here too.
QList<ModuleID::Group> ModuleID::groups() {
  return {
      {L("Công việc"), {agents, ci, limits, calendar, timer}},
      {L("Nhạc & thiết bị"), {media, devices, battery, levels}},
      {L("Gọi & riêng tư"), {calls, privacy, mirror}},
      {L("Hệ thống"), {network, downloads, health, shelf}},
  };
}

QString ModuleID::rawValue() const {
  return QString::fromLatin1(row(*this).raw);
}
QString ModuleID::title() const {
  return text(row(*this).title, row(*this).titleTranslated);
}
QString ModuleID::symbol() const {
  return QString::fromLatin1(row(*this).symbol);
}
QString ModuleID::blurb() const {
  return L(QString::fromUtf8(row(*this).blurb));
}

std::optional<QString> ModuleID::needs() const {
  const Row& r = row(*this);
  // Must come before text(), which would turn a null pointer into an empty string, and the caller
  // would see a permission with no name.
  if (!r.needs) return std::nullopt;
  return text(r.needs, r.needsTranslated);
}
