#pragma once
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

// File panels hand back URLs; the panes work on paths.
namespace FileUrl {
inline QString path(const QString& text) {
  const QUrl url(text);
  return url.isLocalFile() ? url.toLocalFile() : text;
}
// The file a save panel proposes: `name` in the documents folder (the home folder without one).
inline QUrl proposed(const QString& name) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  return QUrl::fromLocalFile(QDir(folder).filePath(name));
}
}  // namespace FileUrl
