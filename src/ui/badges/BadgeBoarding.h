#pragma once
#include "model/Badge.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "ui/badges/BadgeEditing.h"

// One badge board: a list of badges beside a model notch, edited in place through the list's binding.
class BadgeBoarding : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the badges pane")
  Q_PROPERTY(QVariantList left READ left NOTIFY changed)
  Q_PROPERTY(QVariantList right READ right NOTIFY changed)
  Q_PROPERTY(bool leftSlot READ leftSlot NOTIFY changed)
  Q_PROPERTY(bool rightSlot READ rightSlot NOTIFY changed)
  Q_PROPERTY(bool animated READ animated NOTIFY changed)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  Q_PROPERTY(QString dropTarget READ dropTarget NOTIFY dropTargetChanged)
  Q_PROPERTY(BadgeEditing* editor READ editor NOTIFY editorChanged)
 public:
  // `alsoUsed`: badges outside the settings' lists (the items' icons) whose pictures stay.
  BadgeBoarding(std::function<QList<Badge>()> get, std::function<void(const QList<Badge>&)> set,
                std::function<QList<Badge>()> alsoUsed, QObject* parent = nullptr);

  QVariantList left() const { return side(false); }
  QVariantList right() const { return side(true); }
  bool leftSlot() const;
  bool rightSlot() const;
  bool animated() const;
  QString hint() const;
  QString dropTarget() const { return dropTarget_; }
  BadgeEditing* editor() const { return editor_; }
  std::optional<QUuid> editing() const { return editing_; }

  Q_INVOKABLE void add(bool right);
  Q_INVOKABLE void open(const QString& id);
  // Drops carry texts; the first one must be a badge id. Answers whether the drop was taken.
  Q_INVOKABLE bool dropOnTile(const QStringList& texts, const QString& id);
  Q_INVOKABLE bool dropOnSlot(const QStringList& texts, bool right);
  Q_INVOKABLE void enter(const QString& key);
  Q_INVOKABLE void leave(const QString& key);
  Q_INVOKABLE void restart();
  Q_INVOKABLE void openStore();
  // "edit-badge" opens the first badge of the list.
  Q_INVOKABLE void debug(const QString& object);
  // The pane is shown anew: no editor open, no drop target lit.
  void fresh();
  // Closes the editor and removes the badge on the next turn of the event loop.
  Q_INVOKABLE void remove(const QString& id);
  void refresh() { Q_EMIT changed(); }

 Q_SIGNALS:
  void changed();
  void dropTargetChanged();
  void editorChanged();
  void openPane(const QString& pane);

 private:
  QVariantList side(bool right) const;
  void setEditing(std::optional<QUuid> id);
  Badge one(const QUuid& id) const;
  QList<Badge> others() const;
  void write(const QList<Badge>& list);

  std::function<QList<Badge>()> get_;
  std::function<void(const QList<Badge>&)> set_;
  std::function<QList<Badge>()> alsoUsed_;
  std::optional<QUuid> editing_;
  QPointer<BadgeEditing> editor_;
  QString dropTarget_;
};
