/*
 * Turns the open windows, the process table and the installed desktop entries into one list of
 * applications, ordered by pid. Calls to Reader end in its private read(), which refreshes entries
 * and windows when their time is up and runs match() only if some input differs from the last
 * time. match() goes over the windows first and the processes second, and both passes write into
 * one table keyed by entry id. Reader keeps the last list in apps_ and hands it out again while
 * nothing has changed.
 */
#include "watchers/RunningApps.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace RunningApps {
namespace {
// An empty name equals nothing, not even another empty one; otherwise a window without a class
// would match an entry without a name.
bool sameName(const QString& a, const QString& b) {
  return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool windowMatches(const Window& w, const DesktopEntries::Entry& e) {
  // A StartupWMClass settles the question alone: when it differs from both window names, the id is
  // not tried.
  if (!e.wmClass.isEmpty()) return sameName(e.wmClass, w.wmClass) || sameName(e.wmClass, w.instance);
  // "org.gnome.Nautilus" gives "Nautilus"; an id without a dot gives the whole id, so both
  // comparisons below are then the same.
  const QString last = e.id.section(u'.', -1);
  for (const QString& name : {w.wmClass, w.instance})
    if (sameName(e.id, name) || sameName(last, name)) return true;
  return false;
}

// Programs that run other programs: their name says nothing of the application.
const QSet<QString>& launchers() {
  static const QSet<QString> set = {"sh",       "bash",     "dash",       "zsh",     "python", "python3",
                                    "perl",     "ruby",     "java",       "node",    "env",    "gjs",
                                    "mono",     "wine",     "flatpak",    "snap",    "gio",    "xdg-open",
                                    "electron", "exo-open", "kioclient5", "kde-open"};
  return set;
}
}  // namespace

QList<RunningApp> match(const QList<Window>& windows, const std::vector<PInfo>& procs,
                        const QList<DesktopEntries::Entry>& entries) {
  QHash<QString, RunningApp> found;
  // The table in pid order (as the scanner reads it) is searched; any other gets a map, and only
  // when there are windows to look up.
  const bool sorted = std::adjacent_find(procs.begin(), procs.end(), [](const PInfo& a, const PInfo& b) {
                        // With >= a repeated pid also counts as unsorted, because the binary
                        // search needs strictly rising pids. An empty table counts as sorted.
                        return a.pid >= b.pid;
                      }) == procs.end();
  QHash<qint32, const PInfo*> byPid;
  // The map holds pointers into procs, which must stay unchanged during the call. Leaving it empty
  // without windows is fine, as only the window loop calls find().
  if (!sorted && !windows.isEmpty())
    for (const PInfo& p : procs) byPid.insert(p.pid, &p);
  auto find = [&](qint32 pid) -> const PInfo* {
    if (!sorted) return byPid.value(pid);
    auto it =
        std::lower_bound(procs.begin(), procs.end(), pid, [](const PInfo& p, qint32 v) { return p.pid < v; });
    // lower_bound stops at the first pid not below the wanted one: looking for 15 among 10 and 20
    // lands on 20, hence the equality test.
    return it != procs.end() && it->pid == pid ? &*it : nullptr;
  };
  auto note = [&found](const DesktopEntries::Entry& e, qint32 pid, const QString& process) {
    auto it = found.find(e.id);
    // The lowest pid wins whichever pass found it: a window at pid 500 gives way to a process of
    // the same entry at 300, and the process name changes with it. On equal pids the earlier note
    // stays, so the window pass has precedence.
    if (it != found.end() && it->pid <= pid) return;
    found.insert(e.id, RunningApp{e.id, e.name, pid, process});
  };
  for (const Window& w : windows) {
    if (w.pid <= 0) continue;
    for (const DesktopEntries::Entry& e : entries) {
      if (!windowMatches(w, e)) continue;
      const PInfo* p = find(w.pid);
      // A pid that is not in the table still counts as running; the window's instance then stands
      // in for the process name.
      note(e, w.pid, p ? p->name : w.instance);
      // A window counts for one application, the first matching entry in list order.
      break;
    }
  }
  // Program names, as the kernel keeps them (15 bytes).
  QHash<QString, const DesktopEntries::Entry*> byProgram;
  for (const DesktopEntries::Entry& e : entries) {
    for (const QString& prog : {e.exec, e.tryExec}) {
      // The full name is checked before the cut to 15, and the comparison is case-sensitive.
      if (prog.isEmpty() || launchers().contains(prog)) continue;
      // "gnome-system-monitor" is filed as "gnome-system-mo". Entries that share a key replace one
      // another, so the last one in the list holds it.
      byProgram.insert(prog.left(15), &e);
    }
  }
  for (const PInfo& p : procs) {
    if (byProgram.isEmpty()) break;
    // Most names are short: looked up as they are, without a cut copy.
    const DesktopEntries::Entry* e =
        p.name.size() <= 15 ? byProgram.value(p.name) : byProgram.value(p.name.left(15));
    if (e) note(*e, p.pid, p.name);
  }
  QList<RunningApp> out = found.values();
  // The hash has no dependable order; sorting keeps the list steady between calls.
  std::sort(out.begin(), out.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
  return out;
}

Reader::Reader(Windows windows, Entries entries, TableSource table)
    : windowsSource_(windows ? std::move(windows) : Windows([list = std::make_shared<DesktopWindowList>()] {
        return list->read();
      })),
      entriesSource_(entries ? std::move(entries)
                             : Entries([installed = std::make_shared<DesktopEntries::Installed>()] {
                                 return installed->read();
                               })),
      tableSource_(std::move(table)) {}

namespace {
// Whether `every` milliseconds have passed since `at` (or the clock went back).
bool due(std::optional<qint64> at, qint64 now, qint64 every) {
  // With every = 2000 and a read at 10000, 11999 is too early and 12000 is due. A value never read
  // is due at once.
  return !at || now - *at >= every || now < *at;
}
}  // namespace

QList<RunningApp> Reader::read(const std::vector<PInfo>& procs, const QDateTime& now) {
  return read(procs, std::nullopt, now.toMSecsSinceEpoch());
}

QList<RunningApp> Reader::read(const std::vector<PInfo>& procs, std::optional<quint64> generation,
                               qint64 now) {
  // Entries and windows are refreshed before the cache test below, since that test relies on
  // inputsChanged_ being current.
  if (due(entriesAt_, now, 60'000)) {
    QList<DesktopEntries::Entry> entries = entriesSource_();
    // Or-ed rather than assigned, so that unchanged windows cannot wipe out a change just seen in
    // the entries, nor the initial true that forces the first match.
    inputsChanged_ = inputsChanged_ || entries != entries_;
    entries_ = std::move(entries);
    entriesAt_ = now;
  }
  if (due(windowsAt_, now, 2'000)) {
    QList<Window> windows = windowsSource_();
    inputsChanged_ = inputsChanged_ || windows != windows_;
    windows_ = std::move(windows);
    windowsAt_ = now;
  }
  // The same table, windows and entries give the same answer.
  if (generation && matchedGeneration_ == generation && !inputsChanged_) return apps_;
  apps_ = match(windows_, procs, entries_);
  matchedGeneration_ = generation;
  inputsChanged_ = false;
  return apps_;
}

QList<RunningApp> Reader::read(const QDateTime& nowTime) {
  const qint64 now = nowTime.toMSecsSinceEpoch();
  if (due(appsAt_, now, 2'000)) {
    const Table table = tableSource_ ? tableSource_() : Table{};
    // The table is used through the pointer without a copy, so it must stay alive and unchanged
    // until read() returns.
    if (table.procs) {
      read(*table.procs, table.generation, now);
    } else {
      // The scanner is made only when no outside table is offered, then kept for later calls.
      if (!scanner_) scanner_ = std::make_unique<ProcScanner>();
      read(scanner_->read(), std::nullopt, now);
    }
    appsAt_ = now;
  }
  return apps_;
}
}  // namespace RunningApps
