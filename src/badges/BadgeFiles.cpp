/*
 * Copies pictures into the application's own badge folder and deletes a copy once nothing refers
 * to it. discard() looks the path up in the saved badges, so a caller must first write the badge
 * without it; otherwise the file is found in use and kept.
 */
#include "badges/BadgeFiles.h"

#include "l10n/L10n.h"
#include "platform/Paths.h"
#include "settings/AppSettings.h"
#include "sprites/Frames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace BadgeFiles {

QString folder() {
  return Paths::appSupport(QStringLiteral("Badges"));
}

Imported importImage(const QString& source) {
  if (const auto why = Frames::refusal(source)) return {std::nullopt, *why};
  const QString dir = folder();
  if (!Paths::ensureDir(dir, 0700)) return {std::nullopt, L("Không chép được ảnh vào thư mục biểu tượng.")};
  // A fresh UUID keeps two imports of the same picture apart, so discarding one copy leaves the
  // other.
  const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') +
                       QFileInfo(source).suffix();
  const QString target = QDir(dir).filePath(name);
  if (!QFile::copy(source, target)) return {std::nullopt, L("Không chép được ảnh vào thư mục biểu tượng.")};
  return {target, {}};
}

void discard(const std::optional<QString>& path, const QList<Badge>& alsoUsed) {
  if (!path) return;
  // Only our own copies: a path a phone, a profile or a hand-edited file named is left alone.
  const QFileInfo info(*path);
  // Canonical paths resolve links and "..", so the comparison is between real folders. The result
  // is empty when the folder does not exist, and then nothing is deleted.
  const QString inside = QFileInfo(folder()).canonicalFilePath();
  if (inside.isEmpty() || !info.isFile() || info.canonicalPath() != inside) return;
  const AppSettings& s = AppSettings::shared();
  auto holds = [&](const Badge& b) { return b.image == path; };
  if (std::any_of(s.badges().begin(), s.badges().end(), holds) ||
      std::any_of(s.lockBadges().begin(), s.lockBadges().end(), holds) ||
      std::any_of(s.toolIcons().begin(), s.toolIcons().end(), holds) ||
      std::any_of(alsoUsed.begin(), alsoUsed.end(), holds))
    return;
  QFile::remove(*path);
}

}  // namespace BadgeFiles
