#pragma once
#include "l10n/L10n.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

// The views' fixed texts, looked up by their source text like every other text.
class Tr : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QString L(const QString& source) const { return ::L(source); }
  Q_INVOKABLE QString L(const QString& source, const QString& arg) const { return ::L(source, arg); }
};
