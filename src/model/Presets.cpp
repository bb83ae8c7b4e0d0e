/*
 * Builds the ready-made watch items from tables and small helpers and hands them out by reference.
 * aiApp() and agent() fill single items, three local functions gather items into lists, and
 * presetGroups() puts those lists under titles. presets() flattens the same groups, while
 * buildPresets() and buildItem() stand apart from them. Each public function keeps its result in a
 * local static, so the first call builds it and later calls return the same object; group titles
 * therefore keep the text L() gave at that first call.
 */
#include "model/Presets.h"

#include "l10n/L10n.h"

namespace {
using Kind = WatchItem::Kind;

// Without a process argument the item gets an empty process text, as for ChatGPT and Perplexity.
WatchItem aiApp(const QString& name, const QString& desktopId, double threshold,
                const QString& process = QString()) {
  WatchItem w;
  w.name = name;
  w.kind = Kind::app;
  w.process = process;
  w.bundleID = desktopId;
  w.threshold = threshold;
  return w;
}

// A nullptr in bundleID, args or cli leaves the item's own default in place; name and process are
// converted unconditionally, so a row without a process uses "".
struct Row {
  const char* name;
  Kind kind;
  const char* process;
  const char* bundleID;
  const char* args;
  double threshold;  // 0: absent
  const char* cli;
};

WatchItem agent(const Row& r) {
  WatchItem w;
  w.name = QString::fromUtf8(r.name);
  w.kind = r.kind;
  w.process = QString::fromUtf8(r.process);
  if (r.bundleID) w.bundleID = QString::fromUtf8(r.bundleID);
  if (r.args) w.args = QString::fromUtf8(r.args);
  // The threshold also decides the symbol: Claude and Codex have 0 here and keep WatchItem's
  // defaults for both, while a row with 3 gets that threshold and "sparkles".
  if (r.threshold > 0) {
    w.threshold = r.threshold;
    w.symbolName = "sparkles";
  }
  if (r.cli) w.cli = QString::fromUtf8(r.cli);
  return w;
}

QList<WatchItem> terminalAgents() {
  // Each row with an empty process fills args or bundleID instead. List order here is the order in
  // the group.
  static const Row rows[] = {
      {"Claude", Kind::claude, "claude", "com.anthropic.claudefordesktop", nullptr, 0, nullptr},
      {"Codex", Kind::codex, "", "com.openai.codex", nullptr, 0, nullptr},
      {"Gemini CLI", Kind::process, "", nullptr, "gemini-cli", 3, "gemini"},
      {"Antigravity agent", Kind::process, "agy", LinuxApp::antigravity, nullptr, 3, "agy"},
      {"Cursor CLI", Kind::process, "", LinuxApp::cursor, "cursor-agent", 3, "cursor-agent"},
      {"GitHub Copilot CLI", Kind::process, "", nullptr, "@github/copilot", 3, "copilot"},
      {"Qwen Code", Kind::process, "", nullptr, "qwen-code", 3, "qwen"},
      {"OpenCode", Kind::process, "opencode", nullptr, nullptr, 3, "opencode"},
      {"Amp", Kind::process, "", nullptr, "@sourcegraph/amp", 3, "amp"},
      {"Aider", Kind::process, "", nullptr, "bin/aider", 3, "aider"},
      {"Goose", Kind::process, "goose", nullptr, nullptr, 3, "goose"},
      {"Crush", Kind::process, "crush", nullptr, nullptr, 3, "crush"},
      {"Muse Code", Kind::process, "muse", nullptr, nullptr, 3, "muse"},
      {"Hermes Agent", Kind::process, "", nullptr, "bin/hermes", 3, "hermes"},
      {"Augment (auggie)", Kind::process, "", nullptr, "@augmentcode/auggie", 3, "auggie"},
      {"Kimi CLI", Kind::process, "", nullptr, "bin/kimi", 3, "kimi"},
      {"Kiro CLI", Kind::process, "kiro-cli", nullptr, nullptr, 3, "kiro-cli"},
      {"OpenClaw", Kind::process, "", nullptr, "openclaw/dist", 15, "openclaw"},
  };
  QList<WatchItem> out;
  for (const Row& r : rows) out.append(agent(r));
  return out;
}

QList<WatchItem> aiApps() {
  return {
      aiApp("ChatGPT", "com.openai.chat", 15),
      aiApp("Cursor", LinuxApp::cursor, 30, LinuxApp::cursor),
      aiApp("Windsurf", LinuxApp::windsurf, 30, LinuxApp::windsurf),
      aiApp("Antigravity", LinuxApp::antigravity, 25, LinuxApp::antigravity),
      aiApp("Kiro", LinuxApp::kiro, 30, LinuxApp::kiro),
      aiApp("Zed", LinuxApp::zed, 30, LinuxApp::zedProcess),
      aiApp("Perplexity", "ai.perplexity.mac", 15),
  };
}

QList<WatchItem> localModels() {
  // Filled by hand because aiApp() makes items of kind app and sets no cli.
  WatchItem ollama;
  ollama.name = "Ollama";
  ollama.kind = Kind::process;
  ollama.process = "ollama";
  ollama.bundleID = "com.electron.ollama";
  ollama.threshold = 8;
  ollama.cli = "ollama";
  return {aiApp("LM Studio", LinuxApp::lmStudio, 8, LinuxApp::lmStudio), ollama};
}
}  // namespace

const QList<PresetGroup>& presetGroups() {
  static const QList<PresetGroup> groups = {
      {"Agent trong terminal", terminalAgents()},  // never translated
      {L("Ứng dụng AI"), aiApps()},
      {L("Model chạy trên máy"), localModels()},
  };
  return groups;
}

const QList<WatchItem>& presets() {
  static const QList<WatchItem> all = [] {
    QList<WatchItem> out;
    // Copying the groups' items, rather than building them again, keeps each id equal in both
    // lists.
    for (const PresetGroup& g : presetGroups()) out.append(g.items);
    return out;
  }();
  return all;
}

const QList<WatchItem>& buildPresets() {
  static const QList<WatchItem> list = [] {
    QList<WatchItem> out{
        aiApp("Xcode", "com.apple.dt.Xcode", 30),
        aiApp("Android Studio", LinuxApp::androidStudio, 40, LinuxApp::androidStudioProcess),
        aiApp("Docker", LinuxApp::docker, 20, LinuxApp::dockerProcess),
        aiApp("Unity Hub", LinuxApp::unityHub, 30, LinuxApp::unityHubProcess),
        aiApp("Blender", LinuxApp::blender, 60, LinuxApp::blender),
        aiApp("DaVinci Resolve", LinuxApp::resolve, 60, LinuxApp::resolveProcess),
    };
    // Needs kind process and an args text, neither of which aiApp() sets.
    WatchItem gradle;
    gradle.name = "Gradle daemon";
    gradle.kind = Kind::process;
    gradle.process = "java";
    gradle.args = "GradleDaemon";
    gradle.threshold = 20;
    gradle.symbolName = "hammer.fill";
    out.append(gradle);
    // Runs after Gradle is appended so that it is marked as a build item too.
    for (WatchItem& w : out) w.build = true;
    return out;
  }();
  return list;
}

const WatchItem& buildItem() {
  static const WatchItem item = [] {
    WatchItem w;
    // A fixed id, unlike the other presets, so the item can be recognised in a later run. The text
    // must stay a well-formed UUID, since QUuid turns a malformed one into a null id.
    w.id = QUuid(QString::fromLatin1(kBuildItemId));
    w.name = "Build & CI";
    w.kind = Kind::dev;
    return w;
  }();
  return item;
}
