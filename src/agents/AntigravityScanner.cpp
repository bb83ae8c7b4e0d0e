/*
 * Lists agent conversations as running jobs by polling a folder of SQLite databases. Each call to
 * jobs() stamps the files, drops those unchanged for too long, and reads only databases whose
 * stamp differs from the cached one. A read takes the newest step, classed by midTurn(), and a
 * title that project() cuts out of a binary blob. The scanner remembers runs between calls, which
 * gives a row its start time and a short grace after its turn ends, so the same object must be
 * polled repeatedly. SQLite is loaded at run time, and without it no database is read.
 */
#include "agents/AntigravityScanner.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Json.h"
#include "platform/LazyLibrary.h"
#include "platform/ProcessTable.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <mutex>

namespace {
// SQLite is opened when an agent database is first read: most machines never have one.
struct LibSqlite {
// Expanded twice, once to declare the members of LibSqlite and once to resolve them in sqlite(),
// so a new SQLite call needs just one more entry here.
#define QM_SQLITE_FUNCTIONS(X) \
  X(sqlite3_open_v2)           \
  X(sqlite3_close_v2)          \
  X(sqlite3_busy_timeout)      \
  X(sqlite3_db_config)         \
  X(sqlite3_prepare_v2)        \
  X(sqlite3_step)              \
  X(sqlite3_finalize)          \
  X(sqlite3_column_int)        \
  X(sqlite3_column_blob)       \
  X(sqlite3_column_bytes)      \
  X(sqlite3_exec)
  QM_SQLITE_FUNCTIONS(QM_LAZY_MEMBER)
};

// Null (said once in the log) when SQLite is missing: no database can then be read.
const LibSqlite* sqlite() {
  QString error;
  const LibSqlite* lib = LazyLibrary::load<LibSqlite>(
      "libsqlite3.so.0", &error, [](LibSqlite& t, LazyLibrary& lib) { QM_SQLITE_FUNCTIONS(QM_LAZY_RESOLVE) });
  static std::once_flag said;
  if (!lib)
    std::call_once(said, [&] {
      appLog(QStringLiteral("app.log"), QStringLiteral("Antigravity databases not read: %1").arg(error));
    });
  return lib;
}

const QString kFallbackTitle = QStringLiteral("Antigravity");

std::optional<struct stat> statOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return st;
}

// A signed 64-bit count of nanoseconds lasts until the year 2262.
qint64 nanos(const struct timespec& t) {
  return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_nsec);
}

// Finalizes and closes on every path.
struct Connection {
  const LibSqlite& sql;
  // Stays null until an open is tried. SQLite can hand back a handle even when opening fails, and
  // that one must be closed too; closing null does nothing.
  sqlite3* db = nullptr;
  ~Connection() { sql.sqlite3_close_v2(db); }
};
struct Statement {
  const LibSqlite& sql;
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sql.sqlite3_finalize(stmt); }
};

double secondsBetween(const QDateTime& from, const QDateTime& to) {
  return double(from.msecsTo(to)) / 1000.0;
}
}  // namespace

// Rounds down to milliseconds, which is enough for ages; change detection compares the full
// nanoseconds.
QDateTime AntigravityScanner::Stamp::time() const {
  return QDateTime::fromMSecsSinceEpoch(ns / 1'000'000, Qt::UTC);
}

AntigravityScanner::AntigravityScanner(QString root) : root_(std::move(root)) {}

// In write-ahead mode a commit can touch just the "-wal" file, so both files count. An empty log
// is ignored, and nothing is returned when neither the database nor a non-empty log can be found.
std::optional<AntigravityScanner::Stamp> AntigravityScanner::stamp(const QString& dbPath) {
  const std::optional<struct stat> db = statOf(dbPath);
  const std::optional<struct stat> wal = statOf(dbPath + QStringLiteral("-wal"));
  const bool walCounts = wal && wal->st_size > 0;
  if (!db && !walCounts) return std::nullopt;
  Stamp s;
  if (db) {
    s.ns = nanos(db->st_mtim);
    s.dbSize = qint64(db->st_size);
  }
  if (walCounts) {
    s.ns = std::max(s.ns, nanos(wal->st_mtim));
    s.walSize = qint64(wal->st_size);
  }
  return s;
}

// Status 3 is the one that depends on the step type: (132, 3) is mid-turn, while (15, 3) ends the
// turn. Unlisted statuses count as finished.
bool AntigravityScanner::midTurn(qint32 type, qint32 status) {
  switch (status) {
    case 1:
    case 2:
    case 8:
    case 9:
    case 11:
      return true;
    case 3:
      return type != 15 && type != 17;
    default:
      return false;
  }
}

// Searches for the URI's scheme instead of parsing the protobuf message, then relies on the length
// stored just before it to know where the URI stops.
std::optional<QString> AntigravityScanner::project(const QByteArray& blob) {
  static const QByteArray kScheme = QByteArrayLiteral("file:///");
  const qsizetype at = blob.indexOf(kScheme);
  if (at <= 0) return std::nullopt;  // none, or no room for a length in front of it
  // The protobuf length in front of the URI: a varint of one or two bytes.
  const int b1 = quint8(blob.at(at - 1));
  const int b2 = at >= 2 ? quint8(blob.at(at - 2)) : 0;
  // A varint stores its low seven bits first and sets the high bit when another byte follows.
  // Bytes 84 01 give 1 * 128 + 4 = 132; with 0A 1A the first byte has no high bit, so the length
  // is 1A, or 26.
  const qsizetype length = (at >= 2 && (b2 & 0x80)) ? qsizetype(b1) * 128 + (b2 & 0x7F) : b1;
  // mid() would silently shorten a URI running past the end, and a cut-off name would pass as the
  // real one.
  if (at + length > blob.size()) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(blob.mid(at, length));
  if (utf8.hasError()) return std::nullopt;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  QString path = url.path(QUrl::FullyDecoded);
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  // "/a/b/" has lost its trailing slash by now and gives "b"; a bare "/" gives an empty name and
  // is refused.
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<AntigravityScanner::Read> AntigravityScanner::read(const QString& dbPath) {
  // SQLite would block opening a FIFO; only regular files are databases.
  const std::optional<struct stat> st = statOf(dbPath);
  if (!st || !S_ISREG(st->st_mode)) return std::nullopt;

  const LibSqlite* sql = sqlite();
  if (!sql) return std::nullopt;
  // Declared before the statements, which live in inner scopes, so each is finalized before the
  // connection closes.
  Connection c{*sql};
  const QByteArray path = QFile::encodeName(dbPath);
  if (sql->sqlite3_open_v2(path.constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return std::nullopt;
  sql->sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
  // Closing must never checkpoint the agent's write-ahead log into its database.
  sql->sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  Read out;
  {
    Statement s{*sql};
    if (sql->sqlite3_prepare_v2(c.db, "select step_type, status from steps order by idx desc limit 1", -1,
                                &s.stmt, nullptr) != SQLITE_OK)
      return std::nullopt;
    // An empty table ends here as well, since the first step then reports no row.
    if (sql->sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
    out.active =
        midTurn(qint32(sql->sqlite3_column_int(s.stmt, 0)), qint32(sql->sqlite3_column_int(s.stmt, 1)));
  }
  // Kept when the metadata query fails or its blob holds no usable URI: that costs the title, not
  // the row.
  out.title = kFallbackTitle;
  {
    Statement s{*sql};
    if (sql->sqlite3_prepare_v2(c.db, "select data from trajectory_metadata_blob limit 1", -1, &s.stmt,
                                nullptr) == SQLITE_OK &&
        sql->sqlite3_step(s.stmt) == SQLITE_ROW) {
      const void* data = sql->sqlite3_column_blob(s.stmt, 0);
      const int size = sql->sqlite3_column_bytes(s.stmt, 0);
      // Copies the bytes, because SQLite's pointer is valid only until the statement moves on or
      // is finalized. The pointer is null for an empty blob.
      const QByteArray blob = data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
      if (std::optional<QString> name = project(blob)) out.title = *name;
    }
  }
  return out;
}

// Runs are rebuilt from scratch on each call: a conversation skipped by any check below loses its
// run, and starts a new one with a new start time if it comes back.
QList<Job> AntigravityScanner::jobs(const QDateTime& now) {
  QHash<QString, Run> nextRuns;
  QList<Job> out;
  const QDir dir(root_);
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    if (QFileInfo(name).suffix() != QLatin1String("db")) continue;
    const QString path = dir.filePath(name);
    const std::optional<Stamp> st = stamp(path);
    if (!st) continue;
    // Applies to mid-turn conversations too: one whose files have not changed for 600 seconds is
    // dropped.
    if (secondsBetween(st->time(), now) >= kFreshSeconds) continue;

    auto cached = cache_.constFind(name);
    // After a failed read the old record keeps its old stamp, so the mismatch remains and the next
    // call tries again.
    if (cached == cache_.constEnd() || !(cached->stamp == *st)) {
      // A failed read keeps what an earlier one found.
      if (std::optional<Read> r = read(path)) cache_.insert(name, Record{*st, r->active, r->title});
      // Looked up again because an insert can invalidate the iterator; it is still at the end if
      // no read has ever succeeded.
      cached = cache_.constFind(name);
    }
    if (cached == cache_.constEnd()) continue;

    const auto prev = runs_.constFind(name);
    const bool hasPrev = prev != runs_.constEnd();
    // A conversation first met after its turn ended is not listed; the grace is only for runs
    // already shown.
    if (!hasPrev && !cached->active) continue;
    if (hasPrev && !cached->active) {
      // The 45 seconds count from the last file change or the last mid-turn sighting, whichever is
      // later.
      const QDateTime later = std::max(st->time(), prev->seen);
      if (secondsBetween(later, now) >= kGraceSeconds) continue;
    }
    Run run;
    run.since = hasPrev ? prev->since : now;
    // Not advanced during the grace, or every poll would renew it and the row would never go away.
    run.seen = cached->active ? now : prev->seen;
    nextRuns.insert(name, run);

    Job job;
    job.id = name;
    job.title = cached->title;
    job.detail = L(QStringLiteral("Đang chạy · {0}"), ago(secondsBetween(run.since, now)));
    job.working = true;
    out << job;
  }
  // Replaced only after the loop, which still looks up the previous runs in it.
  runs_ = std::move(nextRuns);
  return out;
}

namespace {
bool exec(const Connection& c, const char* sql) {
  return c.sql.sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool check(bool ok, const char* what) {
  if (!ok) qWarning("Antigravity scanner self-check failed: %s", what);
  return ok;
}
}  // namespace

bool AntigravityScanner::selfTest() {
  const QByteArray oneByte = QByteArray("\x0A\x1A", 2) + "file:///Users/x/Quillmaren" + "z";
  // The URI is 8 + 121 + 3 = 132 bytes long, too long for a one-byte varint; the trailing "z" must
  // stay out of the name.
  const QByteArray twoBytes = QByteArray("\x0A\x84\x01", 3) + "file:///" + QByteArray(121, 'a') + "/TN" + "z";
  if (!check(project(oneByte) == QStringLiteral("Quillmaren"), "one-byte length")) return false;
  if (!check(project(twoBytes) == QStringLiteral("TN"), "two-byte length")) return false;
  if (!check(!project("file:///Users/x/Quillmaren"), "URI at the first byte")) return false;
  if (!check(midTurn(0, 8) && midTurn(0, 2) && midTurn(132, 3), "mid-turn statuses")) return false;
  if (!check(!midTurn(15, 3) && !midTurn(0, 6) && !midTurn(0, 7), "finished statuses")) return false;

  QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + newUuidText() + QStringLiteral("-XXXXXX"));
  if (!check(folder.isValid(), "temporary folder")) return false;
  const LibSqlite* sql = sqlite();
  if (!check(sql, "SQLite")) return false;
  // Declared after the folder, so it closes before the folder is removed. It stays open
  // throughout, so the scanner reads beside a live writer.
  Connection writer{*sql};
  const QByteArray dbPath = QFile::encodeName(folder.filePath(QStringLiteral("a.db")));
  if (!check(sql->sqlite3_open_v2(dbPath.constData(), &writer.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr) == SQLITE_OK,
             "fixture database"))
    return false;
  if (!check(
          exec(writer,
               "pragma journal_mode=wal; create table steps(idx integer, step_type integer, status integer); "
               "create table trajectory_metadata_blob(data blob); insert into steps values(1,15,8);"),
          "fixture tables"))
    return false;

  const QDateTime now = QDateTime::currentDateTimeUtc();
  AntigravityScanner first(folder.path());
  const QList<Job> running = first.jobs(now);
  if (!check(running.size() == 1 && running.first().working && running.first().title == kFallbackTitle,
             "one running job"))
    return false;
  if (!check(AntigravityScanner(folder.path()).jobs(now.addSecs(660)).isEmpty(), "old database not listed"))
    return false;
  if (!check(exec(writer, "insert into steps values(2,15,3);"), "second step")) return false;
  // A new scanner has no earlier run, so the finished turn stays hidden; the first scanner, given
  // the same time, still lists it.
  if (!check(AntigravityScanner(folder.path()).jobs(now.addSecs(1)).isEmpty(), "never seen mid-turn"))
    return false;
  if (!check(first.jobs(now.addSecs(1)).size() == 1, "grace after the turn")) return false;
  // The last mid-turn sighting was at the starting time, so 60 seconds exceeds the grace of 45.
  if (!check(first.jobs(now.addSecs(60)).isEmpty(), "grace ran out")) return false;
  return true;
}
