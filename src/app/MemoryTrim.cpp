#include "app/MemoryTrim.h"

#include <QCoreApplication>
#include <QMetaObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTrim {

void now() {
#if defined(__GLIBC__)
  // Once the deferred deletions of this turn have run.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { malloc_trim(0); }, Qt::QueuedConnection);
#endif
}

}  // namespace MemoryTrim
