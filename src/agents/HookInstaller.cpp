/*
 * Adds our hook to an agent's settings file, takes it out again, and tells whether it is there.
 * setInstalled settles the path and branches: setOpenCode treats the generated plugin as one whole
 * text, while setJson parses the file, drops our earlier entries and appends a fresh one when
 * turning on. Both look at the file through presence first and write last through writeSettings,
 * so a file that cannot be read is refused before anything changes. In the JSON lists our entries
 * are known only by their command text, so command and isOurCommand have to agree. The executable
 * override is the one piece of shared state, and it feeds both the commands and the plugin.
 */
#include "agents/HookInstaller.h"

#include "agents/ClaudeDir.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace AgentAsks {
namespace {
// Agents' settings files are small; anything larger is not one we should rewrite.
constexpr qint64 kMaxSettingsBytes = 8 * 1024 * 1024;
// The opening words of the generated plugin. setOpenCode compares the whole file with freshly
// generated text, so a change here makes the next install rewrite a plugin that is already in
// place.
const char* const kPluginMarker = "// Written by Quillmaren:";

// A function-local static is built on first use, so it does not depend on initialisation order
// across files. It is returned by reference because setExecutablePathOverride assigns through it.
QString& executableOverride() {
  static QString path;
  return path;
}

// The key our list sits under in the settings file. It has to stay in step with expectedEvents in
// HookProcess.cpp: a payload naming an event that is not expected there gets the pass answer and
// the user is never asked. OpenCode yields an empty string because it has no such list, and
// setInstalled and installed branch off before asking for one.
QString eventKey(AgentKind kind) {
  switch (kind) {
    case AgentKind::claude:
    case AgentKind::codex:
      return "PermissionRequest";
    case AgentKind::gemini:
      return "BeforeTool";
    case AgentKind::antigravity:
      return "PreToolUse";
    case AgentKind::cursor:
      return "beforeShellExecution";
    case AgentKind::opencode:
      break;
  }
  return QString();
}

// Cursor takes the bare command, so its entry is returned before the fields the other agents get
// are added.
QJsonObject hookEntry(AgentKind kind) {
  QJsonObject entry{{"command", command(kind)}};
  if (kind == AgentKind::cursor) return entry;
  entry["type"] = "command";
  // Gemini counts in milliseconds, so 600000 is the same 600 seconds the others get. HookGate's
  // own deadline of 590 seconds ends sooner, which leaves the hook time to print its answer before
  // the agent gives up on it.
  entry["timeout"] = kind == AgentKind::gemini ? 600000 : 600;
  if (kind == AgentKind::gemini) entry["name"] = "quillmaren";
  return entry;
}

// The object placed in the agent's list: a matcher group, or for Cursor the entry itself.
QJsonObject hookGroup(AgentKind kind) {
  const QJsonObject entry = hookEntry(kind);
  switch (kind) {
    case AgentKind::cursor:
      return entry;
    // The matcher is a list of alternatives, and a tool that is not named in it does not start the
    // hook. A tool that asks the user something is named beside those that run commands or change
    // files.
    case AgentKind::gemini:
      return {{"matcher", "run_shell_command|write_file|replace|web_fetch|ask_user"},
              {"hooks", QJsonArray{entry}}};
    case AgentKind::antigravity:
      return {{"matcher",
               "run_command|write_to_file|replace_file_content|multi_replace_file_content|ask_question"},
              {"hooks", QJsonArray{entry}}};
    default:
      return {{"matcher", "*"}, {"hooks", QJsonArray{entry}}};
  }
}

// A missing "command" reads as undefined and one of another type is no string, so both count as
// not ours.
bool commandIsOurs(const QJsonObject& object) {
  const QJsonValue c = object.value("command");
  return c.isString() && isOurCommand(c.toString());
}

// Drops our entries: a group that is ours itself goes, a group that holds ours beside the user's
// own commands keeps those commands. Anything that is not an object is kept as it is.
QJsonArray withoutOurs(const QJsonArray& list, bool* removed) {
  // `removed` is only ever set to true here, so the caller has to start it at false. The order of
  // the entries that stay is kept.
  QJsonArray out;
  for (const QJsonValue& v : list) {
    if (!v.isObject()) {
      out.append(v);
      continue;
    }
    QJsonObject group = v.toObject();
    if (commandIsOurs(group)) {
      *removed = true;
      continue;
    }
    const QJsonValue inner = group.value("hooks");
    if (inner.isArray()) {
      QJsonArray kept;
      // Noted apart from `kept` being empty, so that a group whose "hooks" list the user left
      // empty is not mistaken for one we emptied.
      bool dropped = false;
      for (const QJsonValue& h : inner.toArray()) {
        if (h.isObject() && commandIsOurs(h.toObject())) {
          dropped = true;
          continue;
        }
        kept.append(h);
      }
      if (dropped) {
        *removed = true;
        // With "hooks" holding [ours, lint] the group stays with [lint]; with only [ours] nothing
        // would be left to run, so the whole group goes.
        if (kept.isEmpty()) continue;
        group["hooks"] = kept;
      }
    }
    out.append(group);
  }
  return out;
}

// Turns text into a JavaScript string literal with its quotes. The executable's path may hold
// quotes, backslashes or control characters, and any of them written raw could break the generated
// plugin.
QString jsString(const QString& text) {
  QString out = "\"";
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029)
          out += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else
          out += c;
    }
  }
  return out + "\"";
}

// Missing and unreadable are kept apart because a missing file may be created, while one that is
// there but cannot be read must not be overwritten.
enum class Presence { missing, unreadable, present };

// A path that names nothing is missing; a dangling link, a folder or a FIFO is there but unreadable.
Presence presence(const QString& path, QByteArray* bytes) {
  // exists() follows links, so a dangling link reports false there; isSymLink() is what keeps it
  // from counting as missing. `bytes` is filled only when the result is present.
  const QFileInfo fi(path);
  if (!fi.exists() && !fi.isSymLink()) return Presence::missing;
  std::optional<QByteArray> read = readRegularFile(path, kMaxSettingsBytes);
  if (!read) return Presence::unreadable;
  *bytes = *read;
  return Presence::present;
}

// The result says not ok and unchanged, so a caller must use it only while the settings file
// itself is still as it was.
HookEdit failure(const QString& path, const QString& what) {
  return {false, false, path + ": " + what};
}

// Writes through the link when the settings file is a symlink (dotfile managers keep them so).
QString writeTarget(const QString& path) {
  const QFileInfo fi(path);
  if (fi.isSymLink()) {
    const QString target = fi.symLinkTarget();
    if (!target.isEmpty()) return target;
  }
  return path;
}

// One backup per file, holding the version before this edit: an older backup goes first (a failure
// to delete it shows as a failed copy).
bool backUp(const QString& path) {
  const QString backup = path + kBackupSuffix;
  QFile::remove(backup);
  return QFile::copy(path, backup);
}

// Failures name `path`, the file the caller asked about, even when the bytes go to the target of a
// link.
HookEdit writeSettings(const QString& path, const QByteArray& bytes) {
  const QString target = writeTarget(path);
  // The agent's own folder, which may well be a link into the user's dotfiles.
  if (!Paths::makeDirs(QFileInfo(target).absolutePath(), 0700))
    return failure(path, "the folder could not be created");
  if (!writeFileAtomic(target, bytes)) return failure(path, "the file could not be written");
  return {true, true, {}};
}

HookEdit setOpenCode(bool on, const QString& path) {
  if (!on) {
    QByteArray ignored;
    if (presence(path, &ignored) == Presence::unreadable)
      return failure(path, "the file exists but cannot be read; it was left as it is");
    // A missing file, or one whose text has no "--hook", is reported as ok and unchanged, and
    // nothing is deleted.
    if (!installed(AgentKind::opencode, path)) return {};
    if (!QFile::remove(path)) return failure(path, "the plugin could not be deleted");
    return {true, true, {}};
  }
  const QByteArray plugin = openCodePlugin().toUtf8();
  QByteArray existing;
  switch (presence(path, &existing)) {
    case Presence::unreadable:
      return failure(path, "the file exists but cannot be read; it was left as it is");
    case Presence::present:
      // The same text again needs neither a write nor a new backup. The text holds the
      // executable's path, so a moved program differs here and the plugin is renewed.
      if (existing == plugin) return {};
      if (!backUp(path))
        return failure(path, "the backup copy could not be made; the file was left as it is");
      break;
    case Presence::missing:
      break;
  }
  return writeSettings(path, plugin);
}

// Works on a parsed copy in memory, so each refusal on the way down leaves the file untouched.
// Backup and write come only once the new content is complete.
HookEdit setJson(bool on, AgentKind kind, const QString& path) {
  QByteArray bytes;
  const Presence state = presence(path, &bytes);
  if (state == Presence::unreadable)
    return failure(path, "the file exists but cannot be read; it was left as it is");

  QJsonObject root;
  // An empty file is taken as an empty object instead of being handed to the parser, which would
  // report an error for it.
  if (state == Presence::present && !bytes.isEmpty()) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
      return failure(path, "the file is not valid JSON (" + err.errorString() + " at offset " +
                               QString::number(err.offset) + "); it was left as it is");
    if (!doc.isObject()) return failure(path, "the file does not hold a JSON object; it was left as it is");
    root = doc.object();
  }

  bool removed = false;
  // Antigravity's hooks sit under a top-level key of our own, so there is no shared list to
  // search: setting the key replaces our old entry and removing it takes out all of ours.
  if (kind == AgentKind::antigravity) {
    removed = root.contains("quillmaren");
    if (on)
      root["quillmaren"] = QJsonObject{{"PreToolUse", QJsonArray{hookGroup(kind)}}};
    else
      root.remove("quillmaren");
  } else {
    const QString event = eventKey(kind);
    const QJsonValue hooksValue = root.value("hooks");
    // Undefined and null may pass as empty. Any other type is refused, because toObject() would
    // turn it into an empty object and the user's value would be lost on writing; the list below
    // is checked for the same reason.
    if (!hooksValue.isUndefined() && !hooksValue.isNull() && !hooksValue.isObject())
      return failure(path, "\"hooks\" is not an object; the file was left as it is");
    QJsonObject hooks = hooksValue.toObject();
    const QJsonValue listValue = hooks.value(event);
    if (!listValue.isUndefined() && !listValue.isNull() && !listValue.isArray())
      return failure(path, "\"hooks\" → \"" + event + "\" is not a list; the file was left as it is");
    // Ours is taken out even when turning on, so installing twice leaves one entry, and an entry
    // with an old path is replaced. For [ours-old, user] the result is [user, ours-new].
    QJsonArray list = withoutOurs(listValue.toArray(), &removed);
    if (on) list.append(hookGroup(kind));
    // An event left without entries loses its key, and below "hooks" goes too once it is empty, so
    // no empty shells of ours stay behind.
    if (list.isEmpty())
      hooks.remove(event);
    else
      hooks[event] = list;
    // Cursor's file keeps its "hooks" object even when empty, and gets a "version" only where it
    // has none, so a number already there is not changed.
    if (kind == AgentKind::cursor) {
      root["hooks"] = hooks;
      if (!root.contains("version")) root["version"] = 1;
    } else if (hooks.isEmpty()) {
      root.remove("hooks");
    } else {
      root["hooks"] = hooks;
    }
  }
  // Nothing of ours to take out of the user's file: it stays as it is. A missing file is written
  // with the bare structure, as an install followed by a removal would leave it.
  if (!on && !removed && state == Presence::present) return {};

  const QByteArray out = QJsonDocument(root).toJson(QJsonDocument::Indented);
  // QJsonObject keeps its keys sorted, so the first rewrite may change key order and spacing.
  // After that the output is stable, and an install that changes nothing stops here without
  // touching the file or its backup.
  if (state == Presence::present && out == bytes) return {};
  if (state == Presence::present && !bytes.isEmpty() && !backUp(path))
    return failure(path, "the backup copy could not be made; the file was left as it is");
  return writeSettings(path, out);
}
}  // namespace

QString settingsFile(AgentKind kind) {
  const QString home = Paths::home();
  switch (kind) {
    case AgentKind::claude:
      return claudeDir() + "/settings.json";
    case AgentKind::codex:
      return home + "/.codex/hooks.json";
    case AgentKind::gemini:
      return home + "/.gemini/settings.json";
    case AgentKind::antigravity:
      return home + "/.gemini/config/hooks.json";
    case AgentKind::cursor:
      return home + "/.cursor/hooks.json";
    case AgentKind::opencode:
      return Paths::configHome() + "/opencode/plugins/quillmaren.js";
  }
  return QString();
}

// The order matters: an override wins, then Qt's answer, which needs an application object, then
// the kernel's link to the running program. The fixed path is used only when all of these are
// empty.
QString executablePath() {
  if (!executableOverride().isEmpty()) return executableOverride();
  QString path;
  if (QCoreApplication::instance()) path = QCoreApplication::applicationFilePath();
  if (path.isEmpty()) path = QFileInfo("/proc/self/exe").symLinkTarget();
  return path.isEmpty() ? QStringLiteral("/usr/bin/quillmaren") : path;
}

// Affects commands and plugins generated from now on. Files already written keep the old path
// until setInstalled runs on them again.
void setExecutablePathOverride(const QString& path) {
  executableOverride() = path;
}

// Inside single quotes a shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: /opt/it's/quillmaren becomes
// '/opt/it'\''s/quillmaren'.
QString command(AgentKind kind) {
  QString path = executablePath();
  path.replace("'", "'\\''");
  return "'" + path + "' --hook " + AgentKinds::raw(kind);
}

bool isOurCommand(const QString& command) {
  if (command.contains("Quillmaren") && command.contains("--hook")) return true;
  // Takes the path with or without the closing quote: '/usr/bin/quillmaren' --hook codex matches.
  // A program called quillmaren-hook does not, since only a quote or a space may follow the name.
  // If the executable's name changes, this has to follow, or removal would no longer find our
  // entries.
  static const QRegularExpression installed(R"(/quillmaren'?\s+--hook(\s|$))");
  return installed.match(command).hasMatch();
}

// Looks at the same two levels as withoutOurs, so what is reported as installed is also what a
// removal takes out.
bool isOurs(const QJsonObject& object) {
  if (commandIsOurs(object)) return true;
  const QJsonValue inner = object.value("hooks");
  if (!inner.isArray()) return false;
  for (const QJsonValue& h : inner.toArray())
    if (h.isObject() && commandIsOurs(h.toObject())) return true;
  return false;
}

QString openCodePlugin() {
  // OpenCode publishes each permission request on its event bus and waits for a reply through its
  // server; the plugin's own "permission.ask" hook is declared but never called. So the plugin
  // follows the bus: an asked request goes to the hook process, the notch's answer goes back
  // through the plugin's client, and an answer given in OpenCode itself ends the hook's wait.
  QString js;
  js += QString(kPluginMarker) +
        " answers OpenCode's permission prompts from the notch. Turn it off in Quillmaren.\n";
  js += "import { spawn } from \"node:child_process\";\n\n";
  js += "const executable = " + jsString(executablePath()) + ";\n\n";
  // The raw string ends at the first closing parenthesis followed by a double quote, so the script
  // must not contain that pair. In it, `seen` keeps a request that arrives under several event
  // names from being asked twice. When OpenCode reports a reply, the waiting child gets SIGTERM;
  // its close event resolves ask with whatever was printed, and empty output fails to parse, so no
  // reply is posted.
  js += R"(// Hook processes still waiting for the notch, by permission request id, and every id asked once.
/** @type {Map<string, import("node:child_process").ChildProcess>} */
const waiting = new Map();
/** @type {Set<string>} */
const seen = new Set();

/**
 * @param {string} id
 * @param {Record<string, unknown>} request
 * @returns {Promise<string>}
 */
function ask(id, request) {
  return new Promise((resolve) => {
    let out = "";
    let child;
    try {
      child = spawn(executable, ["--hook", "opencode"], { stdio: ["pipe", "pipe", "ignore"] });
    } catch {
      resolve("");
      return;
    }
    waiting.set(id, child);
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      out += chunk;
    });
    child.on("error", () => {
      waiting.delete(id);
      resolve("");
    });
    child.on("close", () => {
      waiting.delete(id);
      resolve(out);
    });
    child.stdin.on("error", () => {});
    child.stdin.end(JSON.stringify(request));
  });
}

// The notch's answers as OpenCode's permission replies; "ask" leaves the prompt to OpenCode.
/** @type {Record<string, "once" | "reject">} */
const replies = { allow: "once", deny: "reject" };
const askedEvents = ["permission.asked", "permission.v2.asked", "permission.updated"];
const repliedEvents = ["permission.replied", "permission.v2.replied"];

/** @type {import("@opencode-ai/plugin").Plugin} */
export const QuillmarenPlugin = async ({ client, directory }) => {
  /**
   * @param {string} type
   * @param {any} request
   */
  async function answer(type, request) {
    if (!request || typeof request.id !== "string" || typeof request.sessionID !== "string") return;
    if (seen.has(request.id)) return;
    seen.add(request.id);
    const out = await ask(request.id, { ...request, hook_event_name: type, cwd: directory });
    /** @type {"once" | "reject" | undefined} */
    let response;
    try {
      response = replies[JSON.parse(out).status];
    } catch {
      // no answer: OpenCode asks in its own window
    }
    if (!response) return;
    try {
      await client.postSessionIdPermissionsPermissionId({
        path: { id: request.sessionID, permissionID: request.id },
        body: { response },
      });
    } catch {
      // already answered in OpenCode, or the session is gone
    }
  }

  return {
    event: async ({ event }) => {
      const e = /** @type {any} */ (event);
      if (!e || typeof e.type !== "string") return;
      const body = e.properties ?? e.data;
      if (askedEvents.includes(e.type)) {
        // Not awaited: OpenCode's events keep flowing while the notch waits for the user.
        void answer(e.type, body);
      } else if (repliedEvents.includes(e.type) && body) {
        const child = waiting.get(body.requestID ?? body.permissionID);
        if (child) child.kill("SIGTERM");
      }
    },
  };
};
)";
  return js;
}

// Each step that fails returns false. A parse error needs no check of its own, since it gives a
// document that is not an object.
bool installed(AgentKind kind, const std::optional<QString>& file) {
  const QString path = file.value_or(settingsFile(kind));
  const std::optional<QByteArray> bytes = readRegularFile(path, kMaxSettingsBytes);
  if (!bytes) return false;
  if (kind == AgentKind::opencode) return QString::fromUtf8(*bytes).contains("--hook");
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
  if (!doc.isObject()) return false;
  const QJsonObject root = doc.object();
  if (kind == AgentKind::antigravity) return root.contains("quillmaren");
  const QJsonValue hooks = root.value("hooks");
  if (!hooks.isObject()) return false;
  const QJsonValue list = hooks.toObject().value(eventKey(kind));
  if (!list.isArray()) return false;
  for (const QJsonValue& v : list.toArray())
    if (v.isObject() && isOurs(v.toObject())) return true;
  return false;
}

// `file` replaces only the path; the agent kind still decides the format and the entry written.
HookEdit setInstalled(bool on, AgentKind kind, const std::optional<QString>& file) {
  const QString path = file.value_or(settingsFile(kind));
  if (kind == AgentKind::opencode) return setOpenCode(on, path);
  return setJson(on, kind, path);
}
}  // namespace AgentAsks
