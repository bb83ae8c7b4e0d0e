#pragma once
#include "model/WatchItem.h"
#include "platform/DesktopEntries.h"
#include "platform/DesktopWindows.h"
#include "platform/ProcessTable.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Which installed applications run now, known by their desktop-file ids.
namespace RunningApps {
using Window = DesktopWindow;

// Windows are matched first (the entry's StartupWMClass, else its id or the id's last dotted part
// equal to the class or instance, ignoring case), then processes whose name is an entry's program
// (Exec or TryExec). One application per id, its lowest pid; interpreters and launchers never match
// by program name, since they run every script alike.
QList<RunningApp> match(const QList<Window>& windows, const std::vector<PInfo>& procs,
                        const QList<DesktopEntries::Entry>& entries);

// Keeps the installed entries (looked at every minute, read again when their folders changed) and
// the window list (asked every two
// seconds; by default over one kept X connection that fetches it only after it changed),
// so that the one-second tick pays only for the matching, and for that only when the table, the
// windows or the entries changed. Main thread.
class Reader {
 public:
  using Windows = std::function<QList<Window>()>;
  using Entries = std::function<QList<DesktopEntries::Entry>()>;
  // A process table kept elsewhere and the number that changes with it; no table: the reader
  // reads its own.
  struct Table {
    const std::vector<PInfo>* procs = nullptr;
    quint64 generation = 0;
  };
  using TableSource = std::function<Table()>;
  explicit Reader(Windows windows = {}, Entries entries = {}, TableSource table = {});
  QList<RunningApp> read(const std::vector<PInfo>& procs, const QDateTime& now);
  // The same over the process table, at most every two seconds (the answer is kept).
  QList<RunningApp> read(const QDateTime& now);

 private:
  // `now` in milliseconds since the epoch: a local time is converted once per call, not per
  // comparison (each conversion asks the time zone anew).
  QList<RunningApp> read(const std::vector<PInfo>& procs, std::optional<quint64> generation, qint64 now);

  Windows windowsSource_;
  Entries entriesSource_;
  TableSource tableSource_;
  std::unique_ptr<ProcScanner> scanner_;
  QList<Window> windows_;
  QList<DesktopEntries::Entry> entries_;
  std::optional<qint64> windowsAt_, entriesAt_, appsAt_;  // milliseconds since the epoch
  QList<RunningApp> apps_;
  // What the last match was made from.
  std::optional<quint64> matchedGeneration_;
  bool inputsChanged_ = true;
};
}  // namespace RunningApps
