#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <functional>
#include <utility>

// A read-only list of plain records for QML: one role per named field, replaced as a whole when
// the store publishes a new list (and only when it differs).
template <class T>
class RecordList final : public QAbstractListModel {
 public:
  using Field = std::function<QVariant(const T&)>;
  explicit RecordList(QList<std::pair<QByteArray, Field>> fields, QObject* parent = nullptr)
      : QAbstractListModel(parent), fields_(std::move(fields)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const int field = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= rows_.size() || field < 0 || field >= fields_.size()) return {};
    return fields_[field].second(rows_[index.row()]);
  }
  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    for (int i = 0; i < fields_.size(); ++i) names.insert(Qt::UserRole + i, fields_[i].first);
    return names;
  }

  const QList<T>& rows() const { return rows_; }
  void setRows(const QList<T>& rows) {
    if (rows == rows_) return;
    beginResetModel();
    rows_ = rows;
    endResetModel();
  }

 private:
  QList<std::pair<QByteArray, Field>> fields_;
  QList<T> rows_;
};
