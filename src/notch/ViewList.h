#pragma once
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QStringList>
#include <QVariantList>

// A list of faces for a QML Repeater, keyed by identity: an item that stays keeps its row (and so
// its view) while others are inserted, removed or moved around it, and only rows whose face changed
// are updated. With a linger time, a removed item stays in the list for that long marked `leaving`
// (keeping the face it last had) so that its view can play its exit before it goes.
class ViewList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the view-model")
  // Items present, not counting those leaving.
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  using QAbstractListModel::QAbstractListModel;

  // `keys` names each item's identity, in the same order.
  void set(const QVariantList& items, const QStringList& keys);
  void setLinger(int ms) { lingerMs_ = qMax(0, ms); }
  // The present items, in order (leaving ones left out).
  QVariantList items() const;
  int count() const { return present_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Row {
    QString key;
    QVariant face;
    bool leaving = false;
    QDeadlineTimer gone;  // while leaving
  };
  int find(const QString& key) const;
  void setLeaving(int row, bool leaving);
  void dropGone();
  void armTimer();

  QList<Row> rows_;
  int present_ = 0;
  int lingerMs_ = 0;
  QBasicTimer timer_;
};
