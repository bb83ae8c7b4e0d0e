/*
 * Opens a library at run time and looks up its functions by name. The first failure, in opening or
 * in lookup, stays in error_, and load() returns null whenever that text is not empty. A separate
 * set of names lets tests make a library count as missing even after it was loaded.
 */
#include "platform/LazyLibrary.h"

#include <dlfcn.h>
#include <QMutex>
#include <QSet>
#include <atomic>

namespace {
// Checked on every call (libical's are many a read): no lock unless a test set one.
std::atomic<bool> anyMissing{false};
QMutex missingLock;
QSet<QByteArray>& missing() {
  static QSet<QByteArray> names;
  return names;
}
}  // namespace

LazyLibrary::LazyLibrary(const char* soname) : soname_(soname) {
  // Lazy binding: only the few functions called are ever bound.
  handle_ = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? QString::fromLocal8Bit(why) : notInstalled(soname);
  }
}

void* LazyLibrary::symbol(const char* name) {
  if (!handle_) return nullptr;
  void* found = dlsym(handle_, name);
  // Keeps the first missing name; later ones still leave null slots, in a table load() then
  // withholds.
  if (!found && error_.isEmpty())
    error_ = QStringLiteral("%1 lacks %2 (an unsupported version)")
                 .arg(QString::fromLatin1(soname_), QString::fromLatin1(name));
  return found;
}

void LazyLibrary::setMissingForTests(const char* soname, bool missingNow) {
  QMutexLocker lock(&missingLock);
  if (missingNow)
    missing().insert(QByteArray(soname));
  else
    missing().remove(QByteArray(soname));
  // Updated under the lock, so the flag matches the set.
  anyMissing = !missing().isEmpty();
}

bool LazyLibrary::missingForTests(const char* soname) {
  if (!anyMissing) return false;
  QMutexLocker lock(&missingLock);
  return missing().contains(QByteArray::fromRawData(soname, qsizetype(qstrlen(soname))));
}

QString LazyLibrary::notInstalled(const char* soname) {
  return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(soname));
}
