/*
 * Tests the reading of Codex logs at two levels: CodexStatus and CodexQuestion as parsers of plain
 * text, and CodexScanner on log files under a temporary home. The helpers build log lines with
 * times relative to the fixed kT, and the tests pass the present time into each scan, so ages are
 * exact without any waiting. In the scanner tests a log is written and dated, jobs turns it into
 * rows, and cache, walks and questions then show what the scanner kept. After a log changes, jobs
 * has to run before those are looked at.
 */
#include "agents/CodexScanner.h"
#include "l10n/L10n.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The zero point of the made-up times: log lines, file dates and the moments of asking are given
// as seconds after it.
const QDateTime kT = QDateTime(QDate(2026, 11, 2), QTime(10, 20, 0), Qt::UTC);

// "2026-11-02T10:20:05.000Z" for kT + 5 s.
QByteArray stampAt(double offsetSeconds) {
  return kT.addMSecs(qint64(offsetSeconds * 1000)).toString(Qt::ISODateWithMs).toUtf8();
}
// The extra fields are pasted in as they are, so they must end with a comma, or be empty.
QByteArray header(const QByteArray& extra = R"("cwd":"/x/proj",)") {
  return R"({"timestamp":")" + stampAt(0) + R"(","type":"session_meta","payload":{"session_id":"th-1",)" +
         extra + R"("originator":"cli"}})" + "\n";
}
QByteArray event(const char* type, double at) {
  return R"({"timestamp":")" + stampAt(at) + R"(","type":"event_msg","payload":{"type":")" + type + R"("}})" +
         "\n";
}
// The text goes in unescaped: a caller that wants quotes in it has to pass them already escaped
// for a JSON string.
QByteArray response(const QByteArray& text) {
  return R"({"timestamp":")" + stampAt(1) +
         R"(","type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":")" +
         text + R"("}]}})" + "\n";
}

class CodexLogs : public ::testing::Test {
 protected:
  void SetUp() override { L10n::testing = true; }
  void TearDown() override { L10n::testing = false; }

  QString root() const { return home.path() + "/.codex/sessions"; }
  // Writes (or with append, extends) a log and sets its modification date to kT + mtimeOffset.
  QString log(const QString& name, const QByteArray& bytes, bool append = false, double mtimeOffset = 0) {
    const QString path = root() + "/2026/11/02/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)));
    f.write(bytes);
    f.close();
    touch(path, mtimeOffset);
    return path;
  }
  // The scanner judges a log's age by its modification date, so the tests set it instead of
  // leaving the real time of writing.
  static void touch(const QString& path, double offset) {
    QFile f(path);
    // setFileTime works only on an open file. ReadWrite does not truncate, so the contents stay.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(kT.addMSecs(qint64(offset * 1000)), QFileDevice::FileModificationTime));
  }

  TempHome home;
};
}  // namespace

TEST(CodexStatus, IsoReadsInternetTimesWithAFractionOnly) {
  const struct {
    const char* text;
    // An invalid date, as {} gives, marks a text that iso must refuse.
    QDateTime expected;
  } cases[] = {
      {"2026-11-02T10:20:22.796Z", QDateTime(QDate(2026, 11, 2), QTime(10, 20, 22, 796), Qt::UTC)},
      {"2026-11-02T10:20:22.7Z", QDateTime(QDate(2026, 11, 2), QTime(10, 20, 22, 700), Qt::UTC)},
      {"2026-11-02T17:20:22.796123+07:00", QDateTime(QDate(2026, 11, 2), QTime(10, 20, 22, 796), Qt::UTC)},
      {"2026-11-02T10:20:22Z", {}},
      {"2026-11-02T10:20:22.796", {}},
      {"2026-13-02T10:20:22.796Z", {}},
      {"2026-11-02 10:20:22.796Z", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const std::optional<QDateTime> got = CodexStatus::iso(c.text);
    if (c.expected.isValid()) {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, c.expected) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

TEST(CodexStatus, TheLatestTaskEventDecidesAndQuotedMarkersDoNot) {
  const QByteArray started = event("task_started", 5);
  // The assistant quotes the marker: inside a JSON string its quotes are escaped, so it must not match.
  const QByteArray quoting = response(R"(it printed \"payload\":{\"type\":\"task_complete\"})");
  // The quoted marker comes after the real start event, so matching it by mistake would report the
  // task as finished.
  const std::optional<CodexStatus> working =
      CodexStatus::parse(QString::fromUtf8(header() + started + quoting));
  ASSERT_TRUE(working);
  EXPECT_TRUE(working->working);
  EXPECT_EQ(working->at, kT.addSecs(5));

  const QByteArray done = event("task_complete", 9);
  // The completion at 9 s stands later in the text than the start at 5 s, and both the state and
  // the time are taken from it.
  EXPECT_EQ(CodexStatus::parse(QString::fromUtf8(header() + started + quoting + done)),
            (CodexStatus{false, kT.addSecs(9)}));
  // A header is not needed. An aborted turn ends the work like a completed one, and the
  // token_count after it is no task event, so the time stays at 7 s.
  EXPECT_EQ(
      CodexStatus::parse(QString::fromUtf8(started + event("turn_aborted", 7) + event("token_count", 8))),
      (CodexStatus{false, kT.addSecs(7)}));

  EXPECT_FALSE(CodexStatus::parse("{}"));
  EXPECT_FALSE(CodexStatus::parse(""));
  // The latest task event has no readable time: no status, and earlier events are not tried.
  EXPECT_FALSE(CodexStatus::parse(QString::fromUtf8(
      started +
      R"({"timestamp":"2026-11-02T10:20:22Z","type":"event_msg","payload":{"type":"task_complete"}})")));
}

TEST(ReadTail, ReturnsTheLastBytesOfRegularFilesOnly) {
  TempHome home;
  const QString path = home.write("log.txt", "first\nsecond\nthird\xff\n");
  // The last 7 bytes are the five letters, the bad byte and the line end. The limit counts bytes
  // of the file, not the longer text after the bad byte is replaced.
  EXPECT_EQ(readTail(path, 7), QStringLiteral("third\uFFFD\n"));
  // A limit beyond the size gives the whole file.
  EXPECT_EQ(readTail(path, 1000), QStringLiteral("first\nsecond\nthird\uFFFD\n"));
  EXPECT_EQ(readTail(home.path() + "/missing", 10), QString());
  // A folder gives an empty text, just as a missing file does.
  EXPECT_EQ(readTail(home.path(), 10), QString());
  const QString fifo = home.path() + "/pipe";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(readTail(fifo, 10), QString());  // returns at once instead of waiting for a writer
}

TEST_F(CodexLogs, MainSessionWorkingSubAgentSilentAndHeaderFallbacks) {
  QByteArray filler;
  // These lines put several megabytes between the start event and the end of the log, and the
  // start must still decide the state.
  for (int i = 0; i < 40000; ++i) filler += response("line " + QByteArray::number(i));
  log("rollout-main.jsonl", header() + event("task_started", 5) + filler);
  // A parent thread id marks the session of a sub-agent. It gets no row of its own, although its
  // task is running.
  log("rollout-child.jsonl",
      header(R"("parent_thread_id":"th-0","cwd":"/x/child",)") + event("task_started", 5));
  log("notes.json", header() + event("task_started", 5));  // not a log

  CodexScanner scanner(root());
  QList<Job> rows = scanner.jobs(kT.addSecs(65));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id, QStringLiteral("rollout-main.jsonl"));
  EXPECT_EQ(rows[0].title, QStringLiteral("proj"));
  EXPECT_TRUE(rows[0].working);
  // The time runs from the start event at 5 s to the moment of asking at 65 s, which is 60 s or
  // one minute.
  EXPECT_EQ(rows[0].detail, QStringLiteral("Đang chạy · 1 phút"));
  const CodexScanner::Entry main = scanner.cache().value(root() + "/2026/11/02/rollout-main.jsonl");
  EXPECT_EQ(main.thread, QStringLiteral("th-1"));
  // The offset equals the file size once the whole log has been taken in, so the next read begins
  // with what is added later.
  EXPECT_EQ(main.offset, quint64(QFileInfo(root() + "/2026/11/02/rollout-main.jsonl").size()));
  // The sub-agent's log is remembered as such in the cache even though it gives no row.
  EXPECT_TRUE(scanner.cache().value(root() + "/2026/11/02/rollout-child.jsonl").child);

  // A header without a folder names the session "Codex".
  log("rollout-bare.jsonl", header("") + event("task_started", 5));
  rows = scanner.jobs(kT.addSecs(65));
  ASSERT_EQ(rows.size(), 2);
  // The row is looked up by its id, so the test does not depend on the order of the rows.
  for (const Job& row : rows) {
    if (row.id == QStringLiteral("rollout-bare.jsonl")) {
      EXPECT_EQ(row.title, QStringLiteral("Codex"));
    }
  }
}

TEST_F(CodexLogs, APartialLastLineIsReadAgainOnceComplete) {
  const QByteArray done = event("task_complete", 20);
  // The cut falls after the 5 characters "task_", in the middle of the event's type, so neither
  // part can be recognised alone.
  const qsizetype cut = done.indexOf("task_comp") + 5;
  const QString path = log("rollout.jsonl", header() + event("task_started", 5));
  CodexScanner scanner(root());
  ASSERT_TRUE(scanner.jobs(kT.addSecs(30)).value(0).working);

  QByteArray more;
  for (int i = 0; i < 200; ++i) more += response("step " + QByteArray::number(i));
  // 200 complete lines and then half a line arrive together. The complete ones may be consumed,
  // but the next read must begin at the start of the half line.
  log("rollout.jsonl", more + done.left(cut), true);
  EXPECT_TRUE(scanner.jobs(kT.addSecs(30)).value(0).working);

  // Only the rest of the line is added. If the offset had moved past the first half, this read
  // would begin inside the line and the end of the task would be lost.
  log("rollout.jsonl", done.mid(cut), true);
  const QList<Job> rows = scanner.jobs(kT.addSecs(30));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_FALSE(rows[0].working);
  // The event is at 20 s and the ask at 30 s, hence 10 seconds ago.
  EXPECT_EQ(rows[0].detail, QStringLiteral("Xong · 10 giây trước"));
  EXPECT_EQ(scanner.cache().value(path).offset, quint64(QFileInfo(path).size()));
}

TEST_F(CodexLogs, BadUtf8DoesNotShiftTheReadOffset) {
  // Replacing the two bad bytes makes the decoded text longer than the file: counting the offset
  // in decoded bytes would start the next read inside the next line and miss the task's end.
  const QString path = log("rollout.jsonl", header() + "\xff\xfe garbage\n" + event("task_started", 5));
  CodexScanner scanner(root());
  ASSERT_TRUE(scanner.jobs(kT.addSecs(30)).value(0).working);
  log("rollout.jsonl", event("task_complete", 20), true);
  EXPECT_FALSE(scanner.jobs(kT.addSecs(30)).value(0).working);
  EXPECT_EQ(scanner.cache().value(path).offset, quint64(QFileInfo(path).size()));
}

TEST_F(CodexLogs, RowsAgeOutAndOldLogsAreNeverOpened) {
  // The finished log is dated 100 s, the same as its last event. The busy one is dated 0, and the
  // old one three hours before kT.
  log("rollout-done.jsonl", header() + event("task_started", 5) + event("task_complete", 100), false, 100);
  log("rollout-busy.jsonl", header() + event("task_started", 5), false, 0);
  log("rollout-old.jsonl", header() + event("task_started", 5), false, -10800);
  CodexScanner scanner(root());

  // One scanner serves the calls below with the time only moving forward, so the later answers
  // also depend on what it remembers. Sorting makes the comparison independent of the order of the
  // rows.
  auto ids = [&](double at) {
    QStringList out;
    for (const Job& row : scanner.jobs(kT.addSecs(qint64(at)))) out << row.id;
    out.sort();
    return out;
  };
  EXPECT_EQ(ids(600), (QStringList{"rollout-busy.jsonl", "rollout-done.jsonl"}));
  // The finished row stays for 600 s after its event.
  EXPECT_EQ(ids(699), (QStringList{"rollout-busy.jsonl", "rollout-done.jsonl"}));
  // The event is at 100 s, so at 699 it is 599 s old and still shown, and at 700 it is exactly 600
  // s old and gone.
  EXPECT_EQ(ids(700), (QStringList{"rollout-busy.jsonl"}));
  // A working row goes once its log is untouched for 1200 s.
  EXPECT_EQ(ids(1199), (QStringList{"rollout-busy.jsonl"}));
  // The age is counted from the file's date at 0 s. Counted from the start event at 5 s, the row
  // would still be here.
  EXPECT_EQ(ids(1200), QStringList());
  // The log was already 11400 s old at the first ask, and no cache entry was made for it.
  EXPECT_FALSE(scanner.cache().contains(root() + "/2026/11/02/rollout-old.jsonl"));
}

TEST_F(CodexLogs, AShrunkLogIsReadFromItsStart) {
  // The 500 filler characters make this log longer than the one that replaces it, so the
  // remembered offset lies beyond the new end.
  const QString path = log("rollout.jsonl", header() + event("task_started", 5) +
                                                response(QByteArray(500, 'x')) + event("task_complete", 9));
  CodexScanner scanner(root());
  ASSERT_FALSE(scanner.jobs(kT.addSecs(30)).value(0).working);
  // Written without append, the file is truncated and filled anew, and its date moves on by a
  // second.
  log("rollout.jsonl", header() + event("task_started", 25), false, 1);
  // The old completion must be forgotten: reading on from the old offset would find nothing and
  // leave the row finished.
  EXPECT_TRUE(scanner.jobs(kT.addSecs(30)).value(0).working);
  EXPECT_EQ(scanner.cache().value(path).offset, quint64(QFileInfo(path).size()));
}

TEST_F(CodexLogs, ALongStretchIsReadFromItsTailAtALineStart) {
  QByteArray filler;
  const QByteArray line = response(QByteArray(1000, 'y'));
  while (filler.size() < 300 * 1000) filler += line;
  const QString path = log("rollout.jsonl", header() + filler + event("task_started", 5));
  CodexScanner scanner(root());
  // The limit is smaller than the 300000 bytes of filler, so the first read cannot cover the log
  // and has to start among the filler lines. The piece of a line found there must not disturb the
  // events after it.
  scanner.setReadLimit(200 * 1000);
  const QList<Job> rows = scanner.jobs(kT.addSecs(30));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].working);
  EXPECT_EQ(rows[0].title, QStringLiteral("proj"));  // the header is still read from the start
  // The offset still reaches the end of the file, so the skipped stretch is not read later.
  EXPECT_EQ(scanner.cache().value(path).offset, quint64(QFileInfo(path).size()));
}

TEST_F(CodexLogs, MissingFoldersAndSpecialFilesGiveNoRows) {
  // Here not even the root folder exists.
  EXPECT_TRUE(CodexScanner(root()).jobs(kT).isEmpty());
  QDir().mkpath(root());
  ASSERT_EQ(::mkfifo(QFile::encodeName(root() + "/pipe.jsonl").constData(), 0600), 0);
  QDir().mkpath(root() + "/folder.jsonl");
  CodexScanner scanner(root());
  // The pipe and the folder carry the real time of their making. Asked with the real time they are
  // fresh, so it must be their kind and not their age that keeps them out.
  EXPECT_TRUE(scanner.jobs(QDateTime::currentDateTimeUtc()).isEmpty());
  EXPECT_TRUE(scanner.cache().isEmpty());
}

// A folder that is not there yet is waited for: its logs are seen at the first ask after it is made.
TEST_F(CodexLogs, ALogsFolderMadeLaterIsSeen) {
  CodexScanner scanner(root());
  // Asking several times before the folder exists must not settle the answer for later.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(scanner.jobs(kT.addSecs(30)).isEmpty());
  log("rollout-a.jsonl", header() + event("task_started", 5));
  EXPECT_EQ(scanner.jobs(kT.addSecs(30)).size(), 1);
}

// Asked every second, the tree is walked once; a log written to is looked at again on its own, and
// a new log (a name that came) has the tree walked again. Either is seen at the next ask.
TEST_F(CodexLogs, TheTreeIsWalkedOnlyWhenNamesChange) {
  log("rollout-a.jsonl", header() + event("task_started", 5));
  CodexScanner scanner(root());
  ASSERT_TRUE(scanner.jobs(kT.addSecs(30)).value(0).working);
  for (int i = 0; i < 5; ++i) scanner.jobs(kT.addSecs(30 + i));
  EXPECT_EQ(scanner.walks(), 1);

  // The date moves along with the bytes, to 40 s, as a real write would do.
  log("rollout-a.jsonl", event("task_complete", 40), true, 40);
  const QList<Job> done = scanner.jobs(kT.addSecs(45));
  ASSERT_EQ(done.size(), 1);
  EXPECT_FALSE(done[0].working);
  // The added line changed no name, so it was read without another walk.
  EXPECT_EQ(scanner.walks(), 1);

  QDir().mkpath(root() + "/2026/11/03");
  // Written by hand because log() puts its files into the folder of day 02, and this one needs a
  // new day folder.
  QFile later(root() + "/2026/11/03/rollout-b.jsonl");
  ASSERT_TRUE(later.open(QIODevice::WriteOnly));
  later.write(header() + event("task_started", 44));
  later.close();
  // Without this the log would carry the real date instead of one close to the time of asking.
  touch(later.fileName(), 44);
  QStringList ids;
  for (const Job& row : scanner.jobs(kT.addSecs(46))) ids << row.id;
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"rollout-a.jsonl", "rollout-b.jsonl"}));
  // The new folder and the log in it cost one walk together.
  EXPECT_EQ(scanner.walks(), 2);
  // A log in the folder made since is watched too.
  log("rollout-a.jsonl", event("task_started", 50), true, 50);
  QFile more(later.fileName());
  ASSERT_TRUE(more.open(QIODevice::Append));
  more.write(event("task_complete", 50));
  more.close();
  touch(later.fileName(), 50);
  int working = 0;
  for (const Job& row : scanner.jobs(kT.addSecs(55))) working += row.working ? 1 : 0;
  // The first log has started a new task at 50 s and the second has finished its own, so exactly
  // one is working. Had either change been missed, the count would be 0 or 2.
  EXPECT_EQ(working, 1);
  EXPECT_EQ(scanner.walks(), 2);
}

// ---- Questions -------------------------------------------------------------------------------

namespace {
// Makes the log line of a function call. Its arguments are JSON text stored inside a JSON string,
// so they are escaped once more. The extra fields follow the last one, so they must begin with a
// comma or be empty.
QByteArray callLine(const QByteArray& name, const QByteArray& arguments,
                    const QByteArray& extra = R"(,"call_id":"call_1")",
                    const QByteArray& time = "2026-11-05T03:07:53.935Z") {
  QByteArray escaped = arguments;
  // Backslashes are doubled first; the other way round, those just added before the quotes would
  // be doubled too and the string would end early.
  escaped.replace('\\', "\\\\").replace('"', "\\\"");
  return R"({"timestamp":")" + time +
         R"(","type":"response_item","payload":{"type":"function_call","name":")" + name +
         R"(","arguments":")" + escaped + "\"" + extra + "}}\n";
}
const QByteArray kUserLine =
    R"({"timestamp":"2026-11-05T03:09:00.000Z","type":"response_item","payload":{"type":"message","role":"user","content":[]}})"
    "\n";
const QByteArray kOneQuestion = R"({"questions":[{"title":"Phần nào?","options":["JSON","Cách duyệt"]}]})";

// open is the question still waiting from earlier parts of the log, which this chunk may keep,
// replace or close.
std::optional<CodexQuestion> parse(const QByteArray& chunk,
                                   const std::optional<CodexQuestion>& open = std::nullopt,
                                   const QDateTime& now = kT) {
  return CodexQuestion::parse(QString::fromUtf8(chunk), QStringLiteral("th-1"), open, now);
}
}  // namespace

TEST(CodexQuestion, AnOpenCallIsFoundAndAUserMessageClosesIt) {
  const std::optional<CodexQuestion> q = parse(callLine("request_user_input_async", kOneQuestion));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->thread, QStringLiteral("th-1"));
  EXPECT_EQ(q->callID, QStringLiteral("call_1"));
  // The time of the question is that of its log line, not the now passed in, which is kT here.
  EXPECT_EQ(q->at, QDateTime(QDate(2026, 11, 5), QTime(3, 7, 53, 935), Qt::UTC));
  ASSERT_EQ(q->questions.size(), 1);
  EXPECT_EQ(q->questions[0],
            (AgentAsk::Question{QStringLiteral("Phần nào?"), std::nullopt, {"JSON", "Cách duyệt"}, false}));

  // The closing message comes in a later chunk, with the question carried over as open; in the
  // next check both stand in one chunk.
  EXPECT_FALSE(parse(kUserLine, q));
  EXPECT_FALSE(parse(callLine("request_user_input", kOneQuestion) + kUserLine));
  // The later of two calls wins.
  EXPECT_EQ(parse(callLine("request_user_input", kOneQuestion) +
                  callLine("request_user_input", kOneQuestion, R"(,"call_id":"call_2")"))
                ->callID,
            QStringLiteral("call_2"));
}

TEST(CodexQuestion, LinesThatSayNothingLeaveTheOpenQuestionAsItWas) {
  const std::optional<CodexQuestion> open = parse(callLine("request_user_input", kOneQuestion));
  ASSERT_TRUE(open);
  // None of these is a usable call or a message from the user. Some have an empty or broken
  // question list, and others contain the right words in the wrong place, which a plain text
  // search would take for a call.
  const QByteArray unchanged[] = {
      "",
      R"({"type":"event_msg","payload":{"type":"task_started"}})",
      callLine("request_user_input", R"({"questions":[]})"),
      callLine("request_user_input", "not json"),
      callLine("request_user_input", R"({"questions":[{"title":"a"},3]})"),
      callLine("shell", kOneQuestion),
      callLine("request_user_input", kOneQuestion)
          .replace(R"("type":"response_item")", R"("type":"event_msg")"),
      R"({"type":"response_item","payload":{"type":"function_call","name":7,"arguments":"{}"}} request_user_input)",
      R"({"type":"response_item","payload":"request_user_input","x":{"type":"function_call"}})",
      R"({"type":"response_item" "type":"function_call" request_user_input broken)",
  };
  // Equality with open shows both that the question was not closed and that nothing took its
  // place.
  for (const QByteArray& chunk : unchanged) EXPECT_EQ(parse(chunk, open), open) << chunk.constData();
}

TEST(CodexQuestion, QuestionFieldsFallBackByType) {
  // A field of the wrong type counts as missing. In the second question the number in title gives
  // way to question, the header 3 becomes none, "yes" is not true, and the mixed options are
  // dropped. In the first, the option without a label is skipped.
  const QByteArray args =
      R"({"questions":[{"question":"Which?","header":"Pick","multiSelect":true,"options":[{"label":"A"},{"x":1},{"label":"B"}]},)"
      R"({"title":5,"question":"Second?","header":3,"multiSelect":"yes","options":["x",{"label":"y"}]}]})";
  const QDateTime now = kT.addSecs(77);
  // The line has no call id and no readable time, so the id has to be made up and the time falls
  // back to now.
  const std::optional<CodexQuestion> q =
      parse(callLine("request_user_input", args, "", "not a time"), std::nullopt, now);
  ASSERT_TRUE(q);
  EXPECT_TRUE(parseUuid(q->callID));  // generated
  EXPECT_EQ(q->at, now);
  ASSERT_EQ(q->questions.size(), 2);
  EXPECT_EQ(q->questions[0], (AgentAsk::Question{"Which?", QStringLiteral("Pick"), {"A", "B"}, true}));
  EXPECT_EQ(q->questions[1], (AgentAsk::Question{"Second?", std::nullopt, {}, false}));
}

TEST_F(CodexLogs, QuestionsAreOfferedWithTheirSessionTitleUntilTheyAreThreeHoursOld) {
  log("rollout.jsonl",
      header() + event("task_started", 5) +
          callLine("request_user_input", kOneQuestion, R"(,"call_id":"call_1")", stampAt(10)));
  CodexScanner scanner(root());
  // The rows do not matter here; the call is made so that the log is read before its questions are
  // asked for.
  scanner.jobs(kT.addSecs(20));
  // The question is from 10 s and the limit is 10800 s: at an age of 10799 s it is still offered,
  // and one second later it is not.
  auto offered = scanner.questions(kT.addSecs(10 + 10799));
  ASSERT_EQ(offered.size(), 1);
  EXPECT_EQ(offered[0].first.thread, QStringLiteral("th-1"));
  EXPECT_EQ(offered[0].second, QStringLiteral("proj"));
  EXPECT_TRUE(scanner.questions(kT.addSecs(10 + 10800)).isEmpty());

  log("rollout.jsonl", kUserLine, true, 30);
  scanner.jobs(kT.addSecs(40));
  // The question is only 30 s old here, so it is the user's message and not its age that removes
  // it.
  EXPECT_TRUE(scanner.questions(kT.addSecs(40)).isEmpty());
}
