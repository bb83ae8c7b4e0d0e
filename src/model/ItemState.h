#pragma once
#include "model/Job.h"
#include "model/WatchItem.h"

#include <QList>

// One enabled item with its current jobs, rebuilt by every tick and published only when it changed.
struct ItemState {
  WatchItem item;
  QList<Job> jobs;

  QUuid id() const { return item.id; }
  int working() const {
    int n = 0;
    for (const Job& j : jobs)
      if (j.working) ++n;
    return n;
  }
  bool operator==(const ItemState&) const = default;
};
