#pragma once
#include "model/WatchItem.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the watch-list editor that need no view: which presets are already added, when an
// edited entry may be saved, the CPU slider's steps, default icons and the build tools listed.
namespace WatchRules {
// Same kind, process, command-line text and desktop id (absent equals only absent).
bool added(const WatchItem& candidate, const QList<WatchItem>& items);
// "Build & CI · " or "AI agent · ", the group name in the current language.
QString subtitlePrefix(const WatchItem& item);
// A name (spaces and tabs trimmed) is needed; a process entry also needs a process or a filter.
bool valid(const WatchItem& item);
// Name and process trimmed of spaces and tabs, as saved.
WatchItem forSave(WatchItem item);
QString trimSpaces(const QString& text);
// The nearest multiple of 0.5, halves away from zero.
double thresholdStep(double value);
// The icon an entry gets when its icon editor is first opened.
Badge defaultIcon(const WatchItem& item);
// The usual list move of one entry: it lands before the entry that stood at `to`.
template <class T>
QList<T> moved(QList<T> list, int from, int to) {
  if (from < 0 || from >= list.size() || to < 0 || to > list.size()) return list;
  T v = list.takeAt(from);
  list.insert(to > from ? to - 1 : to, v);
  return list;
}
// The build watcher's known tool names.
const QStringList& knownTools();
// Seen tools in their order, then (with showAll) the known ones not seen, sorted without regard
// to letter case.
QStringList tools(const QStringList& seen, bool showAll);
// Process names for the picker: executables outside the system's own folders, once each, sorted.
// `procs` pairs a process name with its executable path (empty when unreadable).
QStringList pickerNames(const QList<QPair<QString, QString>>& procs);
}  // namespace WatchRules
