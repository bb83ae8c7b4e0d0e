#pragma once
#include "model/Badge.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The user's badge pictures: copies kept in $XDG_DATA_HOME/Quillmaren/Badges.
namespace BadgeFiles {
QString folder();

// A copy of the picture under a new UUID name with the source's extension, or why it was refused
// (not a picture, too large, too many frames, the copy failed).
struct Imported {
  std::optional<QString> path;
  QString error;
};
Imported importImage(const QString& source);

// Deletes a picture no badge uses any more: only a file inside the badges folder, and never one
// that a badge beside the notch, on the lock screen, a tool's icon or `alsoUsed` still refers to.
void discard(const std::optional<QString>& path, const QList<Badge>& alsoUsed = {});
}  // namespace BadgeFiles
