#pragma once
#include "sprites/SpriteLibrary.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

class StoreLink;

// The icon store pane: the built-in sprites by category and search, each put to use as a badge
// beside the notch, a watched item's icon or a build tool's icon.
class IconStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(QString justAdded READ justAdded NOTIFY changed)
  Q_PROPERTY(QString count READ count NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
  Q_PROPERTY(QString empty READ empty NOTIFY changed)
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  Q_PROPERTY(QStringList tools READ tools NOTIFY changed)
  Q_PROPERTY(bool leftFull READ leftFull NOTIFY changed)
  Q_PROPERTY(bool rightFull READ rightFull NOTIFY changed)
  // A tile's menu: section headers (no action) and entries "left", "right", "item", "tool".
  Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
 public:
  explicit IconStore(StoreLink& store, QObject* parent = nullptr);

  QString category() const { return category_; }
  void setCategory(const QString& v);
  QString search() const { return search_; }
  void setSearch(const QString& v);
  QString justAdded() const { return justAdded_; }
  QString count() const;
  QVariantList chips() const;
  QList<SpriteLibrary::Entry> shown() const;
  QVariantList tiles() const;
  QString empty() const;
  QVariantList items() const;
  QStringList tools() const;
  bool leftFull() const;
  bool rightFull() const;
  QVariantList menu() const;

  Q_INVOKABLE void add(const QString& id, bool right);
  Q_INVOKABLE void setItemIcon(const QString& id, const QString& itemId);
  Q_INVOKABLE void setToolIcon(const QString& id, const QString& tool);
  Q_INVOKABLE void restart();
  Q_INVOKABLE void use(const QString& id, const QString& action, const QString& value);
  // The pane is shown anew: no category, no search, no confirmation.
  void fresh();

 Q_SIGNALS:
  void changed();

 private:
  void flash(const QString& id);
  StoreLink& store_;
  QString category_, search_, justAdded_;
};
