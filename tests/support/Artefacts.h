#pragma once
// Where tests leave their screenshots: <build>/artifacts/ (the build folder is QM_BINARY_DIR).
#include <QDir>
#include <QString>

inline QString artefacts() {
  const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
  QDir().mkpath(dir);
  return dir;
}
