#pragma once
#include "model/ItemState.h"
#include "model/Toast.h"
#include "model/WatchItem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Follows the rows seen working from tick to tick and tells which ones finished after working
// long enough. The store turns each into a green "{0} xong" toast (symbol "checkmark.circle.fill",
// sound event taskDone, also sent to the phone) and announces it with notify on.
class FinishedJobs {
 public:
  struct Done {
    QString title;  // already looked up: "{0} xong" with the name
    QString subtitle;
    std::optional<WatchItem> icon;  // the item whose icon the toast shows; none for build rows
    QString key;                    // item id "/" row id

    // The toast to announce (notify on): green "checkmark.circle.fill", taskDone, sent to the phone.
    Toast toast() const;
  };
  struct Stretch {
    WatchItem item;
    QString title;
    QDateTime since;
  };

  // Called once per tick after the new item states are made. `agentsOn` and `ciOn` are the two
  // modules' switches: a row that leaves while its module is off is dropped without a word.
  // `doneAfter` is the least working time, in seconds, worth announcing.
  // The result is ordered by the start of each stretch, then by key.
  QList<Done> update(const QList<ItemState>& states, const QDateTime& now, bool agentsOn, bool ciOn,
                     double doneAfter);

  const QHash<QString, Stretch>& workingSince() const { return workingSince_; }

 private:
  QHash<QString, Stretch> workingSince_;
};
