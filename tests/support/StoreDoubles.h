#pragma once
// Test doubles of the store's outside sources: each records what the store asked of it and answers
// with what the test set.
#include "store/Sources.h"

#include <QStringList>
#include <functional>

// Sounds and notifications, in the order asked, into `log` as "sound" and "notify:<title>".
class RecordingAttention final : public Attention {
 public:
  explicit RecordingAttention(QStringList* log = nullptr) : log_(log) {}
  void play(SoundEvent event) override {
    played << event;
    if (log_) *log_ << QStringLiteral("sound");
  }
  void notify(const Toast& toast) override {
    notified << toast;
    if (log_) *log_ << QStringLiteral("notify:") + toast.title;
  }
  QList<SoundEvent> played;
  QList<Toast> notified;

 private:
  QStringList* log_;
};

// The phone sync hub: every recorded toast (into `log` as its title after `prefix`) and publish.
class RecordingSync final : public PhoneSync {
 public:
  explicit RecordingSync(QStringList* log = nullptr, QString prefix = QStringLiteral("sync:"))
      : log_(log), prefix_(std::move(prefix)) {}
  void start(Model&) override { ++started; }
  void record(const Toast& toast) override {
    recorded << toast;
    if (log_) *log_ << prefix_ + toast.title;
  }
  void publish() override {
    if (onPublish) onPublish();
  }
  int started = 0;
  QList<Toast> recorded;
  std::function<void()> onPublish;

 private:
  QStringList* log_;
  QString prefix_;
};

// The module steps: each call reported by its name ("thermals", "fans", "nowPlaying",
// "clearNowPlaying", "modules").
class CountingModules final : public ModuleSteps {
 public:
  explicit CountingModules(std::function<void(const QString&)> ran) : ran_(std::move(ran)) {}
  void thermals(const QDateTime&) override { ran_(QStringLiteral("thermals")); }
  void fans(const QDateTime&, bool) override { ran_(QStringLiteral("fans")); }
  void refreshNowPlaying() override { ran_(QStringLiteral("nowPlaying")); }
  void clearNowPlaying() override { ran_(QStringLiteral("clearNowPlaying")); }
  void modules(const QDateTime&) override { ran_(QStringLiteral("modules")); }

 private:
  std::function<void(const QString&)> ran_;
};

// The desktop: set running applications and picker, records opened applications and poses.
class FakeDesktop final : public Desktop {
 public:
  QList<RunningApp> runningApps() override { return apps; }
  bool openApp(const QString& desktopId) override {
    opened << desktopId;
    return true;
  }
  void pickFiles(const QString& prompt, std::function<void(QList<QUrl>)> done, bool folders) override {
    pickedFolders = folders;
    if (picker) picker(prompt, std::move(done));
  }
  void setPetPose(int pose) override { poses << pose; }
  QList<RunningApp> apps;
  QStringList opened;
  QList<int> poses;
  bool pickedFolders = false;  // the last picker was one of folders
  std::function<void(const QString&, std::function<void(QList<QUrl>)>)> picker;
};

// Agent sessions from another source (the real one, or none), with Codex questions, replies and
// focus requests taken over by the test.
class FakeAgentSessions final : public AgentSessionSource {
 public:
  explicit FakeAgentSessions(std::shared_ptr<AgentSessionSource> inner = std::make_shared<NoAgentSessions>())
      : inner_(std::move(inner)) {}
  QList<ClaudeSession> claudeSessions() override { return inner_->claudeSessions(); }
  QList<Job> codexRows(const QDateTime& now) override { return inner_->codexRows(now); }
  QList<Job> antigravityRows(const QDateTime& now) override { return inner_->antigravityRows(now); }
  std::optional<ProviderLimits> codexLimits(const QDateTime& now) override {
    return inner_->codexLimits(now);
  }
  QList<AgentAsk> codexQuestions(const QDateTime& now) override {
    return questions ? questions() : inner_->codexQuestions(now);
  }
  void codexReply(const QString& thread, const QString& text) override { replies.append({thread, text}); }
  void focusCodex(const QString& thread) override {
    ++focused;
    focusedThread = thread;
  }

  std::function<QList<AgentAsk>()> questions;  // unset: the inner source's
  QList<QPair<QString, QString>> replies;
  int focused = 0;
  QString focusedThread;

 private:
  std::shared_ptr<AgentSessionSource> inner_;
};

// No limits and no local models; each read reported by its name ("claudeUsage", "claudeLimits",
// "antigravity", "localModels"). Never busy.
class CountingLimits final : public LimitsSource {
 public:
  explicit CountingLimits(std::function<void(const QString&)> ran) : ran_(std::move(ran)) {}
  std::optional<QString> claudeCli() override {
    ran_(QStringLiteral("claudeUsage"));
    return std::nullopt;
  }
  std::optional<ProviderLimits> claudeLimits(const QDateTime&) override {
    ran_(QStringLiteral("claudeLimits"));
    return std::nullopt;
  }
  void fetchAntigravity(const QDateTime&, QObject*,
                        std::function<void(std::optional<ProviderLimits>)>) override {
    ran_(QStringLiteral("antigravity"));
  }
  bool antigravityBusy() const override { return false; }
  void fetchLocalModels(bool, bool, QObject*, std::function<void(QHash<QString, QStringList>)>) override {
    ran_(QStringLiteral("localModels"));
  }
  bool localModelsBusy() const override { return false; }

 private:
  std::function<void(const QString&)> ran_;
};

// No build rows; the runner log read and the transfer watch reported by name ("runnerLog",
// "transfersOn", "transfersOff").
class CountingBuild final : public BuildSource {
 public:
  explicit CountingBuild(std::function<void(const QString&)> ran) : ran_(std::move(ran)) {}
  QList<Job> buildTools(const QDateTime&) override { return {}; }
  QList<Job> transfers(bool on) override {
    ran_(on ? QStringLiteral("transfersOn") : QStringLiteral("transfersOff"));
    return {};
  }
  void pollGitHub(QObject*, std::function<void(const QList<GHRun>&)>) override {}
  QList<Job> githubJobs(const QDateTime&) override { return {}; }
  bool githubBusy() const override { return false; }
  QStringList runnerLogFiles() override {
    ran_(QStringLiteral("runnerLog"));
    return {};
  }

 private:
  std::function<void(const QString&)> ran_;
};

// A process pass whose rows come from the test instead of the CPU sampler.
class FakeRowsPass final : public ProcessPass {
 public:
  using Rows = std::function<Job(qint32 pid, const QString& title, const QString& idle)>;
  explicit FakeRowsPass(const QString& root, Rows rows) : ProcessPass(root), rows_(std::move(rows)) {}
  Job job(qint32 pid, const QString& title, double, const QString& idle,
          const std::optional<QString>&) override {
    return rows_(pid, title, idle);
  }

 private:
  Rows rows_;
};
