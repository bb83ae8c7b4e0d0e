/*
 * Swaps the process environment for one rooted in a temporary folder and puts it back on
 * destruction, with helpers for files there and for fixtures. The variables are process-wide, so
 * nested objects must end in reverse order of creation.
 */
#include "support/TempHome.h"

#include "platform/Prefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A variable the constructor sets but this list lacks would keep pointing into the removed folder.
const char* const kVars[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_STATE_HOME", "XDG_CACHE_HOME",  "XDG_RUNTIME_DIR"};
}

TempHome::TempHome() {
  for (const char* v : kVars) saved_.append({v, qgetenv(v)});
  const QString p = dir_.path();
  qputenv("HOME", QFile::encodeName(p));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(p + "/.config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(p + "/.local/share"));
  qputenv("XDG_STATE_HOME", QFile::encodeName(p + "/.local/state"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(p + "/.cache"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(p + "/run"));
  QDir().mkpath(p + "/run");
  // XDG requires mode 0700 for the runtime folder.
  QFile::setPermissions(p + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Prefs::resetAll();
}

TempHome::~TempHome() {
  for (const auto& [k, v] : saved_) {
    // Null means the variable was unset; one set to an empty string is not null and is put back as
    // empty.
    if (v.isNull())
      qunsetenv(k.constData());
    else
      qputenv(k.constData(), v);
  }
  Prefs::resetAll();
}

QString TempHome::write(const QString& relative, const QByteArray& bytes) const {
  const QString full = dir_.path() + "/" + relative;
  QDir().mkpath(QFileInfo(full).absolutePath());
  QFile f(full);
  // A failed open goes unreported; the path is returned regardless.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  return full;
}

QByteArray TempHome::read(const QString& relative) const {
  QFile f(dir_.path() + "/" + relative);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString fixturePath(const QString& relative) {
  return qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/fixtures/" + relative;
}

QByteArray fixture(const QString& relative) {
  QFile f(fixturePath(relative));
  // A missing fixture reads the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}
