/*
 * Finds the log files of a GitLab runner from its systemd user unit and turns log text into
 * running, succeeded and failed jobs. parse() goes through the text once in order: a line about a
 * received job adds a running entry, and a later closing line with the same id removes it. Links
 * to jobs are built on the server address from the runner's configuration, which is read once and
 * cached for the process behind a mutex until resetServer() is called.
 */
#include "watchers/GitLabRunner.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace {
// Held during the first read as well, so callers arriving together wait for one read instead of
// each making their own.
QMutex serverLock;
std::optional<QString>& cachedServer() {
  static std::optional<QString> value;
  return value;
}

QString trimSlashes(QString s) {
  while (s.startsWith(u'/')) s.remove(0, 1);
  while (s.endsWith(u'/')) s.chop(1);
  return s;
}

// The file of a systemd output setting ("file:", "append:" or "truncate:" and a path; "%h" is the
// home folder). Other targets (journal, null, a socket) name no file.
std::optional<QString> outputFile(const QString& value, const QString& home) {
  static const QStringList kinds = {QStringLiteral("file:"), QStringLiteral("append:"),
                                    QStringLiteral("truncate:")};
  for (const QString& kind : kinds) {
    if (!value.startsWith(kind)) continue;
    QString path = value.mid(kind.size());
    // With the home folder "/home/u", "%h/run.log" becomes "/home/u/run.log", and a doubled
    // percent sign becomes a single one.
    path.replace(QStringLiteral("%h"), home).replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (!QDir::isAbsolutePath(path)) return std::nullopt;
    return QDir::cleanPath(path);
  }
  return std::nullopt;
}
}  // namespace

namespace RunnerLog {

QStringList files() {
  return files(Paths::configHome(), Paths::home());
}

QStringList files(const QString& configHome, const QString& home) {
  const auto unit =
      readRegularFile(configHome + QStringLiteral("/systemd/user/gitlab-runner.service"), 256 * 1024);
  if (!unit) return {};
  // Each setting assigns its variable anew, even with nothing: a file followed by a later
  // "journal" for the same key leaves no file.
  std::optional<QString> err, out;
  bool inService = false;
  for (const QString& raw : QString::fromUtf8(*unit).split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith(u'[')) {
      // The same keys in other sections are ignored.
      inService = line == QLatin1String("[Service]");
      continue;
    }
    if (!inService) continue;
    const qsizetype eq = line.indexOf(u'=');
    // Blank lines end here. A commented-out setting does contain "=", but its key then starts with
    // "#" and matches neither name below.
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    // A later setting of the same key replaces the earlier one, as systemd reads it.
    if (key == QLatin1String("StandardError"))
      err = outputFile(value, home);
    else if (key == QLatin1String("StandardOutput"))
      out = outputFile(value, home);
  }
  QStringList list;
  if (err) list << *err;
  if (out) list << *out;
  return list;
}

QString serverFrom(const QString& configText) {
  static const QRegularExpression url(QStringLiteral("url\\s*=\\s*\"([^\"]+)\""));
  const QRegularExpressionMatch m = url.match(configText);
  // The first quoted url in the text counts. Slashes at its end are cut because jobURL() adds its
  // own.
  return trimSlashes(m.hasMatch() ? m.captured(1) : QStringLiteral("https://gitlab.com"));
}

QString server() {
  QMutexLocker lock(&serverLock);
  if (!cachedServer()) {
    const auto text =
        readRegularFile(Paths::home() + QStringLiteral("/.gitlab-runner/config.toml"), 1024 * 1024);
    // A missing or unreadable file gives the default server, and that is cached too: a file
    // written later is noticed only after resetServer().
    cachedServer() = serverFrom(text ? QString::fromUtf8(*text) : QString());
  }
  return *cachedServer();
}

void resetServer() {
  QMutexLocker lock(&serverLock);
  cachedServer().reset();
}

std::optional<QUrl> jobURL(const std::optional<QString>& project, const QString& id, const QString& server) {
  if (!project) return std::nullopt;
  // Project "g/p" and id "42" give the server followed by "/g/p/-/jobs/42".
  const QUrl url(server + u'/' + *project + QStringLiteral("/-/jobs/") + id, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

RunnerLogParse parse(const QString& text) {
  return parse(text, server());
}

RunnerLogParse parse(const QString& text, const QString& server) {
  // Colour codes must go before the fields are read: an unquoted value runs to the next blank and
  // would swallow a code behind it, so that a job id would fail the digits test.
  static const QRegularExpression colour(QStringLiteral("\\x{1B}\\[[0-9;]*m"));
  // Group 1 is the key, group 2 the value as written and group 3 the text inside quotes, which may
  // contain blanks.
  static const QRegularExpression field(QStringLiteral("([\\w-]+)=(\"([^\"]*)\"|\\S+)"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  RunnerLogParse out;
  for (const QString& raw : text.split(u'\n', Qt::SkipEmptyParts)) {
    // Plain substring tests come first, so lines about anything else never reach the regular
    // expressions.
    const bool received = raw.contains(QLatin1String("received"));
    const bool succeeded = raw.contains(QLatin1String("Job succeeded"));
    const bool failed = raw.contains(QLatin1String("Job failed"));
    if (!received && !succeeded && !failed) continue;
    QString line = raw;
    line.replace(colour, QString());
    QHash<QString, QString> fields;
    for (auto it = field.globalMatch(line); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      // Group 3 has no position when the value is unquoted. Testing the position rather than the
      // text lets an empty quoted value come out empty instead of as two quote marks.
      fields.insert(m.captured(1), m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(2));
    }
    // GitLab's job ids are numbers; anything else is no job line (and never goes into a URL).
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    const auto job = fields.constFind(QStringLiteral("job"));
    if (job == fields.cend() || !digits.match(*job).hasMatch()) continue;
    const QString id = *job;
    const QString name = fields.value(QStringLiteral("job_name"), QStringLiteral("job ") + id);
    // A line with "received" counts as a start only; the end markers are not looked at for it.
    if (received) {
      std::optional<QString> project;
      const auto repoUrl = fields.constFind(QStringLiteral("repo_url"));
      const QUrl parsed = repoUrl == fields.cend() ? QUrl() : QUrl(*repoUrl, QUrl::StrictMode);
      // Only the path is kept: credentials in the remote never leave this line.
      if (repoUrl != fields.cend() && parsed.isValid()) {
        // A path of "/g/p.git" becomes the project "g/p".
        QString path = parsed.path();
        if (path.startsWith(u'/')) path.remove(0, 1);
        project = path.remove(QStringLiteral(".git"));
      } else if (fields.contains(QStringLiteral("project_full_path"))) {
        project = fields.value(QStringLiteral("project_full_path"));
      }
      // The "?" is for display only. The link gets the optional itself, so an unknown project has
      // no link rather than a wrong one.
      out.running << RunnerJob{id, name, project.value_or(QStringLiteral("?")), jobURL(project, id, server)};
      continue;
    }
    // Relies on the text being in log order. When the start lies before this text there is nothing
    // to remove, and the result is still recorded.
    out.running.removeIf([&](const RunnerJob& r) { return r.id == id; });
    if (succeeded) out.succeeded.insert(id);
    if (failed) {
      // A failure reason "script_failure" with exit code 1 gives "script_failure · exit 1"; with
      // neither field the reason is empty.
      QStringList reason;
      if (fields.contains(QStringLiteral("failure_reason")))
        reason << fields.value(QStringLiteral("failure_reason"));
      if (fields.contains(QStringLiteral("exit_code")))
        reason << QStringLiteral("exit ") + fields.value(QStringLiteral("exit_code"));
      // The project comes from this line alone; the one found on the job's start line is not
      // carried over.
      std::optional<QString> project;
      if (fields.contains(QStringLiteral("project_full_path")))
        project = fields.value(QStringLiteral("project_full_path"));
      out.failed << JobAlert{id, name, project.value_or(QStringLiteral("?")),
                             reason.join(QStringLiteral(" · ")), jobURL(project, id, server)};
    }
  }
  return out;
}

}  // namespace RunnerLog
