#pragma once
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>

// A list of faces for a QML Repeater, keyed by identity: when the keys stay the same only the rows
// whose face changed are updated, so their views are kept rather than made anew every second.
class ViewList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the view-model")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  using QAbstractListModel::QAbstractListModel;

  // `keys` names each item's identity, in the same order.
  void set(const QVariantList& items, const QStringList& keys);
  const QVariantList& items() const { return items_; }
  int count() const { return int(items_.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  QVariantList items_;
  QStringList keys_;
};
