#pragma once
#include "model/Toast.h"
#include "model/WatchItem.h"

#include <QList>
#include <QObject>

class Model;

// The settings views' one door into the central store: the watch list, the counters of the
// overview and the test toast. When the store is split, only this file changes.
class StoreLink : public QObject {
  Q_OBJECT
 public:
  explicit StoreLink(Model* model, QObject* parent = nullptr);

  QList<WatchItem> items() const;
  void setItems(const QList<WatchItem>& items);  // stores and runs a tick
  void add(const WatchItem& item);               // appended with a fresh id
  int working() const;                           // jobs working now, over every watched item
  int alerts() const;                            // failed CI jobs waiting
  bool hasNotch() const;
  QList<RunningApp> runningApps() const;
  void announce(const Toast& toast);  // shown, never posted as a system notification
  // The store itself, for the settings' copies of the island (null in tests without one).
  Model* model() const { return model_; }
  double notchHeight() const;  // the screen's notch, or the island's height where there is none

 Q_SIGNALS:
  void itemsChanged();
  void countersChanged();
  void hasNotchChanged();
  void notchChanged();

 private:
  Model* model_;
};
