// The build-and-CI rows of the tick: build tools, large transfers, GitLab runner children, then
// the GitHub and self-hosted runner sources when they are plugged in; tools seen for the first
// time are remembered for the settings.
#include "store/Model.h"

#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/ProcessPass.h"
#include "watchers/DevScanner.h"
#include "watchers/FileProgressWatcher.h"

#include <algorithm>

void Model::plugBuildAndCi() {
  if (services_.buildAndCiJobs) return;  // injected (tests)
  ProcessPass* pass = pass_;
  DevScanner::Sources sources;
  sources.args = [pass](const PInfo& p) { return pass->knownArgv(p.pid); };
  sources.cwd = [pass](qint32 pid) { return pass->cwd(pid); };
  sources.apps = [this]() { return services_.runningApps ? services_.runningApps() : QList<RunningApp>{}; };
  dev_ = std::make_unique<DevScanner>(std::move(sources), &Prefs::standard());
  files_ = new FileProgressWatcher(FileProgressSource::platform(), this);
  services_.buildAndCiJobs = [this](bool ciOn, const QDateTime& now) { return buildAndCiJobs(ciOn, now); };
}

QList<Job> Model::buildAndCiJobs(bool ciOn, const QDateTime& now) {
  if (!ciOn) {
    files_->stop();
    return {};
  }
  // 1. Build tools, then large transfers.
  files_->start();
  ProcessPass* pass = pass_;
  QList<Job> list =
      dev_->scan(pass->procs(), pass->kids(), [pass](qint32 pid) { return pass->cpu(pid); }, now);
  list << files_->jobs();

  // 2. GitLab runner children. The runner's own log (its known jobs) is read elsewhere; without
  // it each child stands for its job, named from its CI environment.
  static const QString gitlab = QStringLiteral("GitLab Runner");
  for (const ProcessPass::Runner& runner : pass->gitlabRunners()) {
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

  // 3-5. GitHub Actions and the self-hosted runner, when their watchers are plugged in.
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
