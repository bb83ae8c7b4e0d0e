// The settings store's sound-pack import lives beside the pack file it reads.
#include "l10n/L10n.h"
#include "model/SoundPackFile.h"
#include "platform/Files.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"

#include <algorithm>

std::optional<QString> AppSettings::importSounds(const QString& path) {
  const auto foreign = [] { return L(QStringLiteral("File này không phải gói âm thanh của Quillmaren.")); };

  // An outside file: only a regular file under the pack limit is read at all, so a FIFO, a device
  // or a huge file is refused without blocking or filling memory.
  const auto bytes = readRegularFile(path, SoundPackFile::kMaxPackBytes - 1);
  if (!bytes) return foreign();
  const auto pack = SoundPackFile::fromJson(*bytes);
  if (!pack || pack->format != QLatin1String(SoundPackFile::kFormat)) return foreign();

  const QMap<QString, QString> imported = pack->resolved(Sounds::system() + Sounds::legacy().keys());
  if (imported.isEmpty()) return L(QStringLiteral("Không có âm thanh nào dùng được trong file này."));

  StringMap merged = soundMap();
  for (auto it = imported.begin(); it != imported.end(); ++it) merged.insert(it.key(), it.value());
  setSoundMap(merged);
  if (pack->volume) setVolume(std::clamp(*pack->volume, 0.0, 1.0));
  return std::nullopt;
}
