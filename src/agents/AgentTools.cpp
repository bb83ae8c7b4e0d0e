/*
 * Works out which setup an agent's command-line tool still needs, runs setup commands in the
 * user's terminal, and queues replies to Codex threads. The setup check looks for the tools and
 * reads their configuration afresh on each call. Opening a terminal first writes a script to a
 * private runtime folder, then picks a terminal and starts it detached, handing back the script's
 * path when no window could be opened. Replies run the codex program, in the background if wanted,
 * and leave their outcome in asks.log. The replaceable terminal launcher is the only state kept
 * between calls.
 */
#include "agents/AgentTools.h"

#include "agents/HookInstaller.h"
#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/AppLog.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ToolSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>

namespace AgentAsks {
namespace {
constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;

// A file that cannot be read looks the same as an empty one, so the sign-in and trust checks below
// then answer no.
QString readText(const QString& path) {
  const std::optional<QByteArray> bytes = readRegularFile(path, kMaxConfigBytes);
  return bytes ? QString::fromUtf8(*bytes) : QString();
}

// The isFile() test matters because folders usually carry the execute bit too; a link to a program
// passes.
bool isExecutableFile(const QString& path) {
  const QFileInfo fi(path);
  return fi.isFile() && fi.isExecutable();
}

// Found on PATH, or given as a path that is executable.
std::optional<QString> findProgram(const QString& name) {
  if (name.contains('/')) return isExecutableFile(name) ? std::optional<QString>(name) : std::nullopt;
  const QString found = QStandardPaths::findExecutable(name);
  if (found.isEmpty()) return std::nullopt;
  return found;
}

// Arguments that make each terminal run one program; unknown ones get the common "-e".
QStringList runArguments(const QString& terminal, const QString& script) {
  // Only the file name is compared, so /usr/bin/kitty is treated as kitty, but a link under
  // another name gets "-e".
  const QString name = QFileInfo(terminal).fileName();
  if (name == "gnome-terminal" || name == "kgx" || name == "ptyxis") return {"--", script};
  if (name == "xfce4-terminal" || name == "mate-terminal") return {"-x", script};
  if (name == "kitty" || name == "foot" || name == "wezterm") {
    if (name == "wezterm") return {"start", "--", script};
    return {script};
  }
  return {"-e", script};
}

// Empty until setTerminalLauncher() fills it; while it is empty, openInTerminal() starts the
// process itself. Nothing locks it, so set it before other threads open terminals.
TerminalLauncher& launcher() {
  static TerminalLauncher fn;
  return fn;
}

bool hasDisplay() {
  // A variable that is set but empty counts as no display.
  return !qEnvironmentVariable("DISPLAY").isEmpty() || !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

// The first `count` characters without splitting a surrogate pair.
QString prefixChars(const QString& text, int count) {
  if (text.size() <= count) return text;
  int cut = count;
  // With count 300, a high surrogate at index 299 would lose its partner, so 299 units are kept.
  // The count must be at least 1 for at(cut - 1) to be valid.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut);
}
}  // namespace

QStringList toolFolders() {
  return ToolSearch::folders();
}

std::optional<QString> cli(const QString& tool) {
  return ToolSearch::find(tool);
}

// A plain line search, not a TOML parse: the table header must start its line and name the
// permission_request hook. The values under it are not looked at.
bool codexTrusted() {
  const QString text = readText(Paths::home() + "/.codex/config.toml");
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
    if (line.startsWith("[hooks.state.") && line.contains("hooks.json:permission_request")) return true;
  return false;
}

bool geminiSignedIn() {
  // Being set is enough, even with an empty value.
  if (qEnvironmentVariableIsSet("GEMINI_API_KEY")) return true;
  return readText(Paths::home() + "/.gemini/settings.json").contains("selectedType");
}

// Gemini's step depends on its program being found, Codex's on installed(); other kinds have no
// step.
std::optional<SetupStep> setupStep(AgentKind kind) {
  switch (kind) {
    case AgentKind::gemini:
      if (cli("gemini") && !geminiSignedIn()) return SetupStep{L("Chưa đăng nhập"), L("Đăng nhập"), "gemini"};
      return std::nullopt;
    case AgentKind::codex:
      if (installed(AgentKind::codex) && !codexTrusted())
        return SetupStep{L("Chưa Trust trong Codex"), L("Mở Codex"), "codex"};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

QString setupScriptPath(const QString& command) {
  QString name = command;
  static const QRegularExpression unsafe("[^A-Za-z0-9._-]");
  // Each character outside the set becomes one underscore, slashes included, so the name stays a
  // single path component: "codex login" gives codex_login-setup.command.
  name.replace(unsafe, "_");
  return Paths::runtimeDir() + "/setup/" + name + "-setup.command";
}

QByteArray setupScript(const QString& command) {
  // A login shell picks up the user's PATH; the tool folders we search are added in case the
  // profile does not name them.
  QByteArray s = "#!/bin/sh -l\n";
  s += "cd ~\n";
  s += "PATH=\"$HOME/.local/bin:$HOME/.npm-global/bin:$HOME/.opencode/bin:/usr/local/bin:$PATH\"; export "
       "PATH\n";
  s += command.toUtf8() + "\n";
  return s;
}

std::optional<TerminalLaunch> terminalFor(const QString& script) {
  const QString chosen = qEnvironmentVariable("TERMINAL").trimmed();
  if (!chosen.isEmpty()) {
    // TERMINAL may carry arguments of its own: "kitty --single-instance" becomes the program kitty
    // with --single-instance ahead of the script. If that program is not found, the list below is
    // tried.
    QStringList parts = QProcess::splitCommand(chosen);
    if (!parts.isEmpty()) {
      if (std::optional<QString> program = findProgram(parts.takeFirst()))
        return TerminalLaunch{*program, parts + runArguments(*program, script)};
    }
  }
  for (const char* name : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "kitty",
                           "alacritty", "xterm"}) {
    if (std::optional<QString> program = findProgram(name)) {
      const QStringList args =
          QString(name) == "x-terminal-emulator" ? QStringList{"-e", script} : runArguments(*program, script);
      return TerminalLaunch{*program, args};
    }
  }
  return std::nullopt;
}

void setTerminalLauncher(TerminalLauncher fn) {
  launcher() = std::move(fn);
}

// Returns the script's path when it was written but no terminal opened, for the caller to offer.
// Nothing is returned when a terminal started, and also when the script could not be written,
// which is only logged.
std::optional<QString> openInTerminal(const QString& command) {
  const QString script = setupScriptPath(command);
  // The terminal runs whatever stands at this path when it starts: only a folder nobody else can
  // reach keeps the script from being swapped or pointed elsewhere meanwhile.
  QString error;
  if (Paths::ensurePrivateDir(QFileInfo(script).absolutePath(), true) == Paths::PrivateDir::refused) {
    error = QStringLiteral("its folder is not private");
  } else if (writeOwnFile(script, setupScript(command), &error, 0755)) {
    // A non-empty error means failure below, so any text left by a successful write must go.
    error.clear();
  } else if (error.isEmpty()) {
    error = QStringLiteral("it could not be written");
  }
  if (!error.isEmpty()) {
    appLog(QStringLiteral("app.log"), QStringLiteral("setup script %1 not written: %2").arg(script, error));
    return std::nullopt;
  }
  std::optional<TerminalLaunch> launch;
  // The script is already written here, so a path returned without a display still names a real
  // file.
  if (hasDisplay()) launch = terminalFor(script);
  if (!launch) return script;
  // The terminal is the user's window and lives as long as they want it: it is started detached.
  const bool started = launcher()
                           ? launcher()(*launch)
                           : QProcess::startDetached(launch->program, launch->arguments, Paths::home());
  if (!started) return script;
  return std::nullopt;
}

// Blocks until codex ends or the timeout passes, so threads that must stay responsive use
// codexReply(). Returns the logged line, or an empty string when nothing was run.
QString codexReplyNow(const QString& thread, const QString& message) {
  if (thread.isEmpty() || message.isEmpty()) return QString();
  const std::optional<QString> codex = cli("codex");
  if (!codex) return QString();
  ProcessOptions options;
  options.timeoutMs = kCodexReplyTimeoutMs;
  options.maxOutputBytes = 1024 * 1024;
  const ProcessResult r = runProcess(*codex, {"queue", "--thread", thread, "--message", message}, options);
  QString line;
  if (!r.started) {
    line = "codex queue failed to start: could not run " + *codex;
  } else {
    // Standard output comes first: 300 characters of it leave no room for standard error.
    const QString output = prefixChars(QString::fromUtf8(r.out + r.err), 300);
    const QString status = r.timedOut ? QString("timed out after %1 s").arg(kCodexReplyTimeoutMs / 1000)
                                      : "exit " + QString::number(r.exitCode);
    line = "codex queue " + thread + " → " + status + " " + output;
  }
  appLog("asks.log", line);
  return line;
}

void codexReply(const QString& thread, const QString& message) {
  if (thread.isEmpty() || message.isEmpty()) return;
  // The lambda holds its own copies, since the caller's strings may be gone when it runs. The
  // returned line is dropped; the log keeps it.
  QThreadPool::globalInstance()->start([thread, message] { codexReplyNow(thread, message); });
}
std::optional<WatchItem> agentItem(AgentKind kind, const QList<WatchItem>& items) {
  const QList<PresetGroup>& groups = presetGroups();
  // Only the first preset group is used, and first() needs a list that is not empty.
  if (groups.isEmpty()) return std::nullopt;
  return agentItem(kind, groups.first().items, items);
}

}  // namespace AgentAsks
