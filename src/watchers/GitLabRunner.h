#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One GitLab CI job the local runner is running.
struct RunnerJob {
  QString id;
  QString name;
  QString project;  // "?" when the log does not tell
  std::optional<QUrl> url;
  bool operator==(const RunnerJob&) const = default;
};

// One failed CI job shown as an alert card (GitLab and GitHub alike).
struct JobAlert {
  QString id;  // GitLab job id, or "gh-" + the GitHub run id
  QString name;
  QString project;
  QString reason;
  std::optional<QUrl> url;
  bool operator==(const JobAlert&) const = default;
};

struct RunnerLogParse {
  QList<RunnerJob> running;
  QList<JobAlert> failed;
  QSet<QString> succeeded;
  bool operator==(const RunnerLogParse&) const = default;
};

// Reads the log a locally installed GitLab Runner writes. The runner runs as a systemd user service
// whose unit sends its output to files ("StandardError=append:/path"); a runner that logs to the
// journal has no file here and shows only through its child processes.
namespace RunnerLog {
// The log files named by the runner's user unit (standard error first, then standard output).
QStringList files();
QStringList files(const QString& configHome, const QString& home);
// The GitLab server's base URL without a trailing "/", read once from ~/.gitlab-runner/config.toml.
QString server();
QString serverFrom(const QString& configText);
void resetServer();  // the next server() reads the configuration again (tests)

RunnerLogParse parse(const QString& text);
RunnerLogParse parse(const QString& text, const QString& server);
std::optional<QUrl> jobURL(const std::optional<QString>& project, const QString& id, const QString& server);
}  // namespace RunnerLog
