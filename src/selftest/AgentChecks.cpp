// Readers of the agents' own text: Codex session logs and usage windows, Claude's usage report,
// local model lists and Codex questions.
#include "selftest/Check.h"
#include "selftest/SelfTest.h"

#include "agents/AntigravityLimits.h"
#include "agents/AntigravityScanner.h"
#include "agents/ClaudeLimits.h"
#include "agents/CodexQuestion.h"
#include "agents/CodexScanner.h"
#include "agents/LocalModels.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace SelfCheck {

namespace {
// The literals end in Z, which makes the result UTC; text that does not parse gives an invalid
// QDateTime.
QDateTime utc(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// The parts are pasted in unescaped, so they must need no JSON escaping. No newline is added:
// callers append it, which lets a line be written in pieces.
QByteArray eventLine(const QByteArray& stamp, const QByteArray& type) {
  return R"({"timestamp":")" + stamp + R"(","type":"event_msg","payload":{"type":")" + type + R"("}})";
}

// Replaces the whole content, so a log that has to grow is opened separately in append mode.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}
}  // namespace

void agentSessions() {
  // A task marker quoted inside a message's text is no event.
  const QString s1 = fixture(
      "codex-status",
      QStringLiteral(R"({"timestamp":"2026-11-02T10:20:22.796Z","type":"event_msg","payload":{"type":"task_started","turn_id":"a"}})"
                     "\n"
                     R"({"timestamp":"2026-11-02T10:20:30.000Z","type":"response_item","payload":{"type":"message","text":"\"type\":\"task_complete\""}})"));
  // The quoted marker sits on the later line, so a reader that took it for an event would report
  // the task as finished.
  const auto started = CodexStatus::parse(s1);
  QM_CHECK(started && started->working);
  const QString s2 =
      s1 + QStringLiteral("\n" R"({"timestamp":"2026-11-02T10:20:32.331Z","type":"event_msg","payload":{"type":"task_complete","turn_id":"a"}})");
  // With a real completion appended after the start, the later event decides.
  const auto done = CodexStatus::parse(s2);
  QM_CHECK(done && !done->working);
  QM_CHECK(!CodexStatus::parse(QStringLiteral("{}")));

  // Window lengths are in minutes: 300 is 5 hours and 10080 is 7 days. The first reset, 4000000000
  // seconds after the epoch, lies in 2096; the second, at second 1, is long past.
  const QString s3 = QStringLiteral(
      R"({"timestamp":"2026-11-03T03:37:25.781Z","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":2.0,"window_minutes":300,"resets_at":4000000000},"secondary":{"used_percent":18.0,"window_minutes":10080,"resets_at":1}}}})");
  const auto limits = CodexStatus::limits(s3, QDateTime::currentDateTimeUtc());
  QM_CHECK(limits && limits->windows.size() == 2);
  QM_CHECK(limits->windows[0].label == QLatin1String("5h") && limits->windows[0].used == 2.0);
  // The log says 18 percent, but that window has already reset, so its use reads as 0.
  QM_CHECK(limits->windows[1].label == QLatin1String("7d") && limits->windows[1].used == 0.0);

  // The scanner on real files: a long log whose only state event is at its start, a sub-agent's
  // log, and a last line written in two halves.
  const QString folder = tempFolder();
  QDir().mkpath(folder);
  const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
  QByteArray main = R"({"timestamp":")" + now + R"(","type":"session_meta","payload":{"cwd":"/x/proj"}})" "\n" +
                    eventLine(now, "task_started") + "\n";
  // Each filler line is 48 bytes, so 40000 of them put about 1.9 MB after the start event. A
  // reader that looked only at a short tail would miss that the task is running.
  const QByteArray filler = R"({"type":"response_item","payload":{"text":"x"}})" "\n";
  main.reserve(main.size() + 40000 * filler.size());
  for (int i = 0; i < 40000; ++i) main += filler;
  write(folder + QStringLiteral("/rollout-main.jsonl"), main);
  // This log has a start event too, so only its parent_thread_id sets it apart from a running job
  // of its own.
  write(folder + QStringLiteral("/rollout-child.jsonl"),
        R"({"timestamp":")" + now + R"(","type":"session_meta","payload":{"parent_thread_id":"a"}})" "\n" +
            eventLine(now, "task_started") + "\n");

  // One scanner serves all three jobs() calls, so the later ones meet a file that has grown since
  // it was last read.
  CodexScanner scanner(folder);
  QList<Job> jobs = scanner.jobs(QDateTime::currentDateTimeUtc());
  // Just one job may appear, as the sub-agent's log is not counted, and its title is the last part
  // of the cwd /x/proj.
  QM_CHECK(jobs.size() == 1 && jobs[0].working && jobs[0].title == QLatin1String("proj"));

  QFile log(folder + QStringLiteral("/rollout-main.jsonl"));
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
    std::fprintf(stderr, "selftest: cannot append to %s: %s\n", qPrintable(log.fileName()),
                 qPrintable(log.errorString()));
    std::fflush(stderr);
    std::abort();
  }
  const QByteArray complete = eventLine(now, "task_complete");
  // The 9 is the length of "task_comp", so the cut falls inside the event's name: the first half
  // ends in task_comp and the second begins with lete.
  const qsizetype cut = complete.indexOf("task_comp") + 9;
  log.write(complete.left(cut));
  // QFile buffers writes; without the flush the scanner might not see the half line at all, and
  // the next check would prove nothing.
  log.flush();
  jobs = scanner.jobs(QDateTime::currentDateTimeUtc());
  // An unfinished line must not change the state or make the job disappear.
  QM_CHECK(!jobs.isEmpty() && jobs[0].working);
  // The newline completes the line. A scanner that had discarded the first half would see only a
  // fragment here and go on reporting the job as working.
  log.write(complete.mid(cut) + "\n");
  log.close();
  jobs = scanner.jobs(QDateTime::currentDateTimeUtc());
  QM_CHECK(!jobs.isEmpty() && !jobs[0].working);
}

void claudeUsage() {
  // The report prints dates without a year; the expected resets fall in the year of this reference
  // time.
  const QDateTime ref = utc("2026-11-03T10:00:00Z");
  QM_CHECK(ref.isValid());
  const QString u1 = fixture("claude-usage",
                             QStringLiteral("You are currently using your subscription\n\n"
                                            "Current session: 34% used \u00b7 resets Nov 3 at 8:09pm (Asia/Saigon)\n"
                                            "Current week (all models): 34% used \u00b7 resets Nov 5 at 1:59pm (Asia/Saigon)\n"
                                            "Current week (Sonnet only): 3% used \u00b7 resets Nov 5 at 2pm (Asia/Saigon)\n"));
  // The size is in UTF-8 bytes: the text above has 255 UTF-16 units, and each of its three middle
  // dots takes one byte more. broken() is reached only when the size differs.
  QM_CHECK(u1.toUtf8().size() == 258 || broken("claude-usage"));
  const QList<LimitWindow> windows = ClaudeUsage::parse(u1, ref);
  // Three limit lines yield two windows: the Sonnet-only line is left out.
  QM_CHECK(windows.size() == 2);
  // Saigon is seven hours ahead of UTC, so 8:09pm there is 13:09 UTC.
  QM_CHECK(windows[0].label == QLatin1String("5h") && windows[0].used == 34.0 &&
           windows[0].resets == utc("2026-11-03T13:09:00Z"));
  QM_CHECK(windows[1].label == QLatin1String("7d") && windows[1].resets == utc("2026-11-05T06:59:00Z"));

  // A time on the full hour is printed without minutes. The reference stands at 58 minutes past,
  // so minutes wrongly taken from it would show in the result, which must be exactly 07:00 UTC.
  const QList<LimitWindow> hour = ClaudeUsage::parse(
      QStringLiteral("Current week (all models): 34% used \u00b7 resets Nov 5 at 2pm (Asia/Saigon)"),
      utc("2026-11-03T10:58:00Z"));
  QM_CHECK(!hour.isEmpty() && hour[0].resets == utc("2026-11-05T07:00:00Z"));
}

void antigravityChecks() {
  QM_CHECK(AntigravityScanner::selfTest());
  QM_CHECK(AntigravityLimits::selfTest());
}

void localModels() {
  // The display name is listed, not the identifier beside it.
  QM_CHECK(LocalModels::parseLMStudio(R"([{"displayName":"Gemma 4 26B","identifier":"g"}])") ==
           QStringList{QStringLiteral("Gemma 4 26B")});
  // The tag after the colon stays part of the name.
  QM_CHECK(LocalModels::parseOllama(R"({"models":[{"name":"qwen3:1.7b"}]})") ==
           QStringList{QStringLiteral("qwen3:1.7b")});
}

void codexQuestion() {
  // The question's text is under `title` and its options are bare strings; the checks below expect
  // both to be read in this form.
  const QJsonObject arguments{
      {"questions", QJsonArray{QJsonObject{{"title", QString::fromUtf8("Phần nào?")},
                                           {"options", QJsonArray{"JSON", QString::fromUtf8("Cách duyệt")}}}}}};
  // `arguments` is itself JSON carried as a string, so the reader has to decode twice: the log
  // line first, then this value.
  const QJsonObject payload{
      {"type", "function_call"},
      {"name", "request_user_input_async"},
      {"arguments", QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact))},
      {"call_id", "call_1"}};
  const QString q1 = QString::fromUtf8(
      QJsonDocument(QJsonObject{{"timestamp", "2026-11-05T03:07:53.935Z"}, {"type", "response_item"}, {"payload", payload}})
          .toJson(QJsonDocument::Compact));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // No earlier question is passed in, so whatever is open afterwards comes from this one line.
  const auto open = CodexQuestion::parse(fixture("codex-question", q1), QStringLiteral("t1"), std::nullopt, now);
  QM_CHECK(open && !open->questions.isEmpty());
  QM_CHECK(open->questions[0].options == (QStringList{QStringLiteral("JSON"), QString::fromUtf8("Cách duyệt")}));
  QM_CHECK(open->questions[0].question == QString::fromUtf8("Phần nào?"));
  QM_CHECK(open->callID == QLatin1String("call_1"));

  const QString q2 = QStringLiteral(
      R"({"timestamp":"2026-11-05T03:09:00.000Z","type":"response_item","payload":{"type":"message","id":"m","role":"user","content":[]}})");
  // The open question is handed back in with a later log line. A user message closes it, even one
  // with empty content.
  QM_CHECK(!CodexQuestion::parse(q2, QStringLiteral("t1"), open, now));
}

}  // namespace SelfCheck
