#pragma once
#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <memory>

#include "model/Job.h"
#include "store/RecordList.h"
#include "watchers/GitHub.h"
#include "watchers/GitLabRunner.h"

class AppSettings;
class BuildSource;
class ProcessPass;
class ToastStore;

// Builds and CI: the build-and-CI rows of the tick (build tools, transfers, GitLab runner jobs,
// GitHub Actions runs, self-hosted runner workers), the GitLab runner log, and the alert cards of
// failed jobs with their dismissals. Results are announced as toasts. Main thread only.
class CiStore final : public QObject {
  Q_OBJECT
  // Failed GitHub runs first, then failed GitLab runner jobs. Roles: id, name, project, reason, url.
  Q_PROPERTY(QAbstractListModel* alertList READ alertList CONSTANT)
  Q_PROPERTY(int alertCount READ alertCount NOTIFY alertsChanged)

 public:
  CiStore(ProcessPass& pass, std::shared_ptr<BuildSource> build, AppSettings& settings, ToastStore& toasts,
          QObject* parent = nullptr);

  // The rows of the build item; with the ci module off only the transfer watch is stopped.
  QList<Job> rows(bool ciOn, const QDateTime& now, int ticks);
  // A "gitlab-runner" runs, or runner jobs are still known (they get one more read after it stopped).
  bool runnerRunning() const;
  // Reads the GitLab runner's logs: running jobs, their ends, failures as alerts.
  void scanRunnerLog();
  // Runs that turned completed: toasts, and alerts for failures.
  void githubFinished(const QList<GHRun>& runs);
  // The ci module is off: runner jobs and every alert go.
  void clear();
  // Removes the alert everywhere and remembers its id so that it never comes back.
  void dismiss(const JobAlert& alert);
  void publishAlerts();

  const QList<JobAlert>& alerts() const { return alerts_.rows(); }
  int alertCount() const { return int(alerts().size()); }
  QAbstractListModel* alertList() { return &alerts_; }
  const QList<JobAlert>& runnerAlerts() const { return runnerAlerts_; }
  const QList<JobAlert>& githubAlerts() const { return githubAlerts_; }
  const QList<RunnerJob>& runnerJobs() const { return runnerJobs_; }
  bool githubBusy() const;

  static constexpr const char* kDismissedJobs = "dismissedJobs";

 Q_SIGNALS:
  void alertsChanged();

 private:
  QList<Job> gitlabRunnerJobs();
  QList<Job> selfHostedJobs(int ticks);
  void rememberTools(const QList<Job>& jobs);

  ProcessPass& pass_;
  std::shared_ptr<BuildSource> build_;
  AppSettings& settings_;
  ToastStore& toasts_;

  struct GHWorker {
    Job job;
    std::optional<QString> log;
  };
  QMap<qint32, GHWorker> ghWorkers_;
  struct RunnerLogEntry {
    QDateTime at;
    RunnerLogParse parsed;
  };
  QHash<QString, RunnerLogEntry> runnerLogCache_;
  QList<RunnerJob> runnerJobs_;
  QList<JobAlert> runnerAlerts_;
  QList<JobAlert> githubAlerts_;
  RecordList<JobAlert> alerts_;
};
