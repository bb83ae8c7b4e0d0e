// The build-and-CI rows of the tick: build tools, large transfers, GitLab runner children, then
// the GitHub and self-hosted runner sources when they are plugged in; tools seen for the first
// time are remembered for the settings.
#include "store/Model.h"

#include "platform/Files.h"

#include "agents/CodexScanner.h"
#include "l10n/L10n.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/ProcessPass.h"
#include "watchers/DevScanner.h"
#include "watchers/FileProgressWatcher.h"
#include "watchers/GHSelfHosted.h"
#include "watchers/GitHubWatcher.h"

#include <QColor>
#include <QPointer>
#include <algorithm>

void Model::plugBuildAndCi() {
  github_ = new GitHubWatcher({}, this);
  QPointer<Model> self(this);
  if (!services_.pollGitHub)
    services_.pollGitHub = [this, self](int) {
      github_->poll([self](const QList<GHRun>& runs) {
        if (self) self->githubFinished(runs);
      });
    };
  if (!services_.githubJobs) services_.githubJobs = [this] { return github_->jobs(Clock::instance().now()); };
  if (!services_.selfHostedJobs)
    services_.selfHostedJobs = [this](int ticks) { return selfHostedJobs(ticks); };
  if (!services_.scanRunnerLog) services_.scanRunnerLog = [this] { scanRunnerLog(); };
  if (!services_.clearCi) services_.clearCi = [this] { clearCi(); };
  if (!services_.hasAlerts) services_.hasAlerts = [this] { return !alerts_.isEmpty(); };

  if (services_.buildAndCiJobs) return;  // injected (tests)
  ProcessPass* pass = pass_;
  DevScanner::Sources sources;
  sources.args = [pass](const PInfo& p) { return pass->knownArgv(p.pid); };
  sources.argsNow = [pass](const PInfo& p) -> std::optional<QStringList> { return pass->argvNow(p.pid); };
  sources.cwd = [pass](qint32 pid) { return pass->cwd(pid); };
  sources.apps = [this]() { return services_.runningApps ? services_.runningApps() : QList<RunningApp>{}; };
  dev_ = std::make_unique<DevScanner>(std::move(sources), &Prefs::standard());
  files_ = new FileProgressWatcher(FileProgressSource::platform(), this);
  services_.buildAndCiJobs = [this](bool ciOn, const QDateTime& now) { return buildAndCiJobs(ciOn, now); };
  // A push is followed on GitHub unless the ci module is off.
  dev_->onPush = [this](const QString& folder) {
    if (settings_->on(ModuleID::ci)) github_->pushed(folder, Clock::instance().now());
  };
}

QList<Job> Model::buildAndCiJobs(bool ciOn, const QDateTime& now) {
  if (!ciOn) {
    files_->stop();
    return {};
  }
  // 1. Build tools, then large transfers.
  files_->start();
  ProcessPass* pass = pass_;
  QList<Job> list = dev_->scan(
      pass->procs(), pass->kids(), [pass](qint32 pid) { return pass->cpu(pid); }, now);
  list << files_->jobs();

  // 2. GitLab runner jobs: those the runner's log names, matched in order with its children, or
  // without a log each child standing for its job, named from its CI environment.
  static const QString gitlab = QStringLiteral("GitLab Runner");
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

  // 3-5. GitHub Actions runs, then the self-hosted runner's workers.
  if (services_.pollGitHub && ticks_ % 10 == 0) services_.pollGitHub(ticks_);
  if (services_.githubJobs) list << services_.githubJobs();
  if (services_.selfHostedJobs) list << services_.selfHostedJobs(ticks_);

  // 6. Tools seen for the first time go to the front of the settings' list.
  QStringList seen = settings_->seenTools();
  bool grew = false;
  for (const Job& j : std::as_const(list)) {
    if (!j.tool || seen.contains(*j.tool)) continue;
    seen.prepend(*j.tool);
    grew = true;
  }
  if (grew) settings_->setSeenTools(seen);
  return list;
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
  const QString root = services_.procRoot.isEmpty() ? QStringLiteral("/proc") : services_.procRoot;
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
