#include "agents/AntigravityScanner.h"
#include "l10n/L10n.h"
#include "model/CalendarSource.h"
#include "platform/LazyLibrary.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "platform/SoundTheme.h"
#include "support/TempHome.h"
#include "sync/SyncHub.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <functional>

namespace {
// What one use of a lazily opened library gave: whether it served its purpose, and what it said
// (the error it returned, else the log it wrote).
struct Outcome {
  bool served = false;
  QString said;
};

QString logText(const QString& file) {
  QFile f(Paths::logFolder() + "/" + file);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A conversation of the agent in the middle of a turn, written just now.
void runningConversation(const QString& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  EXPECT_EQ(
      sqlite3_exec(db,
                   "create table steps(idx integer, step_type integer, status integer);"
                   "create table trajectory_metadata_blob(data blob); insert into steps values(1,15,8);",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
}

const QByteArray kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Standup\r\n"
    "DTSTART:20260310T190000Z\r\nDTEND:20260310T193000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

struct Case {
  const char* soname;
  std::function<Outcome(const TempHome&)> use;
};

const Case kCases[] = {
    {"libsecret-1.so.0",
     [](const TempHome&) {
       // No Secret Service runs on the test's bus: with the library the bus says so.
       const QString saved = SecretStore::system()->save("com.quillmaren.test", "lazy", "Test", "secret");
       SecretStore::system()->remove("com.quillmaren.test", "lazy");
       EXPECT_FALSE(saved.isEmpty());
       return Outcome{!saved.contains("no Secret Service library"), saved};
     }},
    {"libsqlite3.so.0",
     [](const TempHome& home) {
       const QString root = home.path() + "/.gemini/antigravity/conversations";
       QDir().mkpath(root);
       runningConversation(root + "/a.db");
       const QList<Job> jobs = AntigravityScanner(root).jobs(QDateTime::currentDateTimeUtc());
       return Outcome{jobs.size() == 1, logText("app.log")};
     }},
    {"libical.so.3",
     [](const TempHome&) {
       const QDateTime now(QDate(2026, 3, 10), QTime(18, 0), Qt::UTC);
       const QList<CalEvent> events =
           CalendarSource::eventsIn({{"Work", QColor("#FF9F0A"), {kCalendar}}}, 12, now);
       return Outcome{events.size() == 1, logText("calendar.log")};
     }},
    {"libqrencode.so.4",
     [](const TempHome&) {
       const std::optional<QImage> image = SyncHub::qr("https://example.com/pair#abc");
       return Outcome{image && image->width() > 100, logText("sync.log")};
     }},
};
}  // namespace

// Each library opened on first use serves its path when installed; when it is not, the path falls
// back (nothing read, nothing drawn, the keyring refusing) and says which library is missing.
TEST(LazyLibrary, EachUseWorksAndFallsBackClearlyWhenItsLibraryIsMissing) {
  L10n::testing = true;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.soname);
    {
      TempHome home;
      EXPECT_TRUE(c.use(home).served);
    }
    TempHome home;
    LazyLibrary::setMissingForTests(c.soname, true);
    const Outcome missing = c.use(home);
    LazyLibrary::setMissingForTests(c.soname, false);
    EXPECT_FALSE(missing.served);
    EXPECT_TRUE(missing.said.contains(c.soname)) << missing.said.toStdString();
  }
  // Without GIO the desktop's sound theme is looked up in its other places.
  LazyLibrary::setMissingForTests("libgio-2.0.so.0", true);
  EXPECT_EQ(SoundTheme::gsettingsText("org.gnome.desktop.sound", "theme-name"), QString());
  LazyLibrary::setMissingForTests("libgio-2.0.so.0", false);
  L10n::testing = false;
}
