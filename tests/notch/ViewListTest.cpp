// The keyed list behind the island's chips, extras and cards: what a view attached to it sees.
#include "notch/ViewList.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

// Rebuilds the list from the model's change signals alone, as a Repeater does, giving every row a
// view number when it is inserted: a row that keeps its number kept its view.
struct Mirror {
  struct Shown {
    QString key;
    bool leaving = false;
    int view = 0;
  };
  explicit Mirror(ViewList& m) : model(m) {
    for (int i = 0; i < model.rowCount(); ++i) rows << read(i, ++made);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int a, int b) {
      for (int i = a; i <= b; ++i) rows.insert(i, read(i, ++made));
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex&, int a, int b) { rows.remove(a, b - a + 1); });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                       const QList<Shown> moving = rows.mid(a, b - a + 1);
                       rows.remove(a, b - a + 1);
                       const int at = to > a ? to - int(moving.size()) : to;
                       for (int i = 0; i < moving.size(); ++i) rows.insert(at + i, moving[i]);
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& a, const QModelIndex& b) {
                       for (int i = a.row(); i <= b.row(); ++i) rows[i] = read(i, rows[i].view);
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
      rows.clear();
      for (int i = 0; i < model.rowCount(); ++i) rows << read(i, ++made);
    });
  }
  Shown read(int row, int view) const {
    const QModelIndex at = model.index(row);
    return {model.data(at, Qt::UserRole + 1).toString(), model.data(at, Qt::UserRole + 2).toBool(), view};
  }
  // "a b -c": keys in order, leaving ones marked with "-".
  QString text() const {
    QStringList out;
    for (const Shown& s : rows) out << (s.leaving ? "-" : "") + s.key;
    return out.join(' ');
  }
  int viewOf(const QString& key) const {
    for (const Shown& s : rows)
      if (s.key == key) return s.view;
    return -1;
  }
  ViewList& model;
  QList<Shown> rows;
  int made = 0;
};

// Faces are the keys themselves, so the mirror shows which face each row holds.
void put(ViewList& list, const QString& spaced) {
  const QStringList keys = spaced.split(' ', Qt::SkipEmptyParts);
  QVariantList faces;
  for (const QString& k : keys) faces << k;
  list.set(faces, keys);
}

bool waitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace

TEST(ViewList, KeyedChangesKeepTheViewsOfItemsThatStay) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "a b c"},        {"a b c", ""},        {"a b c", "a c"},   {"a b c", "b c d"}, {"a b c", "c b a"},
      {"a b c d", "d a x"}, {"a b", "x a y b z"}, {"a b c", "b a c"}, {"a b", "a a b"},   {"a a b", "b a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    ViewList list;
    put(list, c.before);
    Mirror m(list);
    QMap<QString, int> views;
    for (const auto& s : m.rows)
      if (!views.contains(s.key)) views[s.key] = s.view;
    put(list, c.after);
    EXPECT_EQ(m.text(), QString(c.after));
    EXPECT_EQ(list.count(), QString(c.after).split(' ', Qt::SkipEmptyParts).size());
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
      if (!QString(c.after).split(' ').contains(it.key())) continue;
      EXPECT_EQ(m.viewOf(it.key()), it.value()) << it.key().toStdString();
    }
  }
}

TEST(ViewList, ChangedFacesUpdateInPlace) {
  ViewList list;
  list.set({1, 2}, {"a", "b"});
  int resets = 0, changed = 0;
  QObject::connect(&list, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&list, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  list.set({1, 3}, {"a", "b"});
  list.set({1, 3}, {"a", "b"});
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(list.items(), (QVariantList{1, 3}));
}

TEST(ViewList, RemovedItemsLingerForTheirExitWithTheirLastFace) {
  ViewList list;
  list.setLinger(150);
  put(list, "a b c");
  Mirror m(list);
  const int bView = m.viewOf("b");

  put(list, "a c");
  EXPECT_EQ(m.text(), "a -b c");
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.items(), (QVariantList{"a", "c"}));

  // New and moved items find their places around the one leaving; it keeps its face.
  put(list, "c x a");
  EXPECT_EQ(m.text().remove("-b ").remove(" -b"), "c x a");
  EXPECT_TRUE(m.text().contains("-b"));

  // Back before its exit ended: the same view, no longer leaving.
  put(list, "b c x a");
  EXPECT_EQ(m.text(), "b c x a");
  EXPECT_EQ(m.viewOf("b"), bView);

  put(list, "x");
  EXPECT_EQ(list.count(), 1);
  EXPECT_TRUE(waitFor([&] { return m.text() == "x"; })) << m.text().toStdString();
  EXPECT_EQ(list.rowCount(), 1);
}

TEST(ViewList, WithoutLingerRemovedItemsGoAtOnce) {
  ViewList list;
  put(list, "a b");
  Mirror m(list);
  put(list, "b");
  EXPECT_EQ(m.text(), "b");
}
