#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

// Pictures for the dotted symbol names the panes use, from the symbol catalogue; a name it does not
// know gives no picture and the views draw their fallback glyph.
namespace SymbolIcons {
QUrl source(const QString& name);
}

class Symbols : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QUrl source(const QString& name) const { return SymbolIcons::source(name); }
};
