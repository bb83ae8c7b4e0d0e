// The build-and-CI rows of the tick: build tools, large transfers, GitLab runner children, GitHub
// Actions runs and the self-hosted runner's workers; tools seen for the first time are remembered
// for the settings.
#include "store/Model.h"

#include "platform/Files.h"

#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "store/ProcessPass.h"
#include "watchers/GHSelfHosted.h"

#include <QColor>
#include <QPointer>
#include <algorithm>

// Rows in this order: build tools, large transfers, GitLab runner jobs, GitHub Actions runs, the
// self-hosted runner's workers. With the ci module off only the transfer watch is stopped.
QList<Job> Model::buildAndCiJobs(bool ciOn, const QDateTime& now) {
  BuildSource& build = *sources_.build;
  if (!ciOn) {
    build.transfers(false);
    return {};
  }
  QList<Job> list = build.buildTools(now);
  list << build.transfers(true);
  list << gitlabRunnerJobs();
  if (ticks_ % 10 == 0) {
    QPointer<Model> self(this);
    build.pollGitHub(this, [self](const QList<GHRun>& runs) {
      if (self) self->githubFinished(runs);
    });
  }
  list << build.githubJobs(now);
  list << selfHostedJobs(ticks_);
  rememberTools(list);
  return list;
}

// GitLab runner jobs: those the runner's log names, matched in order with its children, or without
// a log each child standing for its job, named from its CI environment.
QList<Job> Model::gitlabRunnerJobs() {
  static const QString gitlab = QStringLiteral("GitLab Runner");
  ProcessPass* pass = pass_;
  QList<Job> list;
  for (const ProcessPass::Runner& runner : pass->gitlabRunners()) {
    if (!runnerJobs_.isEmpty()) {
      for (qsizetype i = 0; i < runnerJobs_.size(); ++i) {
        const RunnerJob& known = runnerJobs_[i];
        Job j;
        j.id = QStringLiteral("gl:") + known.id;
        j.title = known.project;
        j.detail = known.name;
        if (i < qsizetype(runner.children.size())) {
          const Job row =
              pass->job(runner.children[size_t(i)].pid, known.project, 0.5, QString(), std::nullopt);
          // An idle child has no detail: no dangling separator then.
          if (!row.detail.isEmpty()) j.detail += QStringLiteral(" · ") + row.detail;
        }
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
void Model::rememberTools(const QList<Job>& jobs) {
  QStringList seen = settings_->seenTools();
  bool grew = false;
  for (const Job& j : jobs) {
    if (!j.tool || seen.contains(*j.tool)) continue;
    seen.prepend(*j.tool);
    grew = true;
  }
  if (grew) settings_->setSeenTools(seen);
}

// The self-hosted runner's workers: ended ones are announced by the result their log names, new
// ones get their job, and a job still without its name is read again every tenth tick.
QList<Job> Model::selfHostedJobs(int ticks) {
  ProcessPass* pass = pass_;
  const QSet<qint32> live = pass->pidsNamed(QStringLiteral("Runner.Worker"));
  for (auto it = ghWorkers_.begin(); it != ghWorkers_.end();) {
    if (live.contains(it.key())) {
      ++it;
      continue;
    }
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
      announce(t, true);
    }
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
    if (!fresh && !(ticks % 10 == 0 && known->job.detail == QLatin1String("job"))) continue;
    const std::optional<QString> log = !fresh && known->log ? known->log : GHSelfHosted::logURL(pid, exe);
    ghWorkers_.insert(pid, GHWorker{GHSelfHosted::job(pid, pass->kids(), log, cwd), log});
  }
  QList<Job> jobs;
  for (const GHWorker& w : std::as_const(ghWorkers_)) jobs << w.job;
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return jobs;
}
