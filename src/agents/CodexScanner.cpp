/*
 * Turns a tree of growing JSON Lines logs into job rows and open questions. Each jobs() call
 * refreshes the list of logs, has update() read what was added to recently changed ones, then
 * builds rows from the cached entries. questions() reads that same cache without touching a file,
 * so it knows only what the last jobs() call left there. Between calls the scanner keeps an entry
 * per path, with its read offset, and the list of logs with an index by path, which the const
 * refresh functions change through mutable members.
 */
#include "agents/CodexScanner.h"

#include "platform/Files.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/ProcessTable.h"
#include "platform/TreeChanges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
// Asks between two walks of the whole tree, should a change have gone unseen.
constexpr int kWalkEvery = 60;
const QString kEvent = QStringLiteral(R"("type":"event_msg")");
const QString kStarted = QStringLiteral(R"("payload":{"type":"task_started")");
const QString kComplete = QStringLiteral(R"("payload":{"type":"task_complete")");
const QString kAborted = QStringLiteral(R"("payload":{"type":"turn_aborted")");
const QString kTimestamp = QStringLiteral(R"("timestamp":")");
const QByteArray kCwd = R"("cwd":")";
const QByteArray kParent = R"("parent_thread_id")";
const QByteArray kSessionId = R"("session_id":")";

// The text after `marker` up to the next double quote; nothing without a closing quote.
std::optional<QByteArray> quoted(const QByteArray& text, const QByteArray& marker) {
  const qsizetype at = text.indexOf(marker);
  if (at < 0) return std::nullopt;
  const qsizetype from = at + marker.size();
  const qsizetype end = text.indexOf('"', from);
  if (end < 0) return std::nullopt;
  return text.mid(from, end - from);
}

// Takes ASCII digits alone, so a sign or a space fails. Nothing guards against overflow: callers
// pass at most four characters. After a failure `value` may hold part of the number.
bool digits(QStringView s, int& value) {
  value = 0;
  if (s.isEmpty()) return false;
  for (QChar c : s) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    value = value * 10 + (c.unicode() - '0');
  }
  return true;
}
}  // namespace

std::optional<QDateTime> CodexStatus::iso(const QString& text) {
  // yyyy-MM-ddTHH:mm:ss.f+ then Z or ±HH:MM (or ±HHMM).
  const QStringView s(text);
  // 22 is the shortest form that reads: 19 characters up to the seconds, the dot, one digit and Z.
  // The size is tested first because the indexing after it needs those positions to exist.
  if (s.size() < 22 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
      s[19] != '.')
    return std::nullopt;
  int year, month, day, hour, minute, second;
  if (!digits(s.mid(0, 4), year) || !digits(s.mid(5, 2), month) || !digits(s.mid(8, 2), day) ||
      !digits(s.mid(11, 2), hour) || !digits(s.mid(14, 2), minute) || !digits(s.mid(17, 2), second))
    return std::nullopt;
  qsizetype i = 20;
  int ms = 0, places = 0;
  while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
    // Digits past the third are dropped, not rounded: .7969 gives 796. The loop further down pads
    // short fractions, so .5 becomes 500.
    if (places < 3) ms = ms * 10 + (s[i].unicode() - '0');
    ++places;
    ++i;
  }
  if (places == 0) return std::nullopt;
  for (int p = places; p < 3; ++p) ms *= 10;
  const QStringView zone = s.mid(i);
  int offset = 0;
  if (zone == QLatin1String("Z")) {
    offset = 0;
  } else if (!zone.isEmpty() && (zone[0] == '+' || zone[0] == '-')) {
    int zh = 0, zm = 0;
    const bool colon = zone.size() == 6 && zone[3] == ':';
    if (colon ? !(digits(zone.mid(1, 2), zh) && digits(zone.mid(4, 2), zm))
              : !(zone.size() == 5 && digits(zone.mid(1, 2), zh) && digits(zone.mid(3, 2), zm)))
      return std::nullopt;
    if (zh > 23 || zm > 59) return std::nullopt;
    offset = (zh * 3600 + zm * 60) * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, ms);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // The offset is taken away to reach UTC: 10:20 at +07:00 has the offset 25200 and becomes 03:20.
  return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

std::optional<CodexStatus> CodexStatus::parse(const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
    const QString& line = *it;
    if (!line.contains(kEvent)) continue;
    const bool started = line.contains(kStarted);
    if (!started && !line.contains(kComplete) && !line.contains(kAborted)) continue;
    const qsizetype at = line.indexOf(kTimestamp);
    if (at < 0) return std::nullopt;
    const std::optional<QDateTime> when = iso(line.mid(at + kTimestamp.size(), 24));
    if (!when) return std::nullopt;
    return CodexStatus{started, *when};
  }
  return std::nullopt;
}

CodexScanner::CodexScanner(QString root) : root_(std::move(root)) {}
CodexScanner::~CodexScanner() = default;

// Works on a copy of the cached entry and stores it with the date and size the caller saw, not
// those of the opened file. Text added in between makes the next listing differ, and the offset
// lets that update go on where this one stopped.
void CodexScanner::update(const QString& path, const QDateTime& mtime, qint64 size, const QDateTime& now) {
  const RegularFile file(path);
  if (!file.ok()) return;  // tried again next tick

  auto found = cache_.constFind(path);
  Entry entry;
  if (found != cache_.constEnd()) {
    entry = *found;
  } else {
    const QByteArray header = file.read(0, kHeaderBytes);
    const std::optional<QByteArray> cwd = quoted(header, kCwd);
    const QString folder = cwd ? QString::fromUtf8(*cwd) : QString();
    const std::optional<QString> last = cwd ? Proc::lastComponent(folder) : std::nullopt;
    entry.title = cwd ? last.value_or(folder) : QStringLiteral("Codex");
    entry.child = header.contains(kParent);
    entry.thread = QString::fromUtf8(quoted(header, kSessionId).value_or(QByteArray()));
  }

  const quint64 length = file.size();
  if (entry.child) {
    entry.mtime = mtime;
    entry.size = size;
    cache_.insert(path, entry);
    return;
  }

  // A file shorter than what was read was replaced or truncated: start over.
  quint64 pos = entry.offset > length ? 0 : entry.offset;
  bool skipPartial = false;
  // `pos` is at most `length` here, so the unsigned difference cannot wrap. With a limit of 64
  // MiB, a 100 MiB log seen for the first time is read from 36 MiB on.
  if (length - pos > quint64(readLimit_)) {
    pos = length - quint64(readLimit_);
    skipPartial = true;  // the window starts inside a line
  }
  auto consume = [&](const QByteArray& bytes) {
    const QString chunk = QString::fromUtf8(bytes);
    // A chunk without a task event keeps the earlier status, and the question open so far is
    // handed on, so state carries across blocks and updates.
    if (std::optional<CodexStatus> status = CodexStatus::parse(chunk)) entry.status = status;
    entry.question = CodexQuestion::parse(chunk, entry.thread, entry.question, now);
  };
  QByteArray carry;  // the unfinished line so far
  while (pos < length) {
    const QByteArray block = file.read(pos, std::min(quint64(kBlockBytes), length - pos));
    if (block.isEmpty()) break;
    pos += quint64(block.size());
    carry += block;
    const qsizetype lastBreak = carry.lastIndexOf('\n');
    if (lastBreak < 0) continue;
    QByteArray lines = carry.left(lastBreak + 1);
    // `carry` keeps what follows the last line break. From offset 100, a block of abc, a line
    // break and de gives pos 106, carry de and a new offset of 104, where de starts.
    carry.remove(0, lastBreak + 1);
    if (skipPartial) {
      lines.remove(0, lines.indexOf('\n') + 1);
      skipPartial = false;
    }
    consume(lines);
    // Counted in the file's own bytes, so replaced bad sequences cannot shift the offset.
    entry.offset = pos - quint64(carry.size());
  }
  // An unfinished last line counts now and is read again once complete.
  if (!carry.isEmpty() && !skipPartial) consume(carry);
  entry.mtime = mtime;
  entry.size = size;
  cache_.insert(path, entry);
}

QList<Job> CodexScanner::jobs(const QDateTime& now) {
  QList<Job> rows;
  forEachLog([&](const Log& log) {
    const QString& path = log.path;
    const QDateTime& mtime = log.mtime;
    const double age = double(mtime.msecsTo(now)) / 1000.0;
    // Wider than the show window, so that questions in logs without a row are still kept current.
    if (age < kReadWindow) {
      auto found = cache_.constFind(path);
      if (found == cache_.constEnd() || found->mtime != mtime || found->size != log.size)
        update(path, mtime, log.size, now);
    }
    if (age >= kShowWindow) return;
    // Looked up afresh, since update() may have inserted into the hash, or left no entry when the
    // file did not open.
    auto found = cache_.constFind(path);
    if (found == cache_.constEnd() || found->child || !found->status) return;
    // Counted from the event, not the file's date: a log touched 100 s ago whose task ended 700 s
    // ago gives no row.
    const double since = double(found->status->at.msecsTo(now)) / 1000.0;
    Job job;
    job.id = log.name;
    job.title = found->title;
    if (found->status->working) {
      job.working = true;
      job.detail = L(QStringLiteral("Đang chạy · {0}"), ago(since));
    } else if (since < kDoneWindow) {
      job.detail = L(QStringLiteral("Xong · {0} trước"), ago(since));
    } else {
      return;
    }
    rows << job;
  });
  return rows;
}

void CodexScanner::forEachLog(const std::function<void(const Log&)>& visit) const {
  refreshLogs();
  // `visit` must not refresh the list: walk() would clear it during this loop.
  for (const Log& log : std::as_const(logs_)) visit(log);
}

void CodexScanner::refreshLogs() const {
  if (!changes_ || changes_->root() != root_) changes_ = std::make_unique<TreeChanges>(root_);
  const TreeChanges::Changes changes = changes_->changed();
  // The counter comes last, so it rises only when nothing else asks for a walk. walk() sets it to
  // 0, so 59 quiet refreshes pass and the 60th walks.
  if (changes.everything || !changes_->watching() || ++sinceWalk_ >= kWalkEvery) return walk();
  for (const QString& path : changes.files) {
    const auto at = logAt_.constFind(path);
    if (at == logAt_.cend()) {
      // A log that was skipped for a date that did not read may read now: walk to keep the order.
      if (path.endsWith(QLatin1String(".jsonl"))) return walk();
      continue;
    }
    const QFileInfo info(path);
    const QDateTime mtime = info.lastModified();
    // A log that went away needs a walk, because taking it out here would shift the positions kept
    // in logAt_.
    if (!info.isFile() || !mtime.isValid()) return walk();
    Log& log = logs_[*at];
    log.mtime = mtime;
    log.size = info.size();
  }
}

void CodexScanner::walk() const {
  ++walks_;
  sinceWalk_ = 0;
  // Cleared together, as logAt_ holds positions in logs_, and before the early return, so a
  // missing root leaves no stale logs.
  logs_.clear();
  logAt_.clear();
  // Mostly asked of a folder that is not there: the watches already looked.
  if (changes_ && !changes_->rootFound()) return;
  QDirIterator it(root_, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.suffix() != QLatin1String("jsonl")) continue;
    const QDateTime mtime = info.lastModified();
    if (!mtime.isValid()) continue;
    // Inserted before the append, so the size is the position the log is about to take.
    logAt_.insert(info.filePath(), logs_.size());
    logs_.append(Log{info.filePath(), info.fileName(), mtime, info.size()});
  }
}

QList<QPair<CodexQuestion, QString>> CodexScanner::questions(const QDateTime& now) const {
  QList<QPair<CodexQuestion, QString>> out;
  for (const Entry& entry : cache_) {
    if (!entry.question) continue;
    // Measured from the question's own time, not the log's date.
    if (double(entry.question->at.msecsTo(now)) / 1000.0 < kReadWindow)
      out.append({*entry.question, entry.title});
  }
  return out;
}
