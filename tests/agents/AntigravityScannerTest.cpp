/*
 * Runs AntigravityScanner against real SQLite files in a temporary home and checks the jobs it
 * reports. Conversation plays the agent: it holds a database open and adds steps while a scanner
 * reads the same file. A scanner remembers earlier scans, so tests about elapsed time or fallback
 * keep one instance and pass in later times instead of waiting. Fresh instances show what happens
 * without that memory.
 */
#include "agents/AntigravityScanner.h"
#include "l10n/L10n.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {
// A conversation database as the agent writes it, kept open like the agent keeps it.
class Conversation {
 public:
  // The journal mode is set before the tables are created, so their pages already go through the
  // WAL. Passing false leaves SQLite's default rollback journal, which the lock test needs.
  Conversation(const QString& path, bool wal = true) {
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db_), SQLITE_OK);
    if (wal) exec("pragma journal_mode=wal;");
    exec(
        "create table steps(idx integer, step_type integer, status integer);"
        "create table trajectory_metadata_blob(data blob);");
  }
  // Closing the last connection moves the WAL into the main file and removes it, so the object has
  // to stay alive while a test looks at the -wal file.
  ~Conversation() { sqlite3_close(db_); }
  void exec(const char* sql) {
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  void step(int idx, int type, int status) {
    exec(QStringLiteral("insert into steps values(%1,%2,%3);")
             .arg(idx)
             .arg(type)
             .arg(status)
             .toUtf8()
             .constData());
  }
  void metadata(const QByteArray& blob) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "insert into trajectory_metadata_blob values(?)", -1, &s, nullptr);
    // Bound as a blob because the bytes need not be valid text; SQLITE_TRANSIENT makes SQLite take
    // its own copy.
    sqlite3_bind_blob(s, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  }

 private:
  sqlite3* db_ = nullptr;
};

QByteArray uriBlob(const QByteArray& uri) {
  return QByteArray("\x0A", 1) + char(uri.size()) + uri + "z";
}

// Returns an empty array when the file cannot be read, which no real SHA-256 hash equals.
QByteArray digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Creates the conversations folder before each test, since SQLite does not create parent folders.
// The L10n switch is global, so TearDown turns it off again.
class AntigravityDbs : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::testing = true;
    QDir().mkpath(root());
  }
  void TearDown() override { L10n::testing = false; }
  QString root() const { return home.path() + "/.gemini/antigravity/conversations"; }
  QString db(const QString& name) const { return root() + "/" + name; }
  TempHome home;
};
}  // namespace

TEST(AntigravityScanner, SelfTestPasses) {
  EXPECT_TRUE(AntigravityScanner::selfTest());
}

TEST(AntigravityScanner, ProjectNameNeedsAWholeValidFileUri) {
  const struct {
    QByteArray blob;
    std::optional<QString> name;
  } cases[] = {
      {uriBlob("file:///home/u/My%20Proj"), QStringLiteral("My Proj")},
      {uriBlob("file:///home/u/proj/"), QStringLiteral("proj")},
      {uriBlob("file:///home/u/d\xC3\xA9j\xC3\xA0"), QStringLiteral("déjà")},
      {uriBlob("file:///home/u/\xFF\xFE"), std::nullopt},                 // not UTF-8
      {QByteArray("\x0A\x40", 2) + "file:///home/u/proj", std::nullopt},  // length runs past the end
      {uriBlob("file:///"), std::nullopt},
      {QByteArray(), std::nullopt},
      {QByteArray("\x0A\x10no uri in here at all"), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AntigravityScanner::project(c.blob), c.name) << c.blob.toHex().constData();

  // Type and status count together: status 3 is mid-turn for type 16 but not for type 17.
  const struct {
    qint32 type, status;
    bool mid;
  } turns[] = {{0, 1, true},  {15, 9, true}, {17, 11, true}, {17, 3, false},
               {16, 3, true}, {0, 0, false}, {0, 4, false}};
  for (const auto& t : turns)
    EXPECT_EQ(AntigravityScanner::midTurn(t.type, t.status), t.mid) << t.type << "/" << t.status;
}

TEST_F(AntigravityDbs, RunningConversationsKeepTheirStartAndTakeTheirProjectName) {
  Conversation a(db("a.db"));
  a.metadata(uriBlob("file:///home/u/Quillmaren"));
  a.step(1, 15, 8);
  Conversation hidden(db(".b.db"));
  hidden.step(1, 132, 3);
  home.write(".gemini/antigravity/conversations/notes.txt", "x");

  const QDateTime now = QDateTime::currentDateTimeUtc();
  AntigravityScanner scanner(root());
  QList<Job> jobs = scanner.jobs(now);
  // The hidden database counts, while notes.txt and the -wal file beside each open database do
  // not.
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_EQ(jobs[0].id, QStringLiteral(".b.db"));
  EXPECT_EQ(jobs[0].title, QStringLiteral("Antigravity"));  // no metadata row
  EXPECT_EQ(jobs[1].id, QStringLiteral("a.db"));
  EXPECT_EQ(jobs[1].title, QStringLiteral("Quillmaren"));
  EXPECT_TRUE(jobs[1].working);
  EXPECT_EQ(jobs[1].detail, QStringLiteral("Đang chạy · 0 giây"));

  // The same scanner is asked again, so the start from the first scan still holds: 130 seconds are
  // shown as 2 whole minutes.
  jobs = scanner.jobs(now.addSecs(130));
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_EQ(jobs[1].detail, QStringLiteral("Đang chạy · 2 phút"));  // measured from the first sighting
}

TEST_F(AntigravityDbs, ReadingNeverWritesTheAgentsFiles) {
  Conversation a(db("a.db"));
  a.step(1, 0, 2);
  a.step(2, 0, 1);
  const QByteArray before = digest(db("a.db")) + digest(db("a.db-wal"));
  // Guards the comparison: without a WAL file both digests would be empty there and agree for no
  // reason.
  ASSERT_FALSE(digest(db("a.db-wal")).isEmpty());
  // Finding the job proves that the database was really read, so the unchanged digests mean
  // something. The -shm file is left out because WAL readers may update it.
  EXPECT_EQ(AntigravityScanner(root()).jobs(QDateTime::currentDateTimeUtc()).size(), 1);
  EXPECT_EQ(digest(db("a.db")) + digest(db("a.db-wal")), before);
}

TEST_F(AntigravityDbs, BrokenOrLockedDatabasesAreSkippedAndAnEarlierReadStays) {
  home.write(".gemini/antigravity/conversations/corrupt.db", QByteArray(4096, 'x'));
  { Conversation empty(db("empty.db")); }
  // SQLite takes a zero-byte file for a valid empty database, so this one opens but has no steps
  // table.
  home.write(".gemini/antigravity/conversations/nosteps.db", "");
  // Opening a pipe for reading waits for a writer, so a scanner that tried it would hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(db("pipe.db")).constData(), 0600), 0);
  QDir().mkpath(db("folder.db"));

  Conversation locked(db("locked.db"), false);  // rollback journal: a writer's lock keeps readers out
  locked.step(1, 0, 2);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  AntigravityScanner scanner(root());
  // Only locked.db counts; the five entries made before it are passed over. This scan also stores
  // the record used below.
  ASSERT_EQ(scanner.jobs(now).size(), 1);

  locked.exec("begin exclusive;");
  locked.step(2, 15, 3);
  // Changed while locked: the read fails, so the earlier record is used and the turn still runs.
  struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
  // The uncommitted row may still be only in the writer's memory, so the modification time is
  // moved 5 seconds ahead by hand to make the file look changed. The access time is left alone.
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(db("locked.db")).constData(), times, 0), 0);
  EXPECT_EQ(scanner.jobs(now.addSecs(1)).size(), 1);
  EXPECT_TRUE(AntigravityScanner(root()).jobs(now.addSecs(1)).isEmpty());  // nothing to fall back on
  locked.exec("commit;");

  EXPECT_TRUE(AntigravityScanner(home.path() + "/missing").jobs(now).isEmpty());
}

TEST_F(AntigravityDbs, AFinishedTurnLingersFortyFiveSecondsThenLeaves) {
  Conversation a(db("a.db"));
  a.step(1, 0, 1);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  AntigravityScanner scanner(root());
  ASSERT_EQ(scanner.jobs(now).size(), 1);
  a.step(2, 15, 3);
  // The finish is first seen at 44 seconds, yet the job is gone at 46, so the 45 seconds do not
  // start at the scan that notices it.
  EXPECT_EQ(scanner.jobs(now.addSecs(44)).size(), 1);
  EXPECT_TRUE(scanner.jobs(now.addSecs(46)).isEmpty());
  // Once out of the listing its run is gone: mid-turn again, it starts afresh.
  a.step(3, 0, 1);
  // Needs the empty scan just before it; had the old start been kept, the detail would show 47
  // seconds instead of 0.
  const QList<Job> again = scanner.jobs(now.addSecs(47));
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0].detail, QStringLiteral("Đang chạy · 0 giây"));
}
