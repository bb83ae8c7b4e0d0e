#include "settings/Sounds.h"

#include "l10n/L10n.h"
#include "model/SoundPack.h"
#include "platform/SoundPlayer.h"
#include "settings/AppSettings.h"

#include <QFileInfo>

namespace Sounds {

const QStringList& system() {
  static const QStringList names = SoundPlayer::builtInNames();
  return names;
}

QString displayName(const QString& sound) {
  if (sound.isEmpty()) return L(QStringLiteral("Không"));
  if (!sound.startsWith(QLatin1Char('/'))) return sound;
  QString path = sound;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString last = path == QStringLiteral("/") ? path : path.mid(slash + 1);
  return QStringLiteral("♪ ") + last;
}

void play(SoundEvent event) {
  AppSettings& settings = AppSettings::shared();
  if (!settings.sounds()) return;
  const auto map = settings.soundMap();
  QString sound;
  if (auto it = map.find(event.rawValue()); it != map.end()) {
    sound = *it;
  } else {
    const auto packs = SoundPack::all();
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
    if (!info.isFile() || info.size() > kMaxFileBytes) return;
    SoundPlayer::current().playFile(name, volume);
    return;
  }
  if (!system().contains(name)) return;
  SoundPlayer::current().playBuiltIn(name, volume);
}

}  // namespace Sounds
