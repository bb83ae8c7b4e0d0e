#include "app/MemoryTrim.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTrim {

void afterRelease(QQmlEngine* engine) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Each step one turn later, once the deletions the step before posted have run.
  QMetaObject::invokeMethod(
      app,
      [app, e = QPointer<QQmlEngine>(engine)] {
        if (e) e->collectGarbage();
        QMetaObject::invokeMethod(
            app,
            [e] {
              if (e) e->trimComponentCache();
#if defined(__GLIBC__)
              malloc_trim(0);
#endif
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

}  // namespace MemoryTrim
