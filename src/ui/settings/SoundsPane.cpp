/*
 * Shows and edits the sound settings, which live in AppSettings; the pane itself stores only the
 * last alert. Edits go to AppSettings, whose three sound signals come back as changed, and the
 * views then read the packs and rows anew. A picked file passes refusal, then pickedValue, then
 * setSound. Failures end in report, and successful actions clear the alert.
 */
#include "ui/settings/SoundsPane.h"

#include <QSaveFile>

#include "l10n/L10n.h"
#include "model/SoundEvent.h"
#include "model/SoundPack.h"
#include "model/SoundPackFile.h"
#include "platform/FilePicker.h"
#include "platform/Files.h"
#include "platform/SoundPlayer.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"
#include "ui/settings/FileUrl.h"

#include <QCollator>
#include <QFileInfo>
#include <QPointer>

namespace SoundsRules {

// Compares event by event and returns the first pack that agrees on all of them, so of two
// identical packs the earlier is named.
QString currentPack(const QMap<QString, QString>& soundMap) {
  const QList<SoundPack> packs = SoundPack::all();
  if (packs.isEmpty()) return {};
  for (const SoundPack& p : packs) {
    bool match = true;
    for (SoundEvent e : SoundEvent::allCases()) {
      const QString raw = e.rawValue();
      // contains() keeps a stored empty value apart from a missing event: the empty one is
      // compared as it is, the missing one takes the first pack's sound. An empty map therefore
      // matches the first pack.
      const QString effective = soundMap.contains(raw) ? soundMap.value(raw) : packs.first().map.value(e);
      if (effective != p.map.value(e)) {
        match = false;
        break;
      }
    }
    if (match) return p.name;
  }
  return {};
}

// Only the name and the file's kind are looked at, not its content. The suffix is lowered first,
// so "Ding.WAV" is tested as "wav". A folder or a missing file gets the first message.
std::optional<QString> refusal(const QString& path) {
  const QFileInfo info(path);
  const QString ext = info.suffix().toLower();
  if (!info.isFile() || !SoundPackFile::audioTypes().contains(ext))
    return L(QStringLiteral("Chỉ dùng được file âm thanh (WAV, MP3, M4A, AIFF, OGG, FLAC)."));
  if (!SoundPlayer::current().canPlay(ext))
    return L(QStringLiteral("Máy này không phát được file .{0}."), ext);
  return std::nullopt;
}

// Empty only when the file is refused; each later failure falls back to the absolute path, so the
// sound then depends on the file staying where it is.
std::optional<QString> pickedValue(const QString& path) {
  const QFileInfo info(path);
  if (refusal(path)) return std::nullopt;
  // Tested before reading, so an oversized file is not loaded into memory.
  if (info.size() > SoundPackFile::kMaxAudioBytes) return info.absoluteFilePath();
  const auto bytes = readRegularFile(path, SoundPackFile::kMaxAudioBytes);
  if (!bytes) return info.absoluteFilePath();
  return SoundPackFile::store(*bytes, info.fileName()).value_or(info.absoluteFilePath());
}

}  // namespace SoundsRules

// One signal serves all the settings, so a change to one makes the views read them all. The braced
// list needs signals of one and the same signature.
SoundsPane::SoundsPane(QObject* parent) : QObject(parent) {
  AppSettings& s = AppSettings::shared();
  for (auto signal :
       {&AppSettings::soundsChanged, &AppSettings::volumeChanged, &AppSettings::soundMapChanged})
    connect(&s, signal, this, &SoundsPane::changed);
}

bool SoundsPane::sounds() const {
  return AppSettings::shared().sounds();
}
void SoundsPane::setSounds(bool on) {
  AppSettings::shared().setSounds(on);
}
double SoundsPane::volume() const {
  return AppSettings::shared().volume();
}
void SoundsPane::setVolume(double v) {
  // Out-of-range values are pulled to the nearest end: 1.4 is stored as 1.0 and -0.2 as 0.0.
  AppSettings::shared().setVolume(std::clamp(v, 0.0, 1.0));
}

QStringList SoundsPane::packs() const {
  QStringList out;
  if (SoundsRules::currentPack(AppSettings::shared().soundMap()).isEmpty())
    out << L(QStringLiteral("Của bạn"));
  for (const SoundPack& p : SoundPack::all()) out << p.name;
  return out;
}

// With no matching pack, 0 is the extra entry at the front of packs(). Otherwise that entry is
// absent and the third pack gives 2; editing one of its sounds so that no pack matches moves the
// index to 0.
int SoundsPane::pack() const {
  const QString current = SoundsRules::currentPack(AppSettings::shared().soundMap());
  return current.isEmpty() ? 0 : int(packs().indexOf(current));
}

// The index counts in packs() as it stands now, extra entry included; one outside the list is
// ignored.
void SoundsPane::choosePack(int index) {
  const QStringList names = packs();
  if (index < 0 || index >= names.size()) return;
  // The extra entry is only a label, and applyPack would receive its translated text as a pack
  // name. When a pack matches, index 0 is a real pack and goes through.
  if (SoundsRules::currentPack(AppSettings::shared().soundMap()).isEmpty() && index == 0) return;
  AppSettings::shared().applyPack(names.at(index));
  clearMessage();
}

// An event with no value or an empty one is marked silent.
QVariantList SoundsPane::rows() const {
  QVariantList out;
  const auto& map = AppSettings::shared().soundMap();
  for (SoundEvent e : SoundEvent::allCases()) {
    const QString current = map.value(e.rawValue());
    out << QVariant::fromValue(
        SoundRowView{e.rawValue(), e.title(), e.symbol(), Sounds::displayName(current), current.isEmpty()});
  }
  return out;
}

namespace {
// The theme's sounds with the names the pickers show, in the order of those names in the language
// shown (file names sort apart from what they read as).
QList<QPair<QString, QString>> titledSounds() {
  QList<QPair<QString, QString>> out;
  for (const QString& name : Sounds::system()) out.append({Sounds::displayName(name), name});
  QCollator order(L10n::locale());
  // systemSounds and systemTitles each build this list anew and are paired by index, so equal
  // titles must fall in the same order both times; the stable sort keeps them as Sounds::system()
  // gave them.
  std::stable_sort(out.begin(), out.end(),
                   [&](const auto& a, const auto& b) { return order(a.first, b.first); });
  return out;
}
}  // namespace

QStringList SoundsPane::systemSounds() const {
  QStringList out;
  for (const auto& [title, name] : titledSounds()) out << name;
  return out;
}

QStringList SoundsPane::systemTitles() const {
  QStringList out;
  for (const auto& [title, name] : titledSounds()) out << title;
  return out;
}

void SoundsPane::setSound(const QString& event, const QString& value) {
  // An unknown event is dropped, so it adds no key to the map.
  if (!SoundEvent::fromRaw(event)) return;
  AppSettings& s = AppSettings::shared();
  StringMap map = s.soundMap();
  map.insert(event, value);
  s.setSoundMap(map);
  clearMessage();  // a failure shown before is over
  // An empty value means silence; anything else is played at once so the choice is heard.
  if (!value.isEmpty()) Sounds::play(value, s.volume());
}

void SoundsPane::pickFile(const QString& event, const QString& path) {
  // The argument is URL text from the picker, hence the conversion. The reason is asked for here
  // because pickedValue returns nothing without saying why.
  if (const auto why = SoundsRules::refusal(FileUrl::path(path))) {
    report(L(QStringLiteral("Không dùng được âm thanh này")), *why);
    return;
  }
  if (const auto value = SoundsRules::pickedValue(FileUrl::path(path))) setSound(event, *value);
}

namespace SoundsRules {
// Both spellings are listed, such as "*.wav" and "*.WAV", for dialogs that match case. Sorting
// fixes the order whatever order audioTypes() gives, with capitals first.
QStringList soundFilters() {
  QStringList globs;
  for (const QString& ext : SoundPackFile::audioTypes())
    globs << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
  globs.sort();
  return {L(QStringLiteral("Âm thanh")) + QStringLiteral(" (") + globs.join(u' ') + u')'};
}

QStringList packFilters() {
  return {QStringLiteral("Quillmaren (*.notchsounds *.NOTCHSOUNDS *.json *.JSON)")};
}
}  // namespace SoundsRules

void SoundsPane::pickSound(const QString& event) {
  FilePicker::pick({L(QStringLiteral("Chọn file của bạn…")), SoundsRules::soundFilters(), false, false, {}},
                   [self = QPointer<SoundsPane>(this), event](const QList<QUrl>& files) {
                     // The pane may be gone when the picker answers, and the QPointer is null
                     // then. An empty list changes nothing.
                     if (self && !files.isEmpty()) self->pickFile(event, files.first().toString());
                   });
}

void SoundsPane::pickImport() {
  FilePicker::pick({L(QStringLiteral("Chọn file gói âm thanh (.notchsounds)")),
                    SoundsRules::packFilters(),
                    false,
                    false,
                    {}},
                   [self = QPointer<SoundsPane>(this)](const QList<QUrl>& files) {
                     if (self && !files.isEmpty()) self->importFrom(files.first().toString());
                   });
}

// A silent event plays nothing.
void SoundsPane::preview(const QString& event) {
  const AppSettings& s = AppSettings::shared();
  const QString current = s.soundMap().value(event);
  if (!current.isEmpty()) Sounds::play(current, s.volume());
}

void SoundsPane::report(const QString& title, const QString& message) {
  messageTitle_ = title;
  message_ = message;
  Q_EMIT messageChanged();
}

// Goes through report, so messageChanged is sent even when no alert was showing.
void SoundsPane::clearMessage() {
  report({}, {});
}

void SoundsPane::exportTo(const QString& url) {
  const AppSettings& s = AppSettings::shared();
  const QByteArray bytes = SoundPackFile(s.soundMap(), s.volume()).toJson();
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // export leaves an existing file as it was.
  QSaveFile file(FileUrl::path(url));
  // The failure says why (the system's description), not where.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    report(L(QStringLiteral("Không xuất được gói âm thanh")), file.errorString());
  else
    clearMessage();
}

QUrl SoundsPane::proposedExport() const {
  return FileUrl::proposed(L(QStringLiteral("Âm thanh Quillmaren.notchsounds")));
}

void SoundsPane::importFrom(const QString& url) {
  if (const auto error = AppSettings::shared().importSounds(FileUrl::path(url)))
    report(L(QStringLiteral("Không nhập được gói âm thanh")), *error);
  else
    clearMessage();
}
