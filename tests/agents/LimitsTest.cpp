/*
 * Checks how usage limits are read from several sources and turned into windows, each with a
 * label, a used percentage and a reset time. Codex limits come from events in session logs, Claude
 * limits from the text of a usage report or from a status file. The parsers and readers take the
 * current time as an argument, so the tests pass fixed moments and do not depend on the clock.
 * Tests that need files build them in a temp home, and the last one checks how the claude tool is
 * found.
 */
#include "agents/ClaudeLimits.h"
#include "agents/CodexScanner.h"
#include "agents/Limits.h"
#include "support/EnvVar.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The strings should end in Z: without a zone, Qt reads the time as local and the result would
// depend on the machine.
QDateTime utc(const char* iso) {
  return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// 2026-11-11 06:53:20 UTC, a Wednesday.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1794380000, Qt::UTC);

// A window in which only the reset time varies; label and use are fixed, as resetText is what most
// callers test.
LimitWindow window(const QDateTime& resets) {
  return LimitWindow{QStringLiteral("5h"), 10, resets};
}
}  // namespace

TEST(WindowLabel, WholeHoursBelowADayThenWholeDays) {
  // Both units round down: 1439 minutes are 23 whole hours, and one more minute makes "1d". 2879
  // minutes are one short of two days and stay "1d", while 59 minutes give "0h".
  const QList<QPair<qint64, QString>> cases = {{300, "5h"}, {10080, "7d"}, {1440, "1d"},  {1439, "23h"},
                                               {59, "0h"},  {2879, "1d"},  {43200, "30d"}};
  for (const auto& [minutes, label] : cases) EXPECT_EQ(windowLabel(minutes), label) << minutes;
}

TEST(ResetText, FieldsFollowTheDistanceToTheReset) {
  // The table below is worked out from this moment, so a changed kNow stops the test here rather
  // than in puzzling rows.
  ASSERT_EQ(kNow, utc("2026-11-11T06:53:20Z"));
  const QTimeZone utcZone("UTC");
  struct Case {
    QDateTime resets;
    QString text;
  };
  // The border between weekday and date is 518400 seconds, which is 6 × 86400. At exactly that
  // distance the text is a date, because from there on a weekday could soon be mistaken for the
  // current one.
  const QList<Case> cases = {
      {utc("2026-11-11T07:21:06Z"), "07:21"},      // later today: time only
      {utc("2026-11-11T07:21:59Z"), "07:21"},      // seconds dropped, not rounded
      {utc("2026-11-14T12:19:38Z"), "Sat 12:19"},  // within six days: weekday and time
      {kNow.addSecs(20 * 86400), "1 Dec"},         // further: day and month
      {kNow.addSecs(518400), "17 Nov"},            // exactly six days ahead
      {kNow.addSecs(518399), "Tue 06:53"},         // one second less
      {utc("2026-11-09T10:00:00Z"), "Mon 10:00"},  // past, an earlier day
      {utc("2026-11-11T01:00:00Z"), "01:00"},      // past, earlier today
  };
  // Locale and zone are passed in, so the machine's own settings do not change the expected texts.
  for (const Case& c : cases)
    EXPECT_EQ(window(c.resets).resetText(kNow, QStringLiteral("en_GB"), utcZone), c.text)
        << c.resets.toString().toStdString();
}

TEST(ResetText, SameDayIsJudgedInTheCalendarsZone) {
  // 23:30 in Saigon; the reset an hour later is tomorrow there but today in UTC.
  const QDateTime now = utc("2026-11-11T16:30:00Z");
  // 17:30 UTC is 00:30 on Thursday the 12th at UTC+7, so the weekday is shown there. In UTC both
  // times fall on the 11th and the time alone is enough.
  const LimitWindow w = window(utc("2026-11-11T17:30:00Z"));
  EXPECT_EQ(w.resetText(now, QStringLiteral("en_GB"), QTimeZone("Asia/Saigon")), "Thu 00:30");
  EXPECT_EQ(w.resetText(now, QStringLiteral("en_GB"), QTimeZone("UTC")), "17:30");
}

TEST(LimitWindowValue, EqualityComparesUseButIdentityIsTheLabel) {
  // The two differ in use, 10 against 11, yet share an id: a list keyed by id sees the same window
  // with a new value.
  const LimitWindow a = window(kNow), b{QStringLiteral("5h"), 11, kNow};
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id(), b.id());
  // NaN never equals itself, so a window holding it differs even from itself, and a comparison
  // with its former value reports a change each time.
  const LimitWindow nan{QStringLiteral("5h"), std::nan(""), kNow};
  EXPECT_NE(nan, nan);
}

// ---- Codex ----------------------------------------------------------------------------------

TEST(CodexRateLimits, NewestParsableEventGivesBothWindowsInOrder) {
  const QString log = QString::fromUtf8(fixture("agents/limits/codex-rate-limits.jsonl"));
  // The last rate-limit line is cut short: the one before it counts.
  const auto limits = CodexStatus::limits(log, kNow);
  ASSERT_TRUE(limits);
  // The time is the event's own timestamp, not the moment of reading passed in as kNow.
  EXPECT_EQ(limits->at, utc("2026-11-11T06:41:00Z"));
  ASSERT_EQ(limits->windows.size(), 2);
  EXPECT_EQ(limits->windows[0], (LimitWindow{"5h", 2, QDateTime::fromSecsSinceEpoch(4000000000, Qt::UTC)}));
  // Its reset has passed, so nothing of it counts as used.
  EXPECT_EQ(limits->windows[1], (LimitWindow{"7d", 0, QDateTime::fromSecsSinceEpoch(1, Qt::UTC)}));
}

TEST(CodexRateLimits, BadWindowsAreLeftOutAndOddLinesGiveNothing) {
  const QByteArray wrongTypes =
      R"({"timestamp":"2026-11-11T06:41:00.000Z","payload":{"rate_limits":{"primary":{"used_percent":"2","window_minutes":300,"resets_at":4000000000},"secondary":{"used_percent":5,"window_minutes":10080,"resets_at":4000000000}}}})";
  // The primary window has its percentage as a string and is dropped, while the valid secondary
  // one stays. It moves up to index 0, so a window is recognised by its label, not by its
  // position.
  auto limits = CodexStatus::limits(QString::fromUtf8(wrongTypes), kNow);
  ASSERT_TRUE(limits);
  ASSERT_EQ(limits->windows.size(), 1);
  EXPECT_EQ(limits->windows[0].label, "7d");

  // No time that reads: the event is dated long ago.
  limits = CodexStatus::limits(R"({"payload":{"rate_limits":{}}})", kNow);
  ASSERT_TRUE(limits);
  EXPECT_TRUE(limits->windows.isEmpty());
  // Such an early date lets every event with a real time win over this one;
  // NewestEventOfTheLastSevenDaysWins relies on that for its undated log.
  EXPECT_LT(limits->at, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC));

  // The text "rate_limits" somewhere in a line is not enough: it must be an object inside a
  // payload that is itself an object.
  for (const char* text : {"", "garbage \"rate_limits\":{", R"({"payload":"x","rate_limits":{}})",
                           R"({"payload":{"rate_limits":[]},"x":{"rate_limits":{}}})"})
    EXPECT_FALSE(CodexStatus::limits(QString::fromUtf8(text), kNow)) << text;
}

class CodexLimitLogs : public ::testing::Test {
 protected:
  QString root() const { return home.path() + "/.codex/sessions"; }
  // Writes a log with a single event. The stamp is the time inside the event and ageSeconds sets
  // the file's modification time before kNow, so the two can disagree. An empty stamp leaves the
  // field out.
  void log(const QString& name, const QString& stamp, double usedPercent, double ageSeconds) {
    const QString path = root() + "/2026/11/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString stampField = stamp.isEmpty() ? QString() : "\"timestamp\":\"" + stamp + "\",";
    f.write(("{" + stampField +
             R"("payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":)" +
             QString::number(usedPercent) + R"(,"window_minutes":300,"resets_at":4000000000}}}})" + "\n")
                .toUtf8());
    // Flushed before the time is set: data still in the buffer would be written on closing and
    // give the file a fresh modification time.
    f.flush();
    f.setFileTime(kNow.addSecs(qint64(-ageSeconds)), QFileDevice::FileModificationTime);
  }
  TempHome home;
};

TEST_F(CodexLimitLogs, NewestEventOfTheLastSevenDaysWins) {
  CodexScanner scanner(root());
  EXPECT_FALSE(scanner.limits(kNow));  // no folder yet

  log("a.jsonl", "2026-11-11T06:00:00.000Z", 10, 3000);
  log("b.jsonl", "2026-11-11T06:30:00.000Z", 20, 1000);
  log("undated.jsonl", "", 30, 10);                          // the newest file, but its event has no time
  log("old.jsonl", "2026-11-11T06:50:00.000Z", 40, 604800);  // changed seven days ago
  log("c.txt", "2026-11-11T06:52:00.000Z", 50, 5);

  // Of the five files, b.jsonl wins with 06:30 over 06:00. The undated event counts as very old,
  // although its file is the newest. old.jsonl has a later stamp, 06:50, but its file is exactly
  // 604800 seconds old, which is already outside the seven days. c.txt has the wrong extension.
  const auto limits = scanner.limits(kNow);
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->kind, WatchItem::Kind::codex);
  EXPECT_EQ(limits->name, "Codex");
  EXPECT_EQ(limits->bundleID, "com.openai.codex");
  EXPECT_EQ(limits->updated, utc("2026-11-11T06:30:00Z"));
  ASSERT_EQ(limits->windows.size(), 1);
  EXPECT_EQ(limits->windows[0].used, 20);
  EXPECT_TRUE(scanner.cache().isEmpty());  // the job cache is left alone
}

// ---- Claude ---------------------------------------------------------------------------------

TEST(ClaudeUsageReport, SessionAndAllModelsWeekLinesOnly) {
  const QString report = QString::fromUtf8(fixture("agents/limits/claude-usage.txt"));
  // The session line becomes the "5h" window and the week for all models becomes "7d"; other lines
  // of the report add nothing.
  const auto windows = ClaudeUsage::parse(report, utc("2026-11-03T10:00:00Z"));
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows[0], (LimitWindow{"5h", 34, utc("2026-11-03T13:09:00Z")}));
  EXPECT_EQ(windows[1], (LimitWindow{"7d", 34, utc("2026-11-05T06:59:00Z")}));
}

TEST(ClaudeUsageReport, ResetForms) {
  struct Case {
    const char* now;
    const char* line;
    QDateTime resets;
    double used;
  };
  // The report names a local time with its zone and no year. 2pm in Saigon is UTC+7 and so gives
  // 07:00 UTC. Where no reset can be read, the label's length is added to now: five hours after
  // 10:00 is 15:00, and seven days after 3 November is the 10th.
  const QList<Case> cases = {
      // Hour without minutes (the second format).
      {"2026-11-03T10:58:00Z", "Current week (all models): 34% used · resets Nov 5 at 2pm (Asia/Saigon)",
       utc("2026-11-05T07:00:00Z"), 34},
      // A day alone (the third format), decimals in the percentage.
      {"2026-11-03T10:58:00Z", "Current session: 12.5% used · resets Nov 4 (UTC)",
       utc("2026-11-04T00:00:00Z"), 12.5},
      // Early January read in late December belongs to next year.
      {"2026-12-30T10:00:00Z", "Current session: 5% used · resets Jan 2 at 9:30am (UTC)",
       utc("2027-01-02T09:30:00Z"), 5},
      // No reset named, or one in no known form: the window's length from now.
      {"2026-11-03T10:00:00Z", "Current session: 7% used", utc("2026-11-03T15:00:00Z"), 7},
      {"2026-11-03T10:00:00Z", "Current week (all models): 7% used · resets soonish (UTC)",
       utc("2026-11-10T10:00:00Z"), 7},
  };
  for (const Case& c : cases) {
    const auto windows = ClaudeUsage::parse(QString::fromUtf8(c.line), utc(c.now));
    ASSERT_EQ(windows.size(), 1) << c.line;
    EXPECT_EQ(windows[0].resets, c.resets) << c.line;
    EXPECT_EQ(windows[0].used, c.used) << c.line;
  }
}

TEST(ClaudeUsageReport, GarbageGivesNothing) {
  // The last line differs from a valid one only in its small first letter: the match respects
  // case.
  for (const char* text : {"", "Error: not logged in", "Current session: lots used", "\xff\xfe\x00 used%",
                           "current session: 5% used"})
    EXPECT_TRUE(ClaudeUsage::parse(QString::fromUtf8(text), kNow).isEmpty()) << text;
}

// The variable is removed after each test, even one that stopped at a failed ASSERT, so the others
// read the default .claude folder.
class ClaudeStatusFile : public ::testing::Test {
 protected:
  void TearDown() override { qunsetenv("CLAUDE_CONFIG_DIR"); }
  TempHome home;
};

TEST_F(ClaudeStatusFile, OnlyWindowsNotYetResetCount) {
  const QDateTime now = utc("2026-11-03T10:00:00Z");
  EXPECT_FALSE(claudeLimits(now));  // no file
  const QString path =
      home.write(".claude/quillmaren-status.json", fixture("agents/limits/claude-status.json"));
  const auto limits = claudeLimits(now);
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->kind, WatchItem::Kind::claude);
  EXPECT_EQ(limits->name, "Claude");
  EXPECT_EQ(limits->bundleID, "com.anthropic.claudefordesktop");
  EXPECT_EQ(limits->updated, QFileInfo(path).lastModified().toUTC());
  // A window past its reset is dropped here, whereas the Codex reader keeps it with 0 used.
  ASSERT_EQ(limits->windows.size(), 1);  // "seven_day" has reset
  EXPECT_EQ(limits->windows[0], (LimitWindow{"5h", 42.5, utc("2026-11-04T06:20:00Z")}));
  // Both windows reset: nothing.
  EXPECT_FALSE(claudeLimits(utc("2026-11-05T00:00:00Z")));
}

TEST_F(ClaudeStatusFile, BadFilesGiveNothing) {
  const QDateTime now = utc("2026-11-03T10:00:00Z");
  // Percentage and reset time must be JSON numbers. The last two texts quote one of them each, and
  // the window is refused rather than converted.
  for (const char* text :
       {"not json", "[]", R"({"rate_limits":[]})",
        R"({"rate_limits":{"five_hour":{"used_percentage":"42","resets_at":1793773200}}})",
        R"({"rate_limits":{"five_hour":{"used_percentage":42,"resets_at":"1793773200"}}})"}) {
    home.write(".claude/quillmaren-status.json", text);
    EXPECT_FALSE(claudeLimits(now)) << text;
  }
  // A folder where the file should be.
  QFile::remove(home.path() + "/.claude/quillmaren-status.json");
  // The file written by the loop is removed first, since a folder cannot be made under a name that
  // is taken.
  QDir().mkpath(home.path() + "/.claude/quillmaren-status.json");
  EXPECT_FALSE(claudeLimits(now));
}

TEST_F(ClaudeStatusFile, ConfiguredFolderReplacesDotClaude) {
  home.write(".claude/quillmaren-status.json", fixture("agents/limits/claude-status.json"));
  qputenv("CLAUDE_CONFIG_DIR", (home.path() + "/elsewhere").toUtf8());
  // The file in .claude is still there and valid, so this shows that the configured folder is used
  // instead of the default one and not in addition to it.
  EXPECT_FALSE(claudeLimits(utc("2026-11-03T10:00:00Z")));
  home.write("elsewhere/quillmaren-status.json", fixture("agents/limits/claude-status.json"));
  EXPECT_TRUE(claudeLimits(utc("2026-11-03T10:00:00Z")));
}

TEST_F(ClaudeStatusFile, ToolIsFoundWithTheSharedToolSearch) {
  // Other places are the machine's; only the home one and PATH are under the test's control.
  if (QFileInfo(QStringLiteral("/home/linuxbrew/.linuxbrew/bin/claude")).isExecutable() ||
      QFileInfo(QStringLiteral("/usr/local/bin/claude")).isExecutable())
    GTEST_SKIP() << "a claude tool is installed on this machine";
  const QString bin = home.path() + "/bin";
  // PATH is cut down to this one folder, so a claude tool elsewhere on the machine's PATH is not
  // found.
  EnvVar path("PATH", QFile::encodeName(bin));
  EXPECT_FALSE(ClaudeUsage::cli());
  const QString onPath = home.write("bin/claude", "#!/bin/sh\n");
  EXPECT_FALSE(ClaudeUsage::cli());  // not executable
  QFile::setPermissions(onPath, QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_EQ(ClaudeUsage::cli(), onPath);
  // The user's own local binaries come before PATH.
  const QString mine = home.write(".local/bin/claude", "#!/bin/sh\n");
  QFile::setPermissions(mine, QFile::ReadOwner | QFile::ExeOwner);
  // The copy on PATH is still there and executable, so this result comes from the search order and
  // not from a missing rival.
  EXPECT_EQ(ClaudeUsage::cli(), mine);
}
