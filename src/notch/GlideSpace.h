#pragma once
#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

// Where an icon shown in two places of the island (an agent's chip and its card) glides from:
// each copy enters under its key while it exists, and a copy that comes into view starts from
// the place of another copy under the same key, such as the chip still fading as the card opens.
class GlideSpace : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the island's own")
 public:
  using QObject::QObject;
  Q_INVOKABLE void enter(const QString& key, QQuickItem* item);
  Q_INVOKABLE void leave(const QString& key, QQuickItem* item);
  // The copy under `key` that entered last, other than `item` and shown; none without one.
  Q_INVOKABLE QQuickItem* source(const QString& key, QQuickItem* item) const;

 private:
  QHash<QString, QList<QPointer<QQuickItem>>> items_;
};
