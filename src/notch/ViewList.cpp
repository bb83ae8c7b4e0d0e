/*
 * Turns each new list of items into the fewest row steps it can find by key, so that views survive
 * a reorder. set() marks or removes unwanted rows, then walks the wanted order, inserting, moving
 * and updating as it goes. Rows that linger carry a deadline, and one shared timer, armed for the
 * nearest, removes them when it passes.
 */
#include "notch/ViewList.h"

#include <QSet>
#include <QTimerEvent>

namespace {
constexpr int kFace = Qt::UserRole + 1;
constexpr int kLeaving = Qt::UserRole + 2;
}  // namespace

// Leaving rows are found as well, which is how a returning item gets its old row back.
int ViewList::find(const QString& key) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_[i].key == key) return i;
  return -1;
}

void ViewList::setLeaving(int row, bool leaving) {
  Row& r = rows_[row];
  r.leaving = leaving;
  r.gone = leaving ? QDeadlineTimer(lingerMs_) : QDeadlineTimer();
  const QModelIndex at = index(row);
  Q_EMIT dataChanged(at, at, {kLeaving});
}

void ViewList::set(const QVariantList& items, const QStringList& given) {
  Q_ASSERT(items.size() == given.size());
  // A repeated key names its later items apart, so every row still has one identity.
  QStringList keys;
  QSet<QString> wanted;
  for (const QString& k : given) {
    QString key = k;
    // Keys a, a#2, a become a, a#2, a#3: the suffix counts up until it is free among the names
    // already given out.
    for (int n = 2; wanted.contains(key); ++n) key = k + QLatin1Char('#') + QString::number(n);
    wanted.insert(key);
    keys << key;
  }

  // Items no longer wanted leave: at once, or marked for their exit.
  for (int i = int(rows_.size()) - 1; i >= 0; --i) {
    // A row already leaving is skipped, so repeated calls do not extend its deadline. Going
    // backwards keeps the lower indexes valid after a removal.
    if (wanted.contains(rows_[i].key) || rows_[i].leaving) continue;
    if (lingerMs_ > 0) {
      setLeaving(i, true);
    } else {
      beginRemoveRows({}, i, i);
      rows_.removeAt(i);
      endRemoveRows();
    }
  }

  // Walk the wanted order over the rows; leaving rows stay where they are and are stepped over.
  int at = 0;
  for (qsizetype k = 0; k < keys.size(); ++k) {
    while (at < rows_.size() && rows_[at].leaving && rows_[at].key != keys[k]) ++at;
    const int found = find(keys[k]);
    int row = at;
    if (found < 0) {
      beginInsertRows({}, at, at);
      rows_.insert(at, Row{keys[k], items[k], false, {}});
      endInsertRows();
      ++at;
      continue;
    }
    if (found >= at) {
      if (found != at) {
        // Every change sits between its begin and end call, as Qt's models require.
        beginMoveRows({}, found, found, {}, at);
        rows_.move(found, at);
        endMoveRows();
      }
      ++at;
    } else {
      // A leaving row stepped over earlier: it comes back just before this place.
      row = at - 1;
      if (found != row) {
        beginMoveRows({}, found, found, {}, at);
        rows_.move(found, row);
        endMoveRows();
      }
    }
    if (rows_[row].leaving) setLeaving(row, false);  // came back before it was gone
    if (rows_[row].face != items[k]) {
      rows_[row].face = items[k];
      const QModelIndex i = index(row);
      Q_EMIT dataChanged(i, i, {kFace});
    }
  }

  const int before = present_;
  present_ = int(keys.size());
  armTimer();
  // Emitted last, so listeners see the finished list.
  if (present_ != before) Q_EMIT countChanged();
}

QVariantList ViewList::items() const {
  QVariantList out;
  for (const Row& r : rows_)
    if (!r.leaving) out << r.face;
  return out;
}

void ViewList::dropGone() {
  for (int i = int(rows_.size()) - 1; i >= 0; --i) {
    // The leaving flag must be tested too: a present row holds a default deadline, which Qt treats
    // as expired.
    if (!rows_[i].leaving || !rows_[i].gone.hasExpired()) continue;
    beginRemoveRows({}, i, i);
    rows_.removeAt(i);
    endRemoveRows();
  }
}

// With 120 and 80 ms left the timer starts at 81; the extra millisecond lets the deadline pass
// before dropGone() checks it.
void ViewList::armTimer() {
  qint64 next = -1;
  for (const Row& r : rows_)
    if (r.leaving) next = next < 0 ? r.gone.remainingTime() : qMin(next, r.gone.remainingTime());
  if (next < 0)
    timer_.stop();
  else
    timer_.start(int(next) + 1, Qt::PreciseTimer, this);
}

void ViewList::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) return QAbstractListModel::timerEvent(event);
  dropGone();
  armTimer();
}

int ViewList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ViewList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const Row& r = rows_[index.row()];
  if (role == kFace) return r.face;
  if (role == kLeaving) return r.leaving;
  return {};
}

QHash<int, QByteArray> ViewList::roleNames() const {
  return {{kFace, "modelData"}, {kLeaving, "leaving"}};
}
