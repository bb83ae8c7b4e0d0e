#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <memory>

#include "model/ItemState.h"
#include "model/WatchItem.h"
#include "store/FinishedJobs.h"

class AppSettings;
class Desktop;
class ToastStore;

// The watch list and its rows: the items the user watches (stored, with the one-time additions of
// installed presets), the rows the tick published for them, and the announcement of rows that
// finished. Main thread only.
class WatchStore final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<WatchItem> items READ items WRITE setItems NOTIFY itemsChanged)
  Q_PROPERTY(QList<ItemState> states READ states NOTIFY statesChanged)

 public:
  WatchStore(AppSettings& settings, ToastStore& toasts, std::shared_ptr<Desktop> desktop,
             QObject* parent = nullptr);

  // Reads the stored list; one that cannot be read is kept aside and the first two presets stand in.
  void load();
  // Installed agents and local model runners join the list once per machine.
  void addInstalledAgents();
  void addInstalledLocalModels();

  const QList<WatchItem>& items() const { return items_; }
  void setItems(const QList<WatchItem>& items);  // saves and asks for a tick, also for an equal value
  void add(const WatchItem& item);
  void open(const WatchItem& item);

  const QList<ItemState>& states() const { return states_; }
  // Publishes only on change, then announces the rows that stopped working after long enough.
  void publish(const QList<ItemState>& next, const QDateTime& now);

  static QByteArray encodeItems(const QList<WatchItem>& items);
  static constexpr const char* kItems = "items";
  // A stored list past either limit is kept aside unread, as an unreadable one is.
  static constexpr qsizetype kMaxItemsBytes = 2 * 1024 * 1024;
  static constexpr qsizetype kMaxItems = 2000;
  static constexpr const char* kAddedAgents = "addedAgents";
  static constexpr const char* kAddedLocalModels = "addedLocalModels";

 Q_SIGNALS:
  void itemsChanged();
  void statesChanged();
  // The list was set and saved: the rows follow at once.
  void edited();

 private:
  void save();

  AppSettings& settings_;
  ToastStore& toasts_;
  std::shared_ptr<Desktop> desktop_;
  QList<WatchItem> items_;
  QList<ItemState> states_;
  FinishedJobs finished_;
};
