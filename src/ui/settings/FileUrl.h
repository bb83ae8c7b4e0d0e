#pragma once
#include <QString>
#include <QUrl>

// File panels hand back URLs; the panes work on paths.
namespace FileUrl {
inline QString path(const QString& text) {
  const QUrl url(text);
  return url.isLocalFile() ? url.toLocalFile() : text;
}
}  // namespace FileUrl
