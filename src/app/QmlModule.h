#pragma once
#include <QString>
#include <QUrl>

class QQmlEngine;

// The application's QML module "Quillmaren": its types are registered once, and every engine
// finds the module's files among the compiled-in resources.
namespace QmlModule {
void registerTypes();
void prepare(QQmlEngine& engine);
QUrl url(const QString& file);  // a file of the module, such as "SettingsWindow.qml"
}  // namespace QmlModule
