// CI alerts and results: the GitLab runner log scan, finished GitHub runs, the merged alert list
// and its dismissals.
#include "store/Model.h"

#include "platform/Files.h"

#include "agents/CodexScanner.h"
#include "l10n/L10n.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"

#include <QColor>
#include <QFileInfo>
#include <algorithm>

namespace {
constexpr int kKeptDismissals = 1000;

Toast ciToast(bool passed, const QString& name, const QString& project, const std::optional<QUrl>& url) {
  Toast t;
  t.symbol = passed ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("xmark.octagon.fill");
  t.tint = passed ? QColor(QStringLiteral("#34C759")) : QColor(QStringLiteral("#FF3B30"));
  t.title = passed ? L(QStringLiteral("CI đạt: {0}"), name) : L(QStringLiteral("CI lỗi: {0}"), name);
  t.subtitle = project;
  t.event = passed ? SoundEvent::ciPassed : SoundEvent::ciFailed;
  t.url = url;
  if (!passed) t.action = L(QStringLiteral("Xem log"));
  return t;
}

// Empty both for a missing key and for an empty list; scanRunnerLog() has to ask Prefs itself to
// tell them apart.
QStringList dismissedJobs() {
  return Prefs::standard().stringArray(QString::fromLatin1(Model::kDismissedJobs)).value_or(QStringList());
}
}  // namespace

void Model::publishAlerts() {
  // GitHub alerts come first. An unchanged merge ends without a signal, so callers may publish
  // after every scan.
  const QList<JobAlert> merged = githubAlerts_ + runnerAlerts_;
  if (merged == alerts_) return;
  alerts_ = merged;
  Q_EMIT alertsChanged();
}

// Takes the alert out of the shown list and of both lists it is merged from; left in either, the
// next publishAlerts() would bring it back. The stored id keeps later scans from adding it again.
void Model::dismiss(const JobAlert& alert) {
  auto same = [&](const JobAlert& a) { return a.id == alert.id; };
  const bool shown = alerts_.removeIf(same) > 0;
  runnerAlerts_.removeIf(same);
  githubAlerts_.removeIf(same);
  if (shown) Q_EMIT alertsChanged();
  QStringList ids = dismissedJobs();
  ids << alert.id;
  // Ids are appended, so the front is the oldest: with 1001 ids, mid(1) keeps the last 1000.
  if (ids.size() > kKeptDismissals) ids = ids.mid(ids.size() - kKeptDismissals);
  Prefs::standard().set(QString::fromLatin1(kDismissedJobs), ids);
}

void Model::githubFinished(const QList<GHRun>& runs) {
  const QStringList list = dismissedJobs();
  const QSet<QString> dismissed(list.begin(), list.end());
  static const QStringList failures = {QStringLiteral("failure"), QStringLiteral("timed_out"),
                                       QStringLiteral("startup_failure")};
  for (const GHRun& run : runs) {
    // A run with no conclusion, or one that is neither success nor a listed failure, gives no
    // toast and no alert.
    const QString conclusion = run.conclusion.value_or(QString());
    if (conclusion == QLatin1String("success")) {
      announce(ciToast(true, run.workflow, run.repo, run.url), true);
    } else if (failures.contains(conclusion)) {
      announce(ciToast(false, run.workflow, run.repo, run.url), true);
      const JobAlert alert{QStringLiteral("gh-") + QString::number(run.id), run.workflow, run.repo,
                           run.title.isEmpty() ? QStringLiteral("failure") : run.title, run.url};
      // The toast above goes out even for a dismissed id; only the alert is held back. Prepending
      // puts the last run of the list first.
      if (!dismissed.contains(alert.id)) githubAlerts_.prepend(alert);
    }
  }
  publishAlerts();
}

void Model::scanRunnerLog() {
  const QDateTime now = Clock::instance().now();
  QList<RunnerJob> running;
  QList<JobAlert> failed;
  QSet<QString> succeeded;
  for (const QString& file : RunnerLog::files()) {
    QDateTime at = QFileInfo(file).lastModified();
    if (!at.isValid()) at = GitHub::distantPast();
    auto cached = runnerLogCache_.constFind(file);
    RunnerLogParse parsed;
    if (cached != runnerLogCache_.cend() && cached->at == at)
      parsed = cached->parsed;
    else
      parsed = RunnerLog::parse(readTail(file, 512'000));
    runnerLogCache_.insert(file, RunnerLogEntry{at, parsed});
    failed << parsed.failed;
    succeeded.unite(parsed.succeeded);
    // Failures and successes count at any age, running jobs only from a log written less than 300
    // seconds ago, so an abandoned log does not keep a job running.
    if (at.secsTo(now) < 300) running << parsed.running;
  }

  // Jobs that were running at the last scan and are gone now end with a known result, or silently.
  for (const RunnerJob& job : std::as_const(runnerJobs_)) {
    // Compares with the jobs of the previous scan, so this has to come before runnerJobs_ is
    // replaced below. A failure wins when an id is in both results.
    auto sameId = [&](const auto& other) { return other.id == job.id; };
    if (std::any_of(running.cbegin(), running.cend(), sameId)) continue;
    if (std::any_of(failed.cbegin(), failed.cend(), sameId))
      announce(ciToast(false, job.name, job.project, job.url), true);
    else if (succeeded.contains(job.id))
      announce(ciToast(true, job.name, job.project, job.url), true);
  }
  runnerJobs_ = running;

  Prefs& prefs = Prefs::standard();
  const QString key = QString::fromLatin1(kDismissedJobs);
  if (!prefs.contains(key)) {
    // The first scan on this machine: failures already in the logs never show as alerts.
    QStringList ids;
    for (const JobAlert& a : std::as_const(failed)) ids << a.id;
    prefs.set(key, ids);
    return;
  }
  const QStringList list = dismissedJobs();
  QSet<QString> skip(list.begin(), list.end());
  QList<JobAlert> kept;
  // Walks backwards so that the last failure of an id is the one kept. With failures a, b, a and
  // nothing dismissed the result is a, b; with b dismissed, just a.
  for (auto it = failed.crbegin(); it != failed.crend(); ++it) {
    if (skip.contains(it->id)) continue;
    skip.insert(it->id);
    kept << *it;
  }
  runnerAlerts_ = kept;
  publishAlerts();
}

void Model::clearCi() {
  // Forgetting the running jobs too leaves the next scan nothing to compare with, so jobs that
  // ended in between raise no toast.
  runnerJobs_.clear();
  runnerAlerts_.clear();
  githubAlerts_.clear();
  publishAlerts();
}
