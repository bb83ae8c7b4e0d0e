#pragma once
#include "model/Badge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

// Gives the argument list of a process id (the caller decides how, and whether to cache).
using ArgvLookup = std::function<QStringList(qint32 pid)>;

// A running graphical application as the store sees it. `desktopId` is the application's
// desktop-file id (with or without the ".desktop" suffix), absent when the process could not be tied
// to a desktop entry; `process` is its short process name.
struct RunningApp {
  std::optional<QString> desktopId;
  QString name;
  qint32 pid = 0;
  QString process;
  bool operator==(const RunningApp&) const = default;
};

// One entry of the watch list: an agent, an application or a process whose activity the notch shows.
// On Linux `bundleID` holds the application's desktop-file id.
struct WatchItem {
  enum class Kind { process, app, codex, claude, dev };

  QUuid id = QUuid::createUuid();
  QString name;
  Kind kind = Kind::process;
  QString process;
  std::optional<QString> bundleID;
  bool childTasks = false;
  bool enabled = true;
  std::optional<QString> args;
  std::optional<double> threshold;
  std::optional<QString> symbolName;
  std::optional<QString> cli;
  std::optional<bool> build;
  std::optional<Badge> icon;

  bool operator==(const WatchItem&) const = default;

  static QString kindRaw(Kind kind);
  static std::optional<Kind> kindFromRaw(const QString& raw);

  double cpuThreshold() const;
  bool inBuild() const;

  // Whether one process belongs to this item. `P` is any process record with `pid` and `name`.
  template <class P>
  bool matches(const P& p, const ArgvLookup& argv) const {
    return matchesProcess(qint32(p.pid), p.name, argv);
  }
  bool matchesProcess(qint32 pid, const QString& name, const ArgvLookup& argv) const;

  // The matching processes that are not children of another matching process, in the given order.
  // `Container` holds records with `pid`, `ppid` and `name`.
  template <class Container>
  Container roots(const Container& procs, const ArgvLookup& argv) const;

  // Whether a running application is an instance of this app item (desktop ids compared without
  // the ".desktop" suffix; with no desktop id known for the app, the item's process name decides).
  bool matchesApp(const RunningApp& app) const;

  // Whether the watched program exists here: its command-line executable, or its desktop entry.
  // Reads the file system every time.
  bool isInstalled() const;

  // One localised line saying how the item is watched.
  QString summary() const;

  QJsonObject toJson() const;
  static std::optional<WatchItem> fromJson(const QJsonValue& value);
  // The stored list: one failing element fails the whole list.
  static QJsonArray toJsonArray(const QList<WatchItem>& items);
  static std::optional<QList<WatchItem>> fromJsonArray(const QJsonValue& value);

  // This program's own process id, which never counts as an item's process.
  static qint32 ownPid();

  // The folders searched for an item's `cli`, in order, for the current home folder.
  static QStringList cliFolders();
};

// The desktop-file id without its ".desktop" suffix, so both spellings compare equal.
QString desktopIdKey(const QString& id);

template <class Container>
Container WatchItem::roots(const Container& procs, const ArgvLookup& argv) const {
  Container kept;
  QSet<qint32> pids;
  for (const auto& p : procs) {
    if (matches(p, argv)) {
      kept.push_back(p);
      pids.insert(qint32(p.pid));
    }
  }
  Container out;
  for (const auto& p : kept)
    if (!pids.contains(qint32(p.ppid))) out.push_back(p);
  return out;
}
