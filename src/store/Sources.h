#pragma once
// The outside sources the store reads and the outside effects it causes, one narrow interface each.
// The composition root (the application, `--dump`) hands the real ones in; a source whose code does
// not exist yet is an explicit "not built" implementation below, never an unset slot.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "agents/ClaudeSession.h"
#include "agents/Limits.h"
#include "model/AgentAsk.h"
#include "model/Job.h"
#include "model/Toast.h"
#include "model/WatchItem.h"
#include "store/ProcessPass.h"
#include "watchers/GitHub.h"

class Model;

// Sessions the agents write to their own files, and the way back to Codex.
class AgentSessionSource {
 public:
  virtual ~AgentSessionSource() = default;
  virtual QList<ClaudeSession> claudeSessions() = 0;
  virtual QList<Job> codexRows(const QDateTime& now) = 0;
  virtual QList<Job> antigravityRows(const QDateTime& now) = 0;
  virtual std::optional<ProviderLimits> codexLimits(const QDateTime& now) = 0;
  // Open Codex questions as asks (answered ones included: the store knows which it answered).
  virtual QList<AgentAsk> codexQuestions(const QDateTime& now) = 0;
  // Delivers an answer to a Codex thread (off the main thread, outcome only logged).
  virtual void codexReply(const QString& thread, const QString& text) = 0;
  // Brings forward the window hosting the Codex session of this thread.
  virtual void focusCodex(const QString& thread) = 0;
};

// The outside parts of the build-and-CI rows: build tools and large transfers seen in the process
// table and the user's folders, GitHub Actions runs, and the GitLab runner's log files.
class BuildSource {
 public:
  virtual ~BuildSource() = default;
  virtual QList<Job> buildTools(const QDateTime& now) = 0;
  // Large transfers while `on`; turning off stops their watch.
  virtual QList<Job> transfers(bool on) = 0;
  // Starts one poll unless one runs; `finished` gets the runs that completed, on the main thread.
  virtual void pollGitHub(QObject* context, std::function<void(const QList<GHRun>&)> finished) = 0;
  virtual QList<Job> githubJobs(const QDateTime& now) = 0;
  virtual bool githubBusy() const = 0;
  virtual QStringList runnerLogFiles() = 0;
};

// Usage limits and the models local runners have loaded. Slow reads run off the main thread and
// hand their result to `done` on it, one read of a kind at a time.
class LimitsSource {
 public:
  virtual ~LimitsSource() = default;
  // The `claude` tool for the usage query; none: no query.
  virtual std::optional<QString> claudeCli() = 0;
  // Claude's limits as its own files tell them.
  virtual std::optional<ProviderLimits> claudeLimits(const QDateTime& now) = 0;
  virtual void fetchAntigravity(const QDateTime& now, QObject* context,
                                std::function<void(std::optional<ProviderLimits>)> done) = 0;
  virtual bool antigravityBusy() const = 0;
  virtual void fetchLocalModels(bool lmStudio, bool ollama, QObject* context,
                                std::function<void(QHash<QString, QStringList>)> done) = 0;
  virtual bool localModelsBusy() const = 0;
};

// What a toast asks of the person: its event sound and the system notification.
class Attention {
 public:
  virtual ~Attention() = default;
  virtual void play(SoundEvent event) = 0;
  virtual void notify(const Toast& toast) = 0;
};

// The phone sync hub: started with the store, told of every toast, published every tick.
class PhoneSync {
 public:
  virtual ~PhoneSync() = default;
  virtual void start(Model& model) = 0;
  virtual void record(const Toast& toast) = 0;
  virtual void publish() = 0;
};

// Readers of other subsystems that run inside the tick: temperatures and fans, now playing, and
// the modules' own steps (battery, devices, calendar, countdown end).
class ModuleSteps {
 public:
  virtual ~ModuleSteps() = default;
  virtual void thermals(const QDateTime& now) = 0;
  virtual void fans(const QDateTime& now, bool force) = 0;
  virtual void refreshNowPlaying() = 0;
  virtual void clearNowPlaying() = 0;  // media module off
  virtual void modules(const QDateTime& now) = 0;
};

// The desktop: running applications, opening one, picking files, and the pet's pose.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual QList<RunningApp> runningApps() = 0;
  virtual bool openApp(const QString& desktopId) = 0;
  // A modal picker, several at once, with the given confirm-button title: of files, or of folders
  // (desktop pickers choose one kind at a time).
  virtual void pickFiles(const QString& prompt, std::function<void(QList<QUrl>)> done, bool folders) = 0;
  virtual void setPetPose(int pose) = 0;
};

// ---- Not built yet --------------------------------------------------------------------------
// Each stands for a source whose code has not landed: it reads nothing and does nothing.

class SyncNotBuilt final : public PhoneSync {
 public:
  void start(Model&) override {}
  void record(const Toast&) override {}
  void publish() override {}
};

class ModulesNotBuilt final : public ModuleSteps {
 public:
  void thermals(const QDateTime&) override {}
  void fans(const QDateTime&, bool) override {}
  void refreshNowPlaying() override {}
  void clearNowPlaying() override {}
  void modules(const QDateTime&) override {}
};

class DesktopNotBuilt final : public Desktop {
 public:
  QList<RunningApp> runningApps() override { return {}; }
  bool openApp(const QString&) override { return false; }
  void pickFiles(const QString&, std::function<void(QList<QUrl>)>, bool) override {}
  void setPetPose(int) override {}
};

// ---- Left out ---------------------------------------------------------------------------------
// For a store that runs without a source that does exist (the composition root chose so).

class NoAgentSessions final : public AgentSessionSource {
 public:
  QList<ClaudeSession> claudeSessions() override { return {}; }
  QList<Job> codexRows(const QDateTime&) override { return {}; }
  QList<Job> antigravityRows(const QDateTime&) override { return {}; }
  std::optional<ProviderLimits> codexLimits(const QDateTime&) override { return std::nullopt; }
  QList<AgentAsk> codexQuestions(const QDateTime&) override { return {}; }
  void codexReply(const QString&, const QString&) override {}
  void focusCodex(const QString&) override {}
};

class NoBuildSource final : public BuildSource {
 public:
  QList<Job> buildTools(const QDateTime&) override { return {}; }
  QList<Job> transfers(bool) override { return {}; }
  void pollGitHub(QObject*, std::function<void(const QList<GHRun>&)>) override {}
  QList<Job> githubJobs(const QDateTime&) override { return {}; }
  bool githubBusy() const override { return false; }
  QStringList runnerLogFiles() override { return {}; }
};

class NoLimits final : public LimitsSource {
 public:
  std::optional<QString> claudeCli() override { return std::nullopt; }
  std::optional<ProviderLimits> claudeLimits(const QDateTime&) override { return std::nullopt; }
  void fetchAntigravity(const QDateTime&, QObject*,
                        std::function<void(std::optional<ProviderLimits>)>) override {}
  bool antigravityBusy() const override { return false; }
  void fetchLocalModels(bool, bool, QObject*, std::function<void(QHash<QString, QStringList>)>) override {}
  bool localModelsBusy() const override { return false; }
};

class NoAttention final : public Attention {
 public:
  void play(SoundEvent) override {}
  void notify(const Toast&) override {}
};

// Everything the store is built from. Fields start empty-handed (and with this machine's process
// table); the composition root hands in the real sources (see RealSources.h).
struct StoreSources {
  std::shared_ptr<ProcessPass> processes = std::make_shared<ProcessPass>();
  std::shared_ptr<AgentSessionSource> agents = std::make_shared<NoAgentSessions>();
  std::shared_ptr<BuildSource> build = std::make_shared<NoBuildSource>();
  std::shared_ptr<LimitsSource> limits = std::make_shared<NoLimits>();
  std::shared_ptr<Attention> attention = std::make_shared<NoAttention>();
  std::shared_ptr<PhoneSync> sync = std::make_shared<SyncNotBuilt>();
  std::shared_ptr<ModuleSteps> modules = std::make_shared<ModulesNotBuilt>();
  std::shared_ptr<Desktop> desktop = std::make_shared<DesktopNotBuilt>();
};
