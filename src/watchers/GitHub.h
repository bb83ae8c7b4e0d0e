#pragma once
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <utility>

// One GitHub Actions workflow run.
struct GHRun {
  qint64 id = 0;
  QString repo;  // owner/name
  QString workflow;
  QString title;
  QString status;
  std::optional<QString> conclusion;
  std::optional<QUrl> url;
  QDateTime started;
  std::optional<QString> step;     // "job › step" of an unfinished run
  std::optional<double> progress;  // finished steps / all steps

  bool operator==(const GHRun&) const = default;
};

struct GHCheckout {
  QString repo;  // owner/name
  QString branch;
  bool operator==(const GHCheckout&) const = default;
};

// Reaches the GitHub REST API through the `gh` tool, or anonymously over HTTPS when the tool is
// missing or fails, and reads which GitHub repository and branch a local checkout is on.
// Nothing here throws or logs: every failure gives nothing or an empty list.
namespace GitHub {

// Where requests go. The defaults are the real service; tests point them at a local server.
struct Config {
  // The `gh` tools tried, in order; nothing: the shared tool search (platform/ToolSearch.h).
  std::optional<QStringList> ghPaths;
  QUrl apiBase = QUrl(QStringLiteral("https://api.github.com/"));  // ends in "/"
  int ghTimeoutMs = 15000;
  int httpTimeoutMs = 10000;
  // Seconds between polls per request a poll makes, without a signed-in `gh`: the anonymous API
  // allows 60 requests an hour.
  int anonymousSecondsPerRequest = 60;
};
Config config();
void setConfig(const Config& config);

// The decoded JSON (object or array) of an API path such as "repos/o/n/actions/runs?branch=x".
// Blocks for as long as the tool or the request takes (bounded by the time-outs): background only.
// Nothing is a failure (never "no runs"). While the anonymous rate limit is spent, nothing is sent.
std::optional<QJsonValue> get(const QString& path);

// The anonymous API allows 60 requests an hour: when the service said it is spent (403 or 429 with
// X-RateLimit-Remaining 0, or Retry-After), the time it resets; nothing while requests may go.
std::optional<QDateTime> rateLimitedUntil();
void clearRateLimit();  // tests
// Requests go through a signed-in `gh` tool (which has its own, far larger, allowance).
bool usesTool();

// The runs of a runs answer, in its order; elements without an integer id or a repository name
// are skipped.
QList<GHRun> runs(const std::optional<QJsonValue>& answer);
// "job › step" and finished/all steps of a jobs answer.
std::pair<std::optional<QString>, std::optional<double>> steps(const std::optional<QJsonValue>& answer);

// The repository and branch of the checkout holding the folder (the nearest enclosing ".git").
std::optional<GHCheckout> checkout(const QString& folder);
std::optional<GHCheckout> parse(const QString& config, const QString& head);
// owner/name from a remote URL on GitHub; nothing for other hosts or unsafe names.
std::optional<QString> repo(const QString& remote);

// Owner and name each made of letters, digits, ".", "_" and "-" (not "." or ".."), so that a
// name read from a checkout can never change the path it is put into.
bool validRepo(const QString& repo);
// A branch name fit to be sent: non-empty, bounded, without control characters.
bool validBranch(const QString& branch);

// Foundation's "distant past": the date of runs whose answer gives no usable one.
QDateTime distantPast();
}  // namespace GitHub
