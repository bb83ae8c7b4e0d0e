/*
 * Describes a GitHub Actions runner's worker process as a job, from its process tree and its log.
 * The repository comes from working directories at or below the worker, the job name from the end
 * of the log, and each has a fixed fallback text, so a job is always produced. The log is located
 * from the worker's executable path, and its outcome is parsed separately from text the caller
 * supplies. Nothing is kept between calls.
 */
#include "watchers/GHSelfHosted.h"

#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace GHSelfHosted {

namespace {
constexpr quint64 kLogTail = 2'000'000;

// Walks the worker and its descendants until a working directory contains "/_work/", and takes the
// folder after it: "/srv/r/_work/app/app" gives "app". A directory with nothing after the marker
// gives an empty name, not the fallback.
QString repositoryOf(qint32 worker, const Kids& kids, const PathOf& cwd) {
  static const QString work = QStringLiteral("/_work/");
  QList<qint32> stack{worker};
  QSet<qint32> seen;  // a corrupt table with a cycle is walked once
  while (!stack.isEmpty()) {
    const qint32 pid = stack.takeLast();
    if (seen.contains(pid)) continue;
    seen.insert(pid);
    const std::optional<QString> dir = cwd ? cwd(pid) : std::nullopt;
    if (dir) {
      const qsizetype at = dir->indexOf(work);
      if (at >= 0) return dir->mid(at + work.size()).split(u'/', Qt::SkipEmptyParts).value(0);
    }
    const auto children = kids.constFind(pid);
    if (children == kids.cend()) continue;
    for (const PInfo& child : *children) stack << child.pid;
  }
  return QStringLiteral("GitHub runner");
}

// The last marker in the tail wins. If the closing quote is absent, everything after the marker
// becomes the name.
QString jobNameOf(const std::optional<QString>& log) {
  if (!log) return QStringLiteral("job");
  const QString text = readTail(*log, kLogTail);
  static const QString marker = QStringLiteral("\"jobDisplayName\": \"");
  const qsizetype at = text.lastIndexOf(marker);
  if (at < 0) return QStringLiteral("job");
  const qsizetype from = at + marker.size();
  const qsizetype quote = text.indexOf(u'"', from);
  return quote < 0 ? text.mid(from) : text.mid(from, quote - from);
}
}  // namespace

Job job(qint32 worker, const Kids& kids, const std::optional<QString>& log, const PathOf& cwd) {
  Job j;
  j.id = QStringLiteral("ghw:") + QString::number(worker);
  j.title = repositoryOf(worker, kids, cwd);
  j.detail = jobNameOf(log);
  j.working = true;
  j.symbol = QStringLiteral("server.rack");
  j.tool = QStringLiteral("GitHub Actions");
  return j;
}

std::optional<QString> logURL(qint32 pid, const PathOf& exe) {
  const std::optional<QString> path = exe ? exe(pid) : std::nullopt;
  if (!path || path->isEmpty()) return std::nullopt;
  return newestLog(*path);
}

// Goes up two levels from the executable: "/opt/r/bin/Runner.Worker" leads to "/opt/r/_diag".
std::optional<QString> newestLog(const QString& executable) {
  const QString root = QFileInfo(QFileInfo(executable).path()).path();
  const QDir diag(root + QStringLiteral("/_diag"));
  const QFileInfoList entries = diag.entryInfoList(
      {QStringLiteral("Worker_*")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  std::optional<QString> best;
  QDateTime bestAt;
  for (const QFileInfo& e : entries) {
    // QDir name filters ignore case by default; this keeps only the exact spelling.
    if (!e.fileName().startsWith(QLatin1String("Worker_"))) continue;
    QDateTime at = e.lastModified();
    // An unreadable time counts as year 1, so such an entry loses to any normally dated one. On
    // equal times the first by name stays.
    if (!at.isValid()) at = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    if (!best || at > bestAt) {
      best = e.filePath();
      bestAt = at;
    }
  }
  return best;
}

// Reads the run of letters after the last marker, so "finish: Succeeded." gives "Succeeded". A
// marker with no letter after it gives an empty string, while a missing marker gives nothing.
std::optional<QString> result(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  static const QString marker = QStringLiteral("Job result after all job steps finish: ");
  const qsizetype at = text->lastIndexOf(marker);
  if (at < 0) return std::nullopt;
  qsizetype end = at + marker.size();
  while (end < text->size() && text->at(end).isLetter()) ++end;
  return text->mid(at + marker.size(), end - at - marker.size());
}

}  // namespace GHSelfHosted
