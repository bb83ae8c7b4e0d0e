#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "model/AgentAsk.h"
#include "model/ItemState.h"
#include "model/Job.h"
#include "model/Toast.h"
#include "model/WatchItem.h"

class Model;

// What later subsystems plug into the store. Every member is optional: an unset one makes its step
// do nothing, so the store runs (and reports) only what exists. Set by the owner after construction
// or, for the services the store makes itself, when their code lands.
struct StoreServices {
  // Where the process table is read ("/proc" when empty); tests and benchmarks point it elsewhere.
  QString procRoot;

  // Phone sync hub.
  std::function<void(Model&)> syncStart;
  std::function<void(const Toast&)> syncRecord;
  std::function<void()> syncPublish;

  // Attention: the event sound and the system notification of a toast.
  std::function<void(SoundEvent)> playSound;
  std::function<void(const Toast&)> postNotification;

  // CI alert cards are shown (read for the pet pose).
  std::function<bool()> hasAlerts;
  // Pet pose shared with the sprite code.
  std::function<void(int)> setPetPose;

  // Steps of the tick that belong to other parts of the store or to other subsystems.
  std::function<void(const QDateTime&)> updateThermals;
  std::function<void(const QDateTime&, bool force)> updateFans;
  // A "gitlab-runner" process is in this tick's table, or runner jobs are still known.
  std::function<bool()> gitlabRunnerRunning;
  std::function<void()> scanRunnerLog;
  std::function<void()> refreshNowPlaying;
  std::function<void()> clearNowPlaying;  // media module off
  std::function<void(const QDateTime&)> modulesTick;
  std::function<void()> clearCi;  // ci module off: runner jobs, alerts, published alerts
  std::function<QList<Job>(bool ciOn, const QDateTime&)> buildAndCiJobs;
  // Sources of the build-and-CI rows that the store's own step calls when they exist: the GitHub
  // Actions poll (started with the tick count) and its runs, and the self-hosted runner's
  // workers (which also announce the workers that ended), sorted by job id.
  std::function<void(int ticks)> pollGitHub;
  std::function<QList<Job>()> githubJobs;
  std::function<QList<Job>(int ticks)> selfHostedJobs;
  std::function<void()> refreshClaudeUsage;
  std::function<void()> fetchAntigravityLimits;
  std::function<void()> clearAntigravityLimits;
  std::function<void(const QDateTime&)> refreshLimits;
  std::function<void()> sampleSystemLoad;  // runs only while the systemLoad setting is on
  std::function<void()> refreshLocalModels;

  // The tick's process pass: opened once per tick before any row is made, closed after the last.
  // The store plugs in its own ProcessPass for every member of this group that is left unset.
  std::function<void(const QDateTime&)> beginProcessPass;
  std::function<void()> endProcessPass;
  // Rows of a process item (its roots, or the children of each root with childTasks).
  std::function<QList<Job>(const WatchItem&)> processItemRows;
  // The row of one process: working while its tree is above the threshold (and a short grace).
  std::function<Job(qint32 pid, const QString& title, double threshold, const QString& idle,
                    const std::optional<QString>& busy)>
      processJob;
  // Announces the rows that stopped working after long enough.
  std::function<void(const QList<ItemState>&, const QDateTime&)> announceFinished;

  // Rows of watch items whose sources belong to other subsystems.
  std::function<QList<Job>(const QDateTime&)> codexJobs;
  std::function<QList<Job>(const QDateTime&)> antigravityJobs;
  std::function<QList<Job>(const QDateTime&)> claudeJobs;
  std::function<QList<RunningApp>()> runningApps;
  std::function<std::optional<QString>(const WatchItem&)> modelTitle, modelLine, modelBusy;

  // Open Codex questions not yet answered.
  std::function<QList<AgentAsk>()> codexQuestions;
  // Delivers an answer to a Codex thread (off the main thread, outcome only logged).
  std::function<void(const QString& thread, const QString& text)> codexReply;
  // Brings the Codex application forward.
  std::function<void()> focusCodex;

  // Opening applications and picking files (desktop integration).
  std::function<bool(const QString& bundleID)> openApp;
  // A modal picker of files and folders, several at once, with the given confirm-button title.
  std::function<void(const QString& prompt, std::function<void(QList<QUrl>)>)> pickFiles;
};
