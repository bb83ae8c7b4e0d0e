/*
 * Connects the look settings to the appearance pane and supplies colour fallbacks and profile
 * files through free functions that other views can use. The pane keeps no copy of a setting:
 * getters read AppSettings::shared(), setters check their input and write there, and the settings'
 * signals return as the pane's single changed signal. Choices from a list travel as an index.
 * Profile import and export return an error text, or nothing on success, and the pane writes that
 * text to the log.
 */
#include "ui/settings/AppearancePane.h"

#include "platform/AppLog.h"

#include "l10n/L10n.h"
#include "model/Badge.h"
#include "model/Color.h"
#include "platform/FilePicker.h"
#include "platform/Files.h"

#include <QPointer>
#include "settings/AppSettings.h"
#include "settings/Profile.h"
#include "ui/settings/FileUrl.h"

namespace Appearance {

namespace {
const QColor kOrange(QStringLiteral("#FF9F0A"));
const QColor kGreen(QStringLiteral("#34C759"));
const QColor kGrey(QStringLiteral("#8E8E93"));
// Size limit handed to the reader on import; export does not apply it.
constexpr qint64 kMaxProfileBytes = 1'000'000;
}  // namespace

// The custom colour counts only for a theme whose accent is "custom". For other themes a colour
// left over from earlier use would otherwise keep the card from being marked.
bool selected(const Theme& t) {
  const AppSettings& s = AppSettings::shared();
  return s.background() == t.background && s.toastStyle() == t.toast && s.accent() == t.accent &&
         s.motion() == t.motion &&
         (t.accent != QLatin1String("custom") || s.customAccent() == t.customAccent);
}

// Orange stands in for three cases: a custom colour that does not parse, an accent with no colour
// of its own, and an accent name not in the list.
QColor swatchColour(const Theme& t) {
  if (t.accent == QLatin1String("custom")) return Color::fromHex(t.customAccent).value_or(kOrange);
  for (const Accent& a : AppSettings::accents())
    if (a.name == t.accent) return a.color.value_or(kOrange);
  return kOrange;
}

ThemeCard card(const Theme& t) {
  ThemeCard c;
  c.id = t.id;
  c.title = t.title;
  c.selected = selected(t);
  switch (t.background) {
    case NotchBackground::gradient:
      c.fillA = Color::fromHex(t.gradient.first).value_or(QColor(QStringLiteral("#4B0082")));
      c.fillB = Color::fromHex(t.gradient.second).value_or(QColor(Qt::black));
      break;
    case NotchBackground::glass:
      c.fillA = c.fillB = QColor::fromRgbF(0.35f, 0.35f, 0.35f);
      break;
    // The glow background lands here too, so its card has the same dark fill as a plain one and is
    // told apart by the glow flag set below.
    default:
      c.fillA = c.fillB = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
      break;
  }
  c.dot = swatchColour(t);
  c.glow = t.background == NotchBackground::glow;
  return c;
}

QColor previewAccent() {
  return AppSettings::shared().accentColor().value_or(kOrange);
}

// Differs from previewAccent() only when the settings yield no accent colour: green here, orange
// there.
QColor barsColour() {
  return AppSettings::shared().accentColor().value_or(kGreen);
}

// Stored colours are text and may not parse; grey gives the colour wells something valid to show.
QColor shown(const QString& text) {
  return Color::fromHex(text).value_or(kGrey);
}

std::optional<QString> exportProfile(const QString& path) {
  if (path.isEmpty()) return L(QStringLiteral("Không lưu được file."));
  // This message names the path that failed; the one above has no path to name.
  if (!writeFileAtomic(path, AppSettings::shared().profile().encode()))
    return L(QStringLiteral("Không lưu được file.")) + QStringLiteral(" ") + path;
  return std::nullopt;
}

// Settings are touched only after the file has been both read and decoded, so a failed import
// leaves the current look as it was.
std::optional<QString> importProfile(const QString& path) {
  const auto bytes = readRegularFile(path, kMaxProfileBytes);
  if (!bytes) return L(QStringLiteral("Không đọc được file."));
  const auto profile = Profile::decode(*bytes);
  if (!profile) return L(QStringLiteral("File này không phải cấu hình của Quillmaren."));
  AppSettings::shared().setProfile(*profile);
  return std::nullopt;
}

}  // namespace Appearance

AppearancePane::AppearancePane(StoreLink& store, QObject* parent) : QObject(parent), store_(store) {
  AppSettings& s = AppSettings::shared();
  // One loop can connect these because the signals share one member pointer type; a signal with
  // other parameters would need its own connect.
  for (auto signal :
       {&AppSettings::backgroundChanged, &AppSettings::gradientAChanged, &AppSettings::gradientBChanged,
        &AppSettings::sizeChanged, &AppSettings::motionChanged, &AppSettings::toastStyleChanged,
        &AppSettings::accentChanged, &AppSettings::customAccentChanged})
    connect(&s, signal, this, &AppearancePane::changed);
  // notchFooter() depends on the screen, not on a setting, so the store has to announce this
  // change.
  connect(&store_, &StoreLink::hasNotchChanged, this, &AppearancePane::changed);
}

QVariantList AppearancePane::themes() const {
  QVariantList out;
  // Cards are rebuilt on each read, which keeps their selected mark in step with the settings.
  for (const Theme& t : Theme::all()) out << QVariant::fromValue(Appearance::card(t));
  return out;
}

void AppearancePane::applyTheme(const QString& id) {
  // An unknown id matches no theme and changes nothing.
  for (const Theme& t : Theme::all())
    if (t.id == id) AppSettings::shared().apply(t);
}

// The row number is cast straight to and from the enum, so allCases() must list the values in
// order from 0 without gaps. The same holds for motions() and toastStyles().
QStringList AppearancePane::backgrounds() const {
  QStringList out;
  for (NotchBackground b : allCases<NotchBackground>()) out << title(b);
  return out;
}
int AppearancePane::background() const {
  return int(AppSettings::shared().background());
}
void AppearancePane::setBackground(int i) {
  // Checked before the cast, so that -1 or a row past the end never becomes an enum value that
  // does not exist.
  if (i >= 0 && i < allCases<NotchBackground>().size())
    AppSettings::shared().setBackground(NotchBackground(i));
}
bool AppearancePane::gradient() const {
  return AppSettings::shared().background() == NotchBackground::gradient;
}
QColor AppearancePane::gradientA() const {
  return Appearance::shown(AppSettings::shared().gradientA());
}
void AppearancePane::setGradientA(const QColor& c) {
  // An invalid colour is ignored and the stored one stays. Colours are kept as hex text, which
  // shown() parses again for the getter.
  if (c.isValid()) AppSettings::shared().setGradientA(Color::hex(c));
}
QColor AppearancePane::gradientB() const {
  return Appearance::shown(AppSettings::shared().gradientB());
}
void AppearancePane::setGradientB(const QColor& c) {
  if (c.isValid()) AppSettings::shared().setGradientB(Color::hex(c));
}
QStringList AppearancePane::sizes() const {
  // These two labels are written by hand, and setSize() accepts just 0 and 1 to match; another
  // size means changing both.
  return {L(QStringLiteral("Gọn")), L(QStringLiteral("Lớn"))};
}
int AppearancePane::size() const {
  return int(AppSettings::shared().size());
}
void AppearancePane::setSize(int i) {
  if (i == 0 || i == 1) AppSettings::shared().setSize(NotchSize(i));
}
QStringList AppearancePane::motions() const {
  QStringList out;
  for (Motion m : allCases<Motion>()) out << title(m);
  return out;
}
int AppearancePane::motion() const {
  return int(AppSettings::shared().motion());
}
void AppearancePane::setMotion(int i) {
  if (i >= 0 && i < allCases<Motion>().size()) AppSettings::shared().setMotion(Motion(i));
}
QStringList AppearancePane::toastStyles() const {
  QStringList out;
  for (ToastStyle t : allCases<ToastStyle>()) out << title(t);
  return out;
}
int AppearancePane::toastStyle() const {
  return int(AppSettings::shared().toastStyle());
}
void AppearancePane::setToastStyle(int i) {
  if (i >= 0 && i < allCases<ToastStyle>().size()) AppSettings::shared().setToastStyle(ToastStyle(i));
}
QString AppearancePane::toastBlurb() const {
  return blurb(AppSettings::shared().toastStyle());
}
QVariantList AppearancePane::accents() const {
  QVariantList out;
  for (const Accent& a : AppSettings::accents()) {
    // The "custom" entry shows the user's own colour. Other entries show theirs, or grey if they
    // have none.
    const QColor c = a.name == QLatin1String("custom")
                         ? Appearance::shown(AppSettings::shared().customAccent())
                         : a.color.value_or(QColor(QStringLiteral("#8E8E93")));
    out << QVariant::fromValue(AccentChoice{a.name, a.title, c});
  }
  return out;
}
int AppearancePane::accent() const {
  const auto all = AppSettings::accents();
  for (int i = 0; i < all.size(); ++i)
    if (all.at(i).name == AppSettings::shared().accent()) return i;
  // The stored accent name is not in the list, so no row is marked.
  return -1;
}
void AppearancePane::setAccent(int i) {
  const auto all = AppSettings::accents();
  // The name is stored, not the row, so reordering the accents does not alter a saved choice.
  if (i >= 0 && i < all.size()) AppSettings::shared().setAccent(all.at(i).name);
}
bool AppearancePane::custom() const {
  return AppSettings::shared().accent() == QLatin1String("custom");
}
QColor AppearancePane::customAccent() const {
  return Appearance::shown(AppSettings::shared().customAccent());
}
void AppearancePane::setCustomAccent(const QColor& c) {
  if (c.isValid()) AppSettings::shared().setCustomAccent(Color::hex(c));
}
QString AppearancePane::notchFooter() const {
  return store_.hasNotch() ? L(QStringLiteral("Màn hình này có notch: notch ôm sát camera."))
                           : L(QStringLiteral("Màn hình này không có notch: hiện dạng Dynamic Island nổi."));
}
int AppearancePane::iconSize() const {
  return AppSettings::shared().iconSize();
}

void AppearancePane::testToast() {
  Toast t;
  t.symbol = QStringLiteral("checkmark.circle.fill");
  // Follows the chosen accent, with the same green fallback as barsColour().
  t.tint = AppSettings::shared().accentColor().value_or(QColor(QStringLiteral("#34C759")));
  t.title = L(QStringLiteral("Tác vụ đã xong"));
  t.subtitle = L(QStringLiteral("Thông báo thử"));
  t.event = SoundEvent::taskDone;
  store_.announce(t);
}

void AppearancePane::exportTo(const QString& path) {
  if (const auto error = Appearance::exportProfile(FileUrl::path(path)))
    appLog(QStringLiteral("app.log"), QStringLiteral("profile export: ") + *error);
}

void AppearancePane::pickImport() {
  FilePicker::pick(L(QStringLiteral("Nhập…")), {QStringLiteral("JSON (*.json)")},
                   [self = QPointer<AppearancePane>(this)](const QList<QUrl>& files) {
                     if (self && !files.isEmpty()) self->importFrom(files.first().toString());
                   });
}

void AppearancePane::importFrom(const QString& path) {
  // The picker hands over a URL as text, so FileUrl::path() comes before the read. After a
  // successful import the pane updates through the settings' own signals.
  if (const auto error = Appearance::importProfile(FileUrl::path(path)))
    appLog(QStringLiteral("app.log"), QStringLiteral("profile import: ") + *error);
}
