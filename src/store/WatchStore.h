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
  // A list stored larger than kReadLaterBytes (or not stored as data) is only looked at: until
  // finishLoad() reads it the list is empty and nothing is saved over it.
  void load();
  bool loadPending() const { return pending_; }
  // Reads a stored list load() left for later; nothing when none waits.
  void finishLoad();
  // Installed agents and local model runners join the list once per machine.
  void addInstalledAgents();
  void addInstalledLocalModels();

  const QList<WatchItem>& items() const { return items_; }
  // Saves and asks for a tick, also for an equal value. Before a stored list left for later is read,
  // it is read first and the items given are added to it, never put in its place.
  void setItems(const QList<WatchItem>& items);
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
  // A stored list past this size is read after the island's first frame, not before it.
  static constexpr qsizetype kReadLaterBytes = 256 * 1024;
  static constexpr const char* kAddedAgents = "addedAgents";
  static constexpr const char* kAddedLocalModels = "addedLocalModels";

 Q_SIGNALS:
  void itemsChanged();
  void statesChanged();
  // The list was set and saved: the rows follow at once.
  void edited();

 private:
  void save();
  void read(const QVariant& stored);

  AppSettings& settings_;
  ToastStore& toasts_;
  std::shared_ptr<Desktop> desktop_;
  QList<WatchItem> items_;
  QList<ItemState> states_;
  FinishedJobs finished_;
  bool pending_ = false;
};
