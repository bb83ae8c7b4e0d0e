/*
 * Answers an API path with the output of the `gh` tool or, failing that, an anonymous GET, and
 * reads runs and step progress out of the JSON that comes back. A separate path walks up from a
 * folder to its ".git" and takes the repository and branch from the text files in it. The
 * configuration and the rate-limit deadline are shared by the whole process, each behind its own
 * mutex, because get() is meant for background threads. Anonymous replies set the deadline and
 * get() checks it before the next one goes out. The JSON readers accept an empty answer, so a
 * failed get() can be handed straight to them.
 */
#include "watchers/GitHub.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ToolSearch.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {
// config() returns a copy made under this lock, so a request keeps one consistent set of values
// even when setConfig() runs meanwhile.
QMutex configLock;
GitHub::Config& configRef() {
  static GitHub::Config config;
  return config;
}

// Bounds both the tool's output and an HTTP body.
constexpr qint64 kMaxAnswer = 16 * 1024 * 1024;

// Standard decoding: the top level must be an object or an array.
std::optional<QJsonValue> decode(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  if (doc.isObject()) return QJsonValue(doc.object());
  if (doc.isArray()) return QJsonValue(doc.array());
  return std::nullopt;
}

// The deadline is not erased when it passes: readers compare it with the clock, so an old value
// simply stops counting.
QMutex limitLock;
std::optional<QDateTime>& limitedUntil() {
  static std::optional<QDateTime> until;
  return until;
}

// Reads the service's rate-limit headers: a spent allowance holds every anonymous request until it
// resets, and is said once in the log.
void noteRateLimit(QNetworkReply* reply, int status) {
  const QByteArray remaining = reply->rawHeader("X-RateLimit-Remaining");
  const QByteArray reset = reply->rawHeader("X-RateLimit-Reset");
  const QByteArray retryAfter = reply->rawHeader("Retry-After");
  const QDateTime now = Clock::instance().now();
  std::optional<QDateTime> until;
  bool okRetry = false;
  // A missing header or one in date form fails to parse and leaves okRetry false, so the allowance
  // headers decide instead.
  const qint64 retrySeconds = retryAfter.trimmed().toLongLong(&okRetry);
  if ((status == 403 || status == 429) && okRetry && retrySeconds >= 0) {
    // Retry-After wins over the reset time and is capped at an hour: 7200 becomes 3600 seconds.
    until = now.addSecs(std::min<qint64>(retrySeconds, 3600));
  } else if ((status == 403 || status == 429 || status == 200) && remaining.trimmed() == "0") {
    // A 200 gets here too: the reply that uses up the last request is still decoded by httpGet(),
    // but the next request is held back.
    bool okReset = false;
    const qint64 at = reset.trimmed().toLongLong(&okReset);
    // A reset 1800 seconds ahead is taken as it is; one two hours ahead, in the past or unreadable
    // becomes a wait of 600 seconds.
    const QDateTime resetAt = okReset ? QDateTime::fromSecsSinceEpoch(at, Qt::UTC) : QDateTime();
    // A reset in the past or absurdly far ahead still waits a while, never for long.
    until = resetAt.isValid() && resetAt > now && resetAt < now.addSecs(3700) ? resetAt : now.addSecs(600);
  } else if (status == 429) {
    // A 429 without usable headers still waits a minute. A 403 without them sets no deadline,
    // since it can be a plain refusal of access.
    until = now.addSecs(60);
  }
  // A reply that signals no limit leaves an earlier deadline untouched.
  if (!until) return;
  QMutexLocker lock(&limitLock);
  // Only a deadline that starts a new limited period is logged; replies arriving while one is
  // still running just replace it.
  if (!limitedUntil() || *limitedUntil() < now)
    qInfo().noquote() << QStringLiteral(
                             "Quillmaren: GitHub's anonymous rate limit is spent; next request after %1")
                             .arg(until->toUTC().toString(Qt::ISODate));
  limitedUntil() = until;
}

bool rateLimitedNow() {
  QMutexLocker lock(&limitLock);
  return limitedUntil() && Clock::instance().now() < *limitedUntil();
}

// A plain GET on this (background) thread, waited for in a local event loop and aborted at the
// time-out. No authorisation is sent.
std::optional<QJsonValue> httpGet(const QUrl& url, int timeoutMs) {
  if (!QCoreApplication::instance()) return std::nullopt;  // shutting down: no event loop to wait in
  // The manager belongs to the thread that creates it, so it is made here, where the local event
  // loop drives it.
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "application/vnd.github+json");
  // This limit applies to a stall without any bytes, while the timer below bounds the whole
  // request. A server sending one byte every 5 seconds would pass a 10-second stall limit but is
  // still cut off by the timer.
  request.setTransferTimeout(timeoutMs);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  // abort() makes the reply emit finished, so a time-out leaves the loop the same way as a normal
  // answer.
  QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(timeoutMs);
  // A reply that has already finished will not signal again, and entering the loop then would wait
  // with nothing left to quit it.
  if (!reply->isFinished()) loop.exec();
  std::optional<QJsonValue> result;
  // Without an HTTP answer the attribute is missing and the status is 0, which noteRateLimit()
  // ignores unless a Retry-After or allowance rule matches its listed codes.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  noteRateLimit(reply, status);
  if (reply->error() == QNetworkReply::NoError && status == 200) {
    // Reading one byte past the limit tells an oversized body from one exactly at it; the
    // oversized one is dropped, not decoded in part.
    const QByteArray body = reply->read(kMaxAnswer + 1);
    if (!body.isEmpty() && body.size() <= kMaxAnswer) result = decode(body);
  }
  delete reply;
  return result;
}

QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

// Keeps a missing or null value apart from an empty string, which text() merges.
std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// The internet date-time form, as the API writes it ("2026-11-03T10:00:00Z").
QDateTime parseDate(const QString& s) {
  // Qt's ISO parser also takes looser forms such as a bare date, so the pattern first demands
  // seconds and a zone. A thirteenth month passes the pattern and is caught by isValid() below.
  static const QRegularExpression form(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
  if (!form.match(s).hasMatch()) return GitHub::distantPast();
  const QDateTime d = QDateTime::fromString(s, Qt::ISODate);
  return d.isValid() ? d : GitHub::distantPast();
}

// An array whose every element is an object, or nothing.
std::optional<QJsonArray> objects(const QJsonValue& v) {
  // One element of another type rejects the whole array, while an empty array is a valid result.
  if (!v.isArray()) return std::nullopt;
  const QJsonArray a = v.toArray();
  for (const QJsonValue& e : a)
    if (!e.isObject()) return std::nullopt;
  return a;
}

QString trimBlanks(QString s) {
  qsizetype b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return s.mid(b, e - b);
}
}  // namespace

namespace GitHub {

Config config() {
  QMutexLocker lock(&configLock);
  return configRef();
}

void setConfig(const Config& config) {
  QMutexLocker lock(&configLock);
  configRef() = config;
}

QDateTime distantPast() {
  return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<QDateTime> rateLimitedUntil() {
  // This check takes and releases limitLock itself, so it has to come before the lock below:
  // QMutex is not recursive and would deadlock.
  if (!rateLimitedNow()) return std::nullopt;
  QMutexLocker lock(&limitLock);
  return limitedUntil();
}

void clearRateLimit() {
  QMutexLocker lock(&limitLock);
  limitedUntil().reset();
}

namespace {
QStringList ghTools(const Config& c) {
  // A configured list replaces the search even when it is empty, which forces anonymous requests.
  if (c.ghPaths) return *c.ghPaths;
  if (const auto found = ToolSearch::find(QStringLiteral("gh"))) return {*found};
  return {};
}
}  // namespace

bool usesTool() {
  // Applies the same file test as get(), so true means that get() would try a tool first.
  for (const QString& gh : ghTools(config())) {
    const QFileInfo info(gh);
    if (info.isFile() && info.isExecutable()) return true;
  }
  return false;
}

std::optional<QJsonValue> get(const QString& path) {
  const Config c = config();
  const QStringList tools = ghTools(c);
  for (const QString& gh : tools) {
    const QFileInfo info(gh);
    // An unusable entry passes the turn to the next one, unlike a tool that runs and fails.
    if (!info.isFile() || !info.isExecutable()) continue;
    ProcessOptions options;
    options.timeoutMs = c.ghTimeoutMs;
    options.maxOutputBytes = kMaxAnswer;
    // Arguments as a list, never through a shell; the tool's own error text is not kept.
    const ProcessResult r = runProcess(gh, {QStringLiteral("api"), path}, options);
    // A successful run settles the matter: output that is no JSON object or array gives nothing,
    // and no anonymous request follows.
    if (r.ok()) return decode(r.out);
    break;  // only the first tool found is tried; on failure the anonymous request follows
  }
  // Checked only after the tool, because the anonymous limit does not concern requests made
  // through it.
  if (rateLimitedNow()) return std::nullopt;
  // The base ends in "/" and the path starts without one, so they join directly. Strict mode
  // refuses malformed text instead of repairing it, so callers must have percent-encoded their
  // parts.
  const QUrl url(c.apiBase.toString() + path, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
  return httpGet(url, c.httpTimeoutMs);
}

QList<GHRun> runs(const std::optional<QJsonValue>& answer) {
  QList<GHRun> out;
  if (!answer || !answer->isObject()) return out;
  const auto list = objects(answer->toObject().value(QLatin1String("workflow_runs")));
  if (!list) return out;
  for (const QJsonValue& e : *list) {
    const QJsonObject o = e.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isDouble()) continue;
    const double number = id.toDouble();
    // JSON numbers may be fractions: for 12.5 toInteger() gives 0, which differs from the number,
    // and the element is skipped.
    const qint64 whole = id.toInteger();
    if (double(whole) != number) continue;
    const QJsonValue repository = o.value(QLatin1String("repository"));
    if (!repository.isObject()) continue;
    const QJsonValue fullName = repository.toObject().value(QLatin1String("full_name"));
    if (!fullName.isString()) continue;

    GHRun run;
    run.id = whole;
    run.repo = fullName.toString();
    // A re-run moves run_started_at but not created_at, so the first is preferred; the second
    // counts only when the first is no string.
    const QJsonValue started = o.value(QLatin1String("run_started_at"));
    const QJsonValue created = o.value(QLatin1String("created_at"));
    if (started.isString())
      run.started = parseDate(started.toString());
    else if (created.isString())
      run.started = parseDate(created.toString());
    else
      run.started = distantPast();
    run.workflow = optionalText(o, "name").value_or(QStringLiteral("workflow"));
    run.title = text(o, "display_title");
    run.status = text(o, "status");
    run.conclusion = optionalText(o, "conclusion");
    if (auto page = optionalText(o, "html_url")) {
      const QUrl url(*page, QUrl::StrictMode);
      if (url.isValid() && !page->isEmpty()) run.url = url;
    }
    out << run;
  }
  return out;
}

std::pair<std::optional<QString>, std::optional<double>> steps(const std::optional<QJsonValue>& answer) {
  if (!answer || !answer->isObject()) return {};
  const auto jobs = objects(answer->toObject().value(QLatin1String("jobs")));
  if (!jobs) return {};
  // The steps of all jobs are pooled so that the fraction covers the run: 4 of 4 in one job and 1
  // of 6 in another give 5/10, or 0.5.
  QList<QJsonObject> all;
  std::optional<QString> jobName;
  bool found = false;
  for (const QJsonValue& j : *jobs) {
    const QJsonObject job = j.toObject();
    if (auto s = objects(job.value(QLatin1String("steps"))))
      for (const QJsonValue& step : *s) all << step.toObject();
    // The flag is separate from the name so that the first running job is the one used even if it
    // carries no name.
    if (!found && text(job, "status") == QLatin1String("in_progress")) {
      found = true;
      jobName = optionalText(job, "name");
    }
  }
  // Without steps there is no fraction to give, and the division at the end would be 0/0.
  if (all.isEmpty()) return {jobName, std::nullopt};
  int completed = 0;
  bool stepFound = false;
  std::optional<QString> stepName;
  for (const QJsonObject& s : std::as_const(all)) {
    const QString status = text(s, "status");
    if (status == QLatin1String("completed")) ++completed;
    if (!stepFound && status == QLatin1String("in_progress")) {
      stepFound = true;
      stepName = optionalText(s, "name");
    }
  }
  // Joins what is known: "build" and "Run tests" give "build › Run tests", one of them stands
  // alone, and neither gives nothing.
  QStringList parts;
  if (jobName) parts << *jobName;
  if (stepName) parts << *stepName;
  const QString joined = parts.join(QStringLiteral(" › "));
  return {joined.isEmpty() ? std::nullopt : std::optional<QString>(joined),
          double(completed) / double(all.size())};
}

std::optional<GHCheckout> checkout(const QString& folder) {
  // The walk upwards ends at "/", which a relative path never reaches: its parent becomes "." and
  // stays ".".
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return std::nullopt;
  QString dir = QDir::cleanPath(folder);
  while (dir != QLatin1String("/")) {
    const QString git = dir + QStringLiteral("/.git");
    const QFileInfo info(git);
    if (info.exists()) {
      // The nearest ".git" decides. The walk does not go on past it, so an outer repository is
      // never reported in its place.
      if (!info.isDir()) return std::nullopt;  // a worktree or submodule pointer
      const auto config = readRegularFile(git + QStringLiteral("/config"), 1024 * 1024);
      const auto head = readRegularFile(git + QStringLiteral("/HEAD"), 64 * 1024);
      if (!config || !head) return std::nullopt;
      return parse(QString::fromUtf8(*config), QString::fromUtf8(*head));
    }
    dir = QFileInfo(dir).path();
  }
  return std::nullopt;
}

std::optional<GHCheckout> parse(const QString& config, const QString& head) {
  bool inOrigin = false;
  std::optional<QString> remote;
  for (const QString& raw : config.split(u'\n', Qt::SkipEmptyParts)) {
    const QString line = trimBlanks(raw);
    if (line.startsWith(u'[')) {
      // Each section header sets this anew, so the url of another remote is not picked up.
      inOrigin = line == QLatin1String("[remote \"origin\"]");
    } else if (inOrigin && line.startsWith(QLatin1String("url"))) {
      // Cuts at the first "=", so any later one stays part of the address.
      const qsizetype eq = line.indexOf(u'=');
      if (eq >= 0) remote = trimBlanks(line.mid(eq + 1));
    }
  }
  if (!remote) return std::nullopt;
  const auto name = repo(*remote);
  if (!name) return std::nullopt;
  static const QString prefix = QStringLiteral("ref: refs/heads/");
  // A detached HEAD holds a commit hash instead of a branch reference and gives nothing.
  if (!head.startsWith(prefix)) return std::nullopt;
  // Slashes in the branch stay ("feat/x"); trimming takes off the file's final newline, which
  // validBranch() would refuse as a control character.
  const QString branch = head.mid(prefix.size()).trimmed();
  if (!validBranch(branch)) return std::nullopt;
  return GHCheckout{*name, branch};
}

std::optional<QString> repo(const QString& remote) {
  static const QRegularExpression host(QStringLiteral("github.com[:/]"));
  const QRegularExpressionMatch m = host.match(remote);
  if (!m.hasMatch()) return std::nullopt;
  // The ssh form with ":" and the https form with "/" both leave "o/n.git" here, and then "o/n".
  QString rest = remote.mid(m.capturedEnd());
  if (rest.endsWith(QLatin1String(".git"))) rest.chop(4);
  const QStringList pieces = rest.split(u'/', Qt::SkipEmptyParts);
  if (pieces.size() < 2) return std::nullopt;
  const QString name = pieces[0] + u'/' + pieces[1];
  if (!validRepo(name)) return std::nullopt;
  return name;
}

bool validRepo(const QString& repo) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]{1,100}/[A-Za-z0-9._-]{1,100}$"));
  if (!form.match(repo).hasMatch()) return false;
  // The pattern admits dots, so "../name" matches it and needs this second test; "a..b" passes
  // both.
  for (const QString& part : repo.split(u'/'))
    if (part == QLatin1String(".") || part == QLatin1String("..")) return false;
  return true;
}

bool validBranch(const QString& branch) {
  // The length is in UTF-16 units. Spaces and slashes are accepted, so a branch must be
  // percent-encoded before it goes into a query.
  if (branch.isEmpty() || branch.size() > 255) return false;
  for (QChar c : branch)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

}  // namespace GitHub
