/*
 * Adapts the scanners, watchers and platform helpers to the narrow interfaces the store reads
 * through. realSources() assembles the set, and its order matters: the build source keeps a
 * pointer to the process pass and takes arguments, folders and CPU figures from it. Scanners and
 * watchers are members of their source, so their state carries over from one call to the next,
 * while slower lookups go to the global thread pool or a BackgroundReader. passTable() lends the
 * same process table to a running-applications reader without owning the pass.
 */
#include "store/RealSources.h"

#include "agents/AgentAsks.h"
#include "agents/AgentTools.h"
#include "agents/AntigravityLimits.h"
#include "agents/AntigravityScanner.h"
#include "agents/AskSummary.h"
#include "agents/ClaudeLimits.h"
#include "agents/CodexScanner.h"
#include "agents/LocalModels.h"
#include "model/Notifier.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/DesktopWindows.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "platform/ProcessTable.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"
#include "watchers/DevScanner.h"
#include "watchers/FileProgressWatcher.h"
#include "watchers/GitHubWatcher.h"
#include "watchers/GitLabRunner.h"

#include <QThreadPool>

namespace {
// Starts the id of an ask that comes from Codex: thread "t1" with call "c2" gives "codex|t1|c2".
const QString kCodexPrefix = QStringLiteral("codex|");

// The agents' session logs: their caches live as long as the source.
class AgentSessions final : public AgentSessionSource {
 public:
  QList<ClaudeSession> claudeSessions() override { return ClaudeSession::all(); }
  QList<Job> codexRows(const QDateTime& now) override { return codex_.jobs(now); }
  QList<Job> antigravityRows(const QDateTime& now) override { return antigravity_.jobs(now); }
  std::optional<ProviderLimits> codexLimits(const QDateTime& now) override { return codex_.limits(now); }
  QList<AgentAsk> codexQuestions(const QDateTime& now) override {
    QList<AgentAsk> out;
    for (const auto& [question, title] : codex_.questions(now)) {
      AgentAsk ask;
      ask.id = kCodexPrefix + question.thread + QLatin1Char('|') + question.callID;
      // No process is looked up here; focusCodex() finds one from the thread when its window is
      // wanted.
      ask.pid = 0;
      // A title beginning with "g-p-" is replaced by plain "Codex"; other titles pass through
      // unchanged.
      ask.session = title.startsWith(QStringLiteral("g-p-")) ? QStringLiteral("Codex") : title;
      ask.tool = QStringLiteral("request_user_input");
      // Only the first question is summarised, while the whole list travels in ask.questions. The
      // check is needed because first() must not be called on an empty list.
      ask.summary = AgentAsks::cutSummary(question.questions.isEmpty() ? QString()
                                                                       : question.questions.first().question);
      ask.questions = question.questions;
      ask.at = question.at;
      ask.agent = AgentKind::codex;
      out << ask;
    }
    return out;
  }
  void codexReply(const QString& thread, const QString& text) override {
    AgentAsks::codexReply(thread, text);
  }
  // The process keeping the thread's session log open is Codex; its terminal's window comes forward.
  void focusCodex(const QString& thread) override {
    // Runs on a pool thread so the caller returns at once. The thread id is captured by value
    // because the caller's reference may be gone by then, and a pid of 0 counts as not found, so
    // nothing is focused.
    QThreadPool::globalInstance()->start([thread] {
      if (const qint32 pid = AgentAsks::processHolding(thread))
        AgentAsks::focusHost(pid, [](qint32 p) { return activateWindowOf(p); });
    });
  }

 private:
  // One scanner answers codexRows(), codexLimits() and codexQuestions(), so the three share its
  // state.
  CodexScanner codex_{Paths::home() + QStringLiteral("/.codex/sessions")};
  AntigravityScanner antigravity_{Paths::home() + QStringLiteral("/.gemini/antigravity/conversations")};
};

class BuildSources final : public BuildSource {
 public:
  BuildSources(ProcessPass& pass, std::shared_ptr<Desktop> desktop)
      : pass_(&pass), files_(FileProgressSource::platform()) {
    DevScanner::Sources sources;
    // The scanner keeps these callbacks. QPointer turns null once the pass is destroyed, and they
    // then answer nullopt instead of reaching into a dead object.
    QPointer<ProcessPass> p(&pass);
    sources.args = [p](const PInfo& info) { return p ? p->knownArgv(info.pid) : std::nullopt; };
    sources.argsNow = [p](const PInfo& info) -> std::optional<QStringList> {
      return p ? std::optional<QStringList>(p->argvNow(info.pid)) : std::nullopt;
    };
    sources.cwd = [p](qint32 pid) { return p ? p->cwd(pid) : std::nullopt; };
    // The captured shared pointer keeps the desktop alive as long as the scanner holds this
    // callback.
    sources.apps = [desktop] { return desktop->runningApps(); };
    dev_ = std::make_unique<DevScanner>(std::move(sources), &Prefs::standard());
    // A push is followed on GitHub unless the ci module is off.
    GitHubWatcher* github = &github_;
    // The watcher is a member of this same object, so a plain pointer is enough. The setting is
    // read at each push, so switching ci on or off takes effect without rebuilding the source.
    dev_->onPush = [github](const QString& folder) {
      if (AppSettings::shared().on(ModuleID::ci)) github->pushed(folder, Clock::instance().now());
    };
  }

  QList<Job> buildTools(const QDateTime& now) override {
    ProcessPass* pass = pass_;
    // The process list, child map, CPU lookup, generation and name index all come from the one
    // pass, so they belong together.
    return dev_->scan(
        pass->procs(), pass->kids(), [pass](qint32 pid) { return pass->cpu(pid); }, now, pass->generation(),
        &pass->byName());
  }
  // Called repeatedly with the same value, this repeats start() or stop() each time; no earlier
  // on/off state is remembered here.
  QList<Job> transfers(bool on) override {
    if (!on) {
      files_.stop();
      return {};
    }
    files_.start();
    return files_.jobs();
  }
  void pollGitHub(QObject* context, std::function<void(const QList<GHRun>&)> finished) override {
    // If the context is destroyed before the poll ends, the runs are dropped and `finished` is not
    // called.
    QPointer<QObject> guard(context);
    github_.poll([guard, finished = std::move(finished)](const QList<GHRun>& runs) {
      if (guard) finished(runs);
    });
  }
  QList<Job> githubJobs(const QDateTime& now) override { return github_.jobs(now); }
  bool githubBusy() const override { return github_.busy(); }
  QStringList runnerLogFiles() override { return RunnerLog::files(); }

 private:
  ProcessPass* pass_;
  std::unique_ptr<DevScanner> dev_;
  FileProgressWatcher files_;
  GitHubWatcher github_{{}};
};

class Limits final : public LimitsSource {
 public:
  std::optional<QString> claudeCli() override { return ClaudeUsage::cli(); }
  std::optional<ProviderLimits> claudeLimits(const QDateTime& now) override { return ::claudeLimits(now); }
  void fetchAntigravity(const QDateTime& now, QObject* context,
                        std::function<void(std::optional<ProviderLimits>)> done) override {
    // Looked up before the read starts, so the background lambda works on its own copies and
    // touches no member of this object.
    const QString folder = AntigravityLimits::daemon();
    antigravity_.start(
        context, [now, folder] { return AntigravityLimits::fetch(now, folder); }, std::move(done));
  }
  bool antigravityBusy() const override { return antigravity_.busy(); }
  void fetchLocalModels(bool lmStudio, bool ollama, QObject* context,
                        std::function<void(QHash<QString, QStringList>)> done) override {
    const QUrl base = LocalModels::ollamaBase();
    localModels_.start(
        context,
        [lmStudio, ollama, base] {
          // A key is present only for a runner that was asked for: with lmStudio true and ollama
          // false the result holds just "lmstudio". An empty list under a key therefore differs
          // from a missing key.
          QHash<QString, QStringList> out;
          if (lmStudio) out.insert(QStringLiteral("lmstudio"), LocalModels::lmStudioLoaded());
          if (ollama) out.insert(QStringLiteral("ollama"), LocalModels::ollamaLoaded(base));
          return out;
        },
        std::move(done));
  }
  bool localModelsBusy() const override { return localModels_.busy(); }

 private:
  // Each kind of read has its own reader and so its own busy state; a slow fetch of one does not
  // make the other look busy.
  BackgroundReader<std::optional<ProviderLimits>> antigravity_;
  BackgroundReader<QHash<QString, QStringList>> localModels_;
};

class SystemAttention final : public Attention {
 public:
  void play(SoundEvent event) override { Sounds::play(event); }
  void notify(const Toast& toast) override { Notifier::post(toast); }
};
}  // namespace

std::shared_ptr<AgentSessionSource> realAgentSessions() {
  return std::make_shared<AgentSessions>();
}

// The pass is borrowed, so it must outlive every use of the returned source. The desktop must not
// be null, because the scanner's callback calls it unchecked.
std::shared_ptr<BuildSource> realBuildSource(ProcessPass& pass, std::shared_ptr<Desktop> desktop) {
  return std::make_shared<BuildSources>(pass, std::move(desktop));
}

std::shared_ptr<LimitsSource> realLimits() {
  return std::make_shared<Limits>();
}

std::shared_ptr<Attention> realAttention() {
  return std::make_shared<SystemAttention>();
}

RunningApps::Reader::TableSource passTable(const std::shared_ptr<ProcessPass>& pass) {
  // Held weakly so that a reader keeping this function does not prolong the life of the pass.
  std::weak_ptr<ProcessPass> weak = pass;
  return [weak]() -> RunningApps::Reader::Table {
    auto p = weak.lock();
    if (!p || p->generation() == 0) return {};
    // The address points into the pass, and the lock ends on return, so the table may be used only
    // while another owner still holds the pass.
    return {&p->table(), p->generation()};
  };
}

StoreSources realSources(const QString& procRoot, std::shared_ptr<Desktop> desktop) {
  StoreSources s;
  // Without a desktop the default DesktopNotBuilt stays in place, so s.desktop is non-null when
  // the build source receives it.
  if (desktop) s.desktop = std::move(desktop);
  s.processes = std::make_shared<ProcessPass>(procRoot.isEmpty() ? Proc::root() : procRoot);
  s.agents = realAgentSessions();
  // Must follow the two assignments above: the build source points at this very pass, so replacing
  // s.processes afterwards would leave it with the old one.
  s.build = realBuildSource(*s.processes, s.desktop);
  s.limits = realLimits();
  s.attention = realAttention();
  return s;
}
