#include "app/QmlModule.h"

#include <QQmlEngine>

// Generated with the module; calling it also keeps the registration linked into every program.
void qml_register_types_Quillmaren();

namespace QmlModule {

void registerTypes() {
  static const bool once = [] {
    qml_register_types_Quillmaren();
    return true;
  }();
  (void)once;
}

void prepare(QQmlEngine& engine) {
  registerTypes();
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QUrl url(const QString& file) {
  return QUrl(QStringLiteral("qrc:/qt/qml/Quillmaren/") + file);
}

}  // namespace QmlModule
