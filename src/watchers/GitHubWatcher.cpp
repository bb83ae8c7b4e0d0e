/*
 * Turns local pushes into watched repositories and polls their workflow runs until they finish.
 * pushed() records a watch, poll() hands copies of the watches and known runs to fetchAll() on a
 * background thread, and apply() brings the result back into the members on the main thread.
 * Comparing each new answer with the previous runs is what reveals a run that has just finished.
 * jobs() only reads the runs stored by the last poll, so showing them costs no request.
 */
#include "watchers/GitHubWatcher.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/Clock.h"

#include <QDebug>
#include <QUrl>
#include <algorithm>

namespace {
const QString kCompleted = QStringLiteral("completed");

bool waiting(const QString& status) {
  static const QStringList words = {QStringLiteral("queued"), QStringLiteral("waiting"),
                                    QStringLiteral("pending"), QStringLiteral("requested")};
  return words.contains(status);
}
}  // namespace

// Both initialisers read the parameter, not the member: a supplied fetch leaves realService_
// false, and its polls are then never spaced out.
GitHubWatcher::GitHubWatcher(Fetch fetch, QObject* parent)
    : QObject(parent), fetch_(fetch ? fetch : Fetch(&GitHub::get)), realService_(!fetch) {}

bool GitHubWatcher::pushed(const QString& folder, const QDateTime& at) {
  const auto where = GitHub::checkout(folder);
  if (!where) return false;
  // There is one watch per repository, so a push to another branch takes over the earlier watch
  // and restarts its clock.
  watched_.insert(where->repo, Watch{where->branch, at});
  qInfo().noquote()
      << QStringLiteral("Quillmaren: watching GitHub Actions for %1 @ %2").arg(where->repo, where->branch);
  return true;
}

void GitHubWatcher::poll(std::function<void(QList<GHRun>)> done) {
  if (reader_.busy() || watched_.isEmpty()) return;
  const QDateTime now = Clock::instance().now();
  // Without a signed-in `gh`, requests count against 60 an hour: the more a poll asks, the longer
  // until the next.
  if (lastPoll_.isValid() && lastPoll_.secsTo(now) < anonymousWait_) return;
  // The wait counts from the start of a poll, not from its end. It is 0 at first, so the first
  // poll goes at once.
  lastPoll_ = now;
  // The background work gets copies because pushed() may change the members on the main thread
  // meanwhile.
  const QMap<QString, Watch> watched = watched_;
  const QMap<qint64, GHRun> previous = runs_;
  const Fetch fetch = fetch_;
  const bool real = realService_;
  reader_.start(
      this, [fetch, real, watched, previous] { return fetchAll(fetch, real, watched, previous); },
      [this, watched, done = std::move(done)](Result result) { apply(std::move(result), watched, done); });
}

GitHubWatcher::Result GitHubWatcher::fetchAll(const Fetch& fetch, bool realService,
                                              const QMap<QString, Watch>& watched,
                                              const QMap<qint64, GHRun>& previous) {
  Result out;
  out.anonymous = realService && !GitHub::usesTool();
  const Fetch counted = [&out, &fetch](const QString& path) {
    ++out.requests;
    return fetch(path);
  };
  for (auto it = watched.cbegin(); it != watched.cend(); ++it) {
    // Only letters and digits go out as they are ("feat/x" is sent as "feat%2Fx").
    const QString branch = QString::fromLatin1(QUrl::toPercentEncoding(it->branch, QByteArray(), "-._~"));
    const QString path = QStringLiteral("repos/") + it.key() + QStringLiteral("/actions/runs?branch=") +
                         branch + QStringLiteral("&per_page=10");
    // Leaves room for a run stamped slightly before the recorded push: for a push at 10:00:00,
    // runs from 9:58:30 on count.
    const QDateTime cutoff = it->since.addSecs(-90);
    const std::optional<QJsonValue> answer = counted(path);
    if (!answer) {
      // A failed request (a dead network, a spent rate limit) is no news: the runs stay as known.
      for (const GHRun& run : previous)
        if (run.repo.compare(it.key(), Qt::CaseInsensitive) == 0) out.runs.insert(run.id, run);
      continue;
    }
    for (GHRun run : GitHub::runs(answer)) {
      if (run.started < cutoff) continue;  // an older run of the same branch
      const auto before = previous.constFind(run.id);
      // Only unfinished runs cost a second request. If that one fails, the step and progress of
      // the previous poll are kept, so the display does not fall back to nothing.
      if (run.status != kCompleted) {
        const auto jobs = counted(QStringLiteral("repos/") + it.key() + QStringLiteral("/actions/runs/") +
                                  QString::number(run.id) + QStringLiteral("/jobs"));
        if (jobs) {
          const auto [step, progress] = GitHub::steps(jobs);
          run.step = step;
          run.progress = progress;
        } else if (before != previous.cend()) {
          run.step = before->step;
          run.progress = before->progress;
        }
      }
      out.runs.insert(run.id, run);
    }
  }
  for (const GHRun& run : std::as_const(out.runs)) {
    if (run.status != kCompleted) continue;
    const auto before = previous.constFind(run.id);
    // A run must have been seen unfinished before. One first met as completed is not announced,
    // and one announced earlier is not repeated.
    if (before != previous.cend() && before->status != kCompleted) out.finished << run;
  }
  return out;
}

void GitHubWatcher::apply(Result result, const QMap<QString, Watch>& watched,
                          const std::function<void(QList<GHRun>)>& done) {
  // Replaces the whole map, so runs of repositories no longer watched disappear with the next
  // poll.
  runs_ = std::move(result.runs);
  // With the default of 60, one runs request and two jobs requests make the next poll wait 180
  // seconds.
  anonymousWait_ = result.anonymous ? result.requests * GitHub::config().anonymousSecondsPerRequest : 0;
  const QDateTime now = Clock::instance().now();
  for (auto it = watched.cbegin(); it != watched.cend(); ++it) {
    bool any = false, allDone = true;
    for (const GHRun& run : std::as_const(runs_)) {
      if (run.repo.compare(it.key(), Qt::CaseInsensitive) != 0) continue;
      any = true;
      allDone = allDone && run.status == kCompleted;
    }
    const qint64 age = it->since.secsTo(now);
    // The two minutes give further workflows of the same push time to appear: all runs done at 100
    // seconds keeps the watch, at 130 drops it. Without any run, or with one that never ends, it
    // is kept for an hour.
    const bool drop = (any && allDone && age > 120) || age > 3600;
    // A push that arrived while this poll ran restarted the clock: that watch stays.
    const auto live = watched_.constFind(it.key());
    if (drop && live != watched_.cend() && live->since == it->since) watched_.remove(it.key());
  }
  if (!result.finished.isEmpty() && done) done(result.finished);
}

QList<Job> GitHubWatcher::jobs(const QDateTime& now) const {
  QList<Job> out;
  for (const GHRun& run : runs_) {  // ascending id
    if (run.status == kCompleted) continue;
    Job j;
    j.id = QStringLiteral("gh:") + QString::number(run.id);
    j.title = run.repo + QStringLiteral(" · ") + run.workflow;
    if (waiting(run.status)) {
      j.detail = L(QStringLiteral("Đang chờ runner"));
    } else {
      // Measured from the run's own start to the caller's time, so the elapsed time advances
      // between polls.
      const double seconds = double(run.started.msecsTo(now)) / 1000.0;
      j.detail = run.step.value_or(L(QStringLiteral("đang chạy"))) + QStringLiteral(" · ") + mmss(seconds);
    }
    j.working = true;
    j.url = run.url;
    j.progress = run.progress;
    j.tool = QStringLiteral("GitHub Actions");
    out << j;
  }
  return out;
}
