#include "notch/ViewList.h"

namespace {
constexpr int kFace = Qt::UserRole + 1;
}

void ViewList::set(const QVariantList& items, const QStringList& keys) {
  if (keys == keys_) {
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (items[i] == items_[i]) continue;
      items_[i] = items[i];
      const QModelIndex at = index(int(i));
      Q_EMIT dataChanged(at, at, {kFace});
    }
    return;
  }
  const bool countChanges = items.size() != items_.size();
  beginResetModel();
  items_ = items;
  keys_ = keys;
  endResetModel();
  if (countChanges) Q_EMIT countChanged();
}

int ViewList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(items_.size());
}

QVariant ViewList::data(const QModelIndex& index, int role) const {
  if (role != kFace || !index.isValid() || index.row() >= items_.size()) return {};
  return items_[index.row()];
}

QHash<int, QByteArray> ViewList::roleNames() const {
  return {{kFace, "modelData"}};
}
