/*
 * Turns a stored sound value into something the player can play or a picker can show. An event's
 * value comes from the settings map or else the first pack, then goes to the by-name play(), which
 * separates paths from names and drops what it cannot play. Playback and display both pass names
 * through current(), so a legacy name is shown as the sound it plays as. The name list and the
 * legacy map are built once, on first use.
 */
#include "settings/Sounds.h"

#include "l10n/L10n.h"
#include "model/SoundPack.h"
#include "platform/SoundPlayer.h"
#include "settings/AppSettings.h"

#include <QFileInfo>

namespace Sounds {

// The list is filled by the first call, so a sound added to the theme later stays unknown until
// the process restarts.
const QStringList& system() {
  // The speaker tests ("audio-channel-front-left", "audio-test-signal") are no event sounds.
  static const QStringList names = [] {
    QStringList out;
    for (const QString& n : SoundPlayer::namedSounds())
      if (!n.startsWith(QLatin1String("audio-channel-")) && n != QLatin1String("audio-test-signal")) out << n;
    return out;
  }();
  return names;
}

const QMap<QString, QString>& legacy() {
  // By what each was used for in the packs: failures and warnings, finishes, arrivals, leavings.
  static const QMap<QString, QString> map{
      {QStringLiteral("Basso"), QStringLiteral("dialog-error")},
      {QStringLiteral("Blow"), QStringLiteral("device-removed")},
      {QStringLiteral("Bottle"), QStringLiteral("power-plug")},
      {QStringLiteral("Frog"), QStringLiteral("window-question")},
      {QStringLiteral("Funk"), QStringLiteral("window-attention")},
      {QStringLiteral("Glass"), QStringLiteral("complete")},
      {QStringLiteral("Hero"), QStringLiteral("service-login")},
      {QStringLiteral("Morse"), QStringLiteral("message-new-instant")},
      {QStringLiteral("Ping"), QStringLiteral("bell")},
      {QStringLiteral("Pop"), QStringLiteral("audio-volume-change")},
      {QStringLiteral("Purr"), QStringLiteral("dialog-information")},
      {QStringLiteral("Sosumi"), QStringLiteral("dialog-warning")},
      {QStringLiteral("Submarine"), QStringLiteral("alarm-clock-elapsed")},
      {QStringLiteral("Tink"), QStringLiteral("message")},
  };
  return map;
}

QString current(const QString& sound) {
  // One step is enough, since no counterpart is itself a legacy name: "Glass" gives "complete",
  // and "bell" gives "bell".
  return legacy().value(sound, sound);
}

bool known(const QString& name) {
  // A legacy name is known even when this theme lacks its counterpart; playing it is then silent.
  return system().contains(name) || legacy().contains(name);
}

namespace {
// Readable names of the freedesktop theme's sounds, looked up in the language tables; a name of
// another theme shows as its file name.
const struct {
  const char* name;
  // Kept untranslated; displayName looks it up at each call.
  const char* title;
} kThemeTitles[] = {
    {"alarm-clock-elapsed", "Báo thức"},
    {"audio-volume-change", "Đổi âm lượng"},
    {"bell", "Chuông"},
    {"camera-shutter", "Màn trập máy ảnh"},
    {"complete", "Hoàn tất"},
    {"device-added", "Cắm thiết bị"},
    {"device-removed", "Rút thiết bị"},
    {"dialog-error", "Có lỗi"},
    {"dialog-information", "Thông tin"},
    {"dialog-warning", "Cảnh báo"},
    {"message-new-instant", "Tin nhắn tức thời"},
    {"message", "Tin nhắn"},
    {"network-connectivity-established", "Đã có mạng"},
    {"network-connectivity-lost", "Mất mạng"},
    {"phone-incoming-call", "Cuộc gọi đến"},
    {"phone-outgoing-busy", "Máy bận"},
    {"phone-outgoing-calling", "Cuộc gọi đi"},
    {"power-plug", "Cắm sạc"},
    {"power-unplug", "Rút sạc"},
    {"screen-capture", "Chụp màn hình"},
    {"service-login", "Bắt đầu phiên"},
    {"service-logout", "Kết thúc phiên"},
    {"suspend-error", "Lỗi ngủ máy"},
    {"trash-empty", "Dọn thùng rác"},
    {"window-attention", "Cần chú ý"},
    {"window-question", "Câu hỏi"},
};
}  // namespace

QString displayName(const QString& sound) {
  if (sound.isEmpty()) return L(QStringLiteral("Không"));
  if (!sound.startsWith(QLatin1Char('/'))) {
    QString shown = current(sound);
    for (const auto& row : kThemeTitles)
      if (shown == QLatin1String(row.name)) return L(QString::fromUtf8(row.title));
    // Names without a title are made readable: "my-sound_two" shows as "My sound two".
    shown.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!shown.isEmpty()) shown[0] = shown.at(0).toUpper();
    return shown;
  }
  QString path = sound;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // The root alone keeps its slash, as the part after the last slash would be empty. For
  // "/music/ding.wav/" the trimmed path gives "ding.wav".
  const QString last = path == QStringLiteral("/") ? path : path.mid(slash + 1);
  return QStringLiteral("♪ ") + last;
}

void play(SoundEvent event) {
  AppSettings& settings = AppSettings::shared();
  if (!settings.sounds()) return;
  const auto map = settings.soundMap();
  QString sound;
  // find() tells an absent entry from an empty one: an empty entry is chosen silence and must not
  // fall through to the pack.
  if (auto it = map.find(event.rawValue()); it != map.end()) {
    sound = *it;
  } else {
    const auto packs = SoundPack::all();
    // With no packs the value stays empty, which plays nothing.
    if (!packs.isEmpty()) sound = packs.first().map.value(event);
  }
  play(sound, settings.volume());
}

void play(const QString& name, double volume) {
  if (name.isEmpty()) return;
  if (name.startsWith(QLatin1Char('/'))) {
    // A path may come from another machine's profile or a hand-edited map: only a regular file of
    // sound size is handed on, so a FIFO or a device can never block or flood the player.
    const QFileInfo info(name);
    // The limit itself is allowed, so a file of exactly 8,000,000 bytes plays. A symbolic link is
    // judged by the file it points to.
    if (!info.isFile() || info.size() > kMaxFileBytes) return;
    SoundPlayer::current().playFile(name, volume);
    return;
  }
  const QString sound = current(name);
  // Checked after the conversion, so "Sosumi" plays when the theme has "dialog-warning", whether
  // or not it has a sound called "Sosumi".
  if (!system().contains(sound)) return;
  SoundPlayer::current().playNamed(sound, volume);
}

}  // namespace Sounds
