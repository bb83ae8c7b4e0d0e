// Builds and CI: the rows of the build item, the GitLab runner log scan, finished GitHub runs, the
// merged alert list and its dismissals.
#include "store/CiStore.h"

#include <QPointer>
#include "settings/AppSettings.h"
#include "store/ProcessPass.h"
#include "store/Sources.h"
#include "store/ToastStore.h"
#include "watchers/GHSelfHosted.h"

#include "platform/Files.h"

#include "l10n/L10n.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"

#include <QColor>
#include <QFileInfo>
#include <algorithm>

namespace {
// Upper bound of the saved id list; dismiss drops ids from its front, where the oldest stand.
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

// A missing key reads as an empty list here. scanRunnerLog has to tell the two apart, so it asks
// for the key itself first.
QStringList dismissedJobs() {
  return Prefs::standard().stringArray(QString::fromLatin1(CiStore::kDismissedJobs)).value_or(QStringList());
}
}  // namespace

CiStore::CiStore(ProcessPass& pass, std::shared_ptr<BuildSource> build, AppSettings& settings,
                 ToastStore& toasts, QObject* parent)
    : QObject(parent),
      pass_(pass),
      build_(std::move(build)),
      settings_(settings),
      toasts_(toasts),
      alerts_({{"id", [](const JobAlert& a) { return QVariant(a.id); }},
               {"name", [](const JobAlert& a) { return QVariant(a.name); }},
               {"project", [](const JobAlert& a) { return QVariant(a.project); }},
               {"reason", [](const JobAlert& a) { return QVariant(a.reason); }},
               {"url", [](const JobAlert& a) { return QVariant(a.url.value_or(QUrl())); }}},
              this) {}

bool CiStore::githubBusy() const {
  return build_->githubBusy();
}

// Known jobs keep this true after the process has gone, until a scan finds them no longer running.
// A log that still names a job as running stops counting once it is 300 s old, so a killed runner
// does not hold this true forever as long as scans go on.
bool CiStore::runnerRunning() const {
  return !pass_.pidsNamed(QStringLiteral("gitlab-runner")).isEmpty() || !runnerJobs_.isEmpty();
}

// The shown list is always rebuilt from the two source lists, so a change to either needs a call
// of this to become visible. An equal result returns early, which spares the views a reset and a
// signal.
void CiStore::publishAlerts() {
  const QList<JobAlert> merged = runnerAlerts_ + githubAlerts_;
  if (merged == alerts()) return;
  alerts_.setRows(merged);
  Q_EMIT alertsChanged();
}

void CiStore::dismiss(const JobAlert& shown) {
  const JobAlert alert = shown;  // may be an element of the lists changed here
  auto same = [&](const JobAlert& a) { return a.id == alert.id; };
  QList<JobAlert> left = alerts();
  const bool wasShown = left.removeIf(same) > 0;
  alerts_.setRows(left);
  // The source lists must lose the alert too, or the next publishAlerts would merge it back in.
  // The saved id then keeps later log scans and GitHub results from adding it again.
  runnerAlerts_.removeIf(same);
  githubAlerts_.removeIf(same);
  if (wasShown) Q_EMIT alertsChanged();
  QStringList ids = dismissedJobs();
  ids << alert.id;
  // Keeps the newest ids: with 1001 of them, mid(1) drops the first one.
  if (ids.size() > kKeptDismissals) ids = ids.mid(ids.size() - kKeptDismissals);
  Prefs::standard().set(QString::fromLatin1(kDismissedJobs), ids);
}

// Toasts every success and failure, but a dismissed failure gets no alert. Other conclusions, and
// a run without one, leave no trace. Alerts are prepended, so the last failure in the given list
// ends up first among the GitHub alerts.
void CiStore::githubFinished(const QList<GHRun>& runs) {
  const QStringList list = dismissedJobs();
  const QSet<QString> dismissed(list.begin(), list.end());
  static const QStringList failures = {QStringLiteral("failure"), QStringLiteral("timed_out"),
                                       QStringLiteral("startup_failure")};
  for (const GHRun& run : runs) {
    const QString conclusion = run.conclusion.value_or(QString());
    if (conclusion == QLatin1String("success")) {
      toasts_.announce(ciToast(true, run.workflow, run.repo, run.url), true);
    } else if (failures.contains(conclusion)) {
      toasts_.announce(ciToast(false, run.workflow, run.repo, run.url), true);
      // Run 42 becomes "gh-42" in the dismissal list that runner jobs share. The run's title
      // serves as the reason, with "failure" in its place when it is empty, even after a timeout.
      const JobAlert alert{QStringLiteral("gh-") + QString::number(run.id), run.workflow, run.repo,
                           run.title.isEmpty() ? QStringLiteral("failure") : run.title, run.url};
      if (!dismissed.contains(alert.id)) githubAlerts_.prepend(alert);
    }
  }
  publishAlerts();
}

// Works in three steps whose order matters: read all logs, compare the jobs of the previous scan
// with them to announce ends, then rebuild the runner alerts. An end is noticed only for a job
// that an earlier scan saw running.
void CiStore::scanRunnerLog() {
  const QDateTime now = Clock::instance().now();
  QList<RunnerJob> running;
  QList<JobAlert> failed;
  QSet<QString> succeeded;
  for (const QString& file : build_->runnerLogFiles()) {
    QDateTime at = QFileInfo(file).lastModified();
    // secsTo gives 0 for an invalid date, so without this a file that vanished after being listed
    // would count as just written and its jobs as running.
    if (!at.isValid()) at = GitHub::distantPast();
    auto cached = runnerLogCache_.constFind(file);
    RunnerLogParse parsed;
    // The modification time decides whether a log is parsed again; an unchanged file reuses its
    // last result. The result is copied out before the insert below, which may invalidate the
    // iterator.
    if (cached != runnerLogCache_.cend() && cached->at == at)
      parsed = cached->parsed;
    else
      parsed = RunnerLog::parse(readTail(file, 512'000));
    runnerLogCache_.insert(file, RunnerLogEntry{at, parsed});
    failed << parsed.failed;
    succeeded.unite(parsed.succeeded);
    // Failures and successes count from a log of any age, running jobs only from one written less
    // than 300 s ago: 299 s still counts, 300 s does not.
    if (at.secsTo(now) < 300) running << parsed.running;
  }

  // Jobs that were running at the last scan and are gone now end with a known result, or silently.
  for (const RunnerJob& job : std::as_const(runnerJobs_)) {
    // Compares by id across all logs, so a job still running in any fresh one has not ended. A
    // failure wins over a success with the same id, and a job with neither result ends without a
    // toast.
    auto sameId = [&](const auto& other) { return other.id == job.id; };
    if (std::any_of(running.cbegin(), running.cend(), sameId)) continue;
    if (std::any_of(failed.cbegin(), failed.cend(), sameId))
      toasts_.announce(ciToast(false, job.name, job.project, job.url), true);
    else if (succeeded.contains(job.id))
      toasts_.announce(ciToast(true, job.name, job.project, job.url), true);
  }
  // Replaced only after the comparison above, which needs the previous scan's jobs.
  runnerJobs_ = running;

  Prefs& prefs = Prefs::standard();
  const QString key = QString::fromLatin1(kDismissedJobs);
  if (!prefs.contains(key)) {
    // The first scan on this machine: failures already in the logs never show as alerts.
    QStringList ids;
    // The key is written even when no failure was found, since its presence alone marks the first
    // scan as done. From then on a new failure can become an alert.
    for (const JobAlert& a : std::as_const(failed)) ids << a.id;
    prefs.set(key, ids);
    return;
  }
  const QStringList list = dismissedJobs();
  QSet<QString> skip(list.begin(), list.end());
  QList<JobAlert> kept;
  // Walks backwards so that the failure read last comes first and wins over earlier entries with
  // its id. With failures 7, 8, 7 and 8 dismissed, the last 7 is kept, 8 is skipped, and the first
  // 7 is skipped because skip now holds its id.
  for (auto it = failed.crbegin(); it != failed.crend(); ++it) {
    if (skip.contains(it->id)) continue;
    skip.insert(it->id);
    kept << *it;
  }
  // The whole list is replaced, so a failure that the parsed part of the logs no longer holds
  // loses its card. GitHub alerts, in contrast, stay until dismissed or cleared.
  runnerAlerts_ = kept;
  publishAlerts();
}

// The parsed logs stay cached, so a later scan need not read unchanged files again. As the running
// jobs are forgotten, their ends bring no toast unless a scan sees them running once more.
void CiStore::clear() {
  runnerJobs_.clear();
  runnerAlerts_.clear();
  githubAlerts_.clear();
  publishAlerts();
}

// Rows in this order: build tools, large transfers, GitLab runner jobs, GitHub Actions runs, the
// self-hosted runner's workers. With the ci module off only the transfer watch is stopped.
QList<Job> CiStore::rows(bool ciOn, const QDateTime& now, int ticks) {
  BuildSource& build = *build_;
  if (!ciOn) {
    build.transfers(false);
    return {};
  }
  QList<Job> list = build.buildTools(now);
  list << build.transfers(true);
  list << gitlabRunnerJobs();
  // Polls at ticks 0, 10, 20 and so on. The other ticks only list what the source already knows.
  if (ticks % 10 == 0) {
    // The answer may arrive after this store is gone; the guarded pointer is then null and the
    // runs are dropped.
    QPointer<CiStore> self(this);
    build.pollGitHub(this, [self](const QList<GHRun>& runs) {
      if (self) self->githubFinished(runs);
    });
  }
  list << build.githubJobs(now);
  list << selfHostedJobs(ticks);
  // Needs the full list, so it comes after the last rows are added.
  rememberTools(list);
  return list;
}

// GitLab runner jobs: those the runner's log names, matched in order with its children, or without
// a log each child standing for its job, named from its CI environment.
QList<Job> CiStore::gitlabRunnerJobs() {
  static const QString gitlab = QStringLiteral("GitLab Runner");
  ProcessPass* pass = &pass_;
  QList<Job> list;
  for (const ProcessPass::Runner& runner : pass->gitlabRunners()) {
    if (!runnerJobs_.isEmpty()) {
      for (qsizetype i = 0; i < runnerJobs_.size(); ++i) {
        const RunnerJob& known = runnerJobs_[i];
        Job j;
        j.id = QStringLiteral("gl:") + known.id;
        j.title = known.project;
        j.detail = known.name;
        // The pairing goes by position only: job 0 takes the activity of child 0, and so on. With
        // three jobs and two children the third job still gets its row, just without activity
        // text.
        if (i < qsizetype(runner.children.size())) {
          const Job row =
              pass->job(runner.children[size_t(i)].pid, known.project, 0.5, QString(), std::nullopt);
          // An idle child has no detail: no dangling separator then.
          if (!row.detail.isEmpty()) j.detail += QStringLiteral(" · ") + row.detail;
        }
        // The log says the job runs, so the row counts as working even while its child process
        // idles. The rows without a log below take the child's own state instead.
        j.working = true;
        j.url = known.url;
        j.symbol = QStringLiteral("server.rack");
        j.tool = gitlab;
        list << j;
      }
      continue;
    }
    for (const PInfo& child : runner.children) {
      const Job row = pass->job(child.pid, child.name, 0.5, L(QStringLiteral("Đang chờ")), std::nullopt);
      const QHash<QString, QString> env = pass->ciEnv(child.pid);
      const auto name = env.constFind(QStringLiteral("CI_JOB_NAME"));
      const QString label = name == env.cend() ? QString() : ProcessPass::ciLabel(*name, env);
      // The project comes from the job's environment, else from the builds directory of the
      // process, else it is plainly "GitLab".
      QString project = env.value(QStringLiteral("CI_PROJECT_PATH"));
      if (project.isEmpty()) project = pass->buildsProject(child.pid).value_or(QStringLiteral("GitLab"));
      Job j;
      j.id = QStringLiteral("gl:") + QString::number(child.pid);
      j.title = project;
      j.detail = label + row.detail;
      j.working = row.working;
      j.symbol = QStringLiteral("server.rack");
      j.tool = gitlab;
      list << j;
    }
  }
  return list;
}

// Tools seen for the first time go to the front of the settings' list.
void CiStore::rememberTools(const QList<Job>& jobs) {
  QStringList seen = settings_.seenTools();
  bool grew = false;
  for (const Job& j : jobs) {
    // The local list grows along with the loop, so a tool with several rows is added once. New
    // tools A and then B end up as B, A at the front, and the settings are written once at the
    // end, if at all.
    if (!j.tool || seen.contains(*j.tool)) continue;
    seen.prepend(*j.tool);
    grew = true;
  }
  if (grew) settings_.setSeenTools(seen);
}

// The self-hosted runner's workers: ended ones are announced by the result their log names, new
// ones get their job, and a job still without its name is read again every tenth tick.
QList<Job> CiStore::selfHostedJobs(int ticks) {
  // Ended workers go first, because their log path and job are known only from ghWorkers_ and are
  // needed for the toast. Then live workers are added or read again, and the rows are built from
  // what is left in the map.
  ProcessPass* pass = &pass_;
  const QSet<qint32> live = pass->pidsNamed(QStringLiteral("Runner.Worker"));
  for (auto it = ghWorkers_.begin(); it != ghWorkers_.end();) {
    if (live.contains(it.key())) {
      ++it;
      continue;
    }
    // A worker without a log, or whose log names no result, disappears without a toast. Any result
    // word other than "Succeeded" counts as a failure.
    const std::optional<QString> word =
        it->log ? GHSelfHosted::result(readTail(*it->log, 2'000'000)) : std::nullopt;
    if (word) {
      const bool passed = *word == QLatin1String("Succeeded");
      Toast t;
      t.symbol = passed ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("xmark.octagon.fill");
      t.tint = passed ? QColor(QStringLiteral("#34C759")) : QColor(QStringLiteral("#FF3B30"));
      t.title = passed ? L(QStringLiteral("CI đạt: {0}"), it->job.detail)
                       : L(QStringLiteral("CI lỗi: {0}"), it->job.detail);
      t.subtitle = it->job.title;
      t.event = passed ? SoundEvent::ciPassed : SoundEvent::ciFailed;
      toasts_.announce(t, true);
    }
    // erase returns the next entry, so the iterator is advanced by hand only for workers that
    // stay.
    it = ghWorkers_.erase(it);
  }
  const QString root = pass->root();
  auto cwd = [pass](qint32 pid) { return pass->cwd(pid); };
  auto exe = [root](qint32 pid) { return Proc::exe(pid, root); };
  QList<qint32> pids(live.begin(), live.end());
  std::sort(pids.begin(), pids.end());
  for (qint32 pid : std::as_const(pids)) {
    const auto known = ghWorkers_.constFind(pid);
    const bool fresh = known == ghWorkers_.cend();
    // A detail of "job" marks a name not found yet. Such a worker is read again when the tick
    // number divides by ten; one with a real name keeps its first reading until it ends.
    if (!fresh && !(ticks % 10 == 0 && known->job.detail == QLatin1String("job"))) continue;
    // A log path once found is kept, and the search is repeated only while there is none. The path
    // is copied before the insert replaces the entry it came from.
    const std::optional<QString> log = !fresh && known->log ? known->log : GHSelfHosted::logURL(pid, exe);
    ghWorkers_.insert(pid, GHWorker{GHSelfHosted::job(pid, pass->kids(), log, cwd), log});
  }
  QList<Job> jobs;
  for (const GHWorker& w : std::as_const(ghWorkers_)) jobs << w.job;
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return jobs;
}
