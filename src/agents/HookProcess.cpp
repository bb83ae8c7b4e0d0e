/*
 * Runs one hook call from payload to printed answer. runHook reads standard input within the
 * deadline and passes the bytes to hookRun, which first settles the cases that need no user: an
 * unreadable payload, an unexpected event, an agent that approves by itself, no running
 * application. Otherwise it writes an ask file, posts a notice and polls for the reply file until
 * an answer comes or waiting has lost its point. Failures end in the agent's pass answer, which
 * leaves the question to the agent. What depends on transcripts, sessions and processes goes
 * through HookServices, so it can be replaced.
 */
#include "agents/HookProcess.h"

#include "agents/AgentAsks.h"
#include "agents/AskNoticeSender.h"
#include "agents/AskSummary.h"
#include "agents/ClaudeSession.h"
#include "agents/HookAnswers.h"
#include "agents/Transcripts.h"
#include "platform/AppLock.h"
#include "platform/FileWait.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"

#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {
constexpr qint64 kSettingsLimit = 4 * 1024 * 1024;
constexpr qint64 kReplyLimit = 1 << 20;

// "/srv/site/" loses its trailing slash and gives "site". A text without a slash comes back whole,
// because lastIndexOf gives -1 and the cut starts at 0. "/" gives an empty string.
QString lastComponent(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  return p.mid(p.lastIndexOf('/') + 1);
}

// No reply counts as a pass. When the agent's pass is to say nothing, the result is empty bytes
// without even a newline.
QByteArray answerLine(const std::optional<AskReply>& reply, const QJsonObject& input, AgentKind kind) {
  auto text = AgentAsks::output(reply.value_or(AskReply::pass()), input, kind);
  if (!text) return {};
  return text->toUtf8() + '\n';
}

// readlink does not end the text with a zero byte, so only the n bytes it reports are taken. A
// failed call gives an empty string.
QString readLink(const QString& path) {
  QByteArray buf(4096, '\0');
  const QByteArray p = QFile::encodeName(path);
  const ssize_t n = ::readlink(p.constData(), buf.data(), size_t(buf.size()));
  if (n <= 0) return {};
  return QFile::decodeName(buf.left(n));
}

}  // namespace

namespace AgentAsks {
// Binds each service to its real implementation. The code below tests a service before calling it,
// so one left empty merely switches off the step that needs it.
HookServices HookServices::standard() {
  HookServices s;
  s.tail = [](const QString& path) { return AgentAsks::tail(path); };
  s.codexTurn = [](const QString& path) { return AgentAsks::codexTurn(path); };
  s.pendingCall = [](AgentKind kind, const QString& tool, const std::optional<QJsonObject>& input,
                     const QList<QJsonObject>& lines) {
    return AgentAsks::pendingCall(kind, tool, input, lines);
  };
  s.settled = [](AgentKind kind, const QString& call, const QList<QJsonObject>& lines) {
    return AgentAsks::settled(kind, call, lines);
  };
  s.claudeSessionName = [](const QString& sessionId) -> std::optional<QString> {
    const std::optional<ClaudeSession> session = ClaudeSession::find(sessionId);
    return session ? session->name : std::nullopt;
  };
  s.processFolder = [](qint32 pid) { return readLink(QStringLiteral("/proc/%1/cwd").arg(pid)); };
  return s;
}

// An unknown agent name is handled as Claude instead of failing, so the run still has a kind to
// shape its answer by.
AgentKind hookKind(const QString& agent) {
  return AgentKinds::fromRaw(agent).value_or(AgentKind::claude);
}

// Has to cover every event name the installer registers or the OpenCode plugin forwards. An empty
// list would turn away every payload that names its event.
QStringList expectedEvents(AgentKind kind) {
  switch (kind) {
    case AgentKind::claude:
    case AgentKind::codex:
      return {QStringLiteral("PermissionRequest")};
    case AgentKind::gemini:
      return {QStringLiteral("BeforeTool")};
    case AgentKind::antigravity:
      return {QStringLiteral("PreToolUse")};
    case AgentKind::cursor:
      return {QStringLiteral("beforeShellExecution")};
    case AgentKind::opencode:
      // The plugin passes on the bus event it saw; "permission.ask" is the plugin hook of old.
      return {QStringLiteral("permission.asked"), QStringLiteral("permission.v2.asked"),
              QStringLiteral("permission.updated"), QStringLiteral("permission.ask")};
  }
  return {};
}

// The view borrows from `utf8`, which therefore has to outlive the search. The comparison is
// exact, including case.
bool isAutoApproval(const QString& mode) {
  const QByteArray utf8 = mode.toUtf8();
  const std::string_view text(utf8.constData(), size_t(utf8.size()));
  return std::find(HookGate::kAutoApprovalModes.begin(), HookGate::kAutoApprovalModes.end(), text) !=
         HookGate::kAutoApprovalModes.end();
}

bool selfApproved(const QString& mode, const QString& tool) {
  // A question needs the user whatever the mode: the agent cannot answer it for them.
  static const QStringList questionTools{"request_user_input", "ask_question"};
  // "bypassPermissions" with an ordinary tool is approved by the agent itself; the same mode with
  // "ask_question" is not, and goes on to the user.
  return isAutoApproval(mode) && !questionTools.contains(tool);
}

// Gives the mode only for agents where this step looks it up: Antigravity from its config file,
// Codex from the payload or its transcript. For the others it is empty, so hookRun does not take
// the self-approved way out for them.
std::optional<QString> approvalMode(AgentKind kind, const QJsonObject& input,
                                    const QString& antigravityConfig, const HookServices& services) {
  if (kind == AgentKind::antigravity) {
    auto bytes = readRegularFile(antigravityConfig, kSettingsLimit);
    if (!bytes) return std::nullopt;
    auto root = parseJsonObject(*bytes);
    if (!root) return std::nullopt;
    const QJsonValue preset = root->value("userSettings").toObject().value("permissionPreset");
    if (!preset.isString()) return std::nullopt;
    return preset.toString();
  }
  if (kind == AgentKind::codex) {
    const QJsonValue mode = input.value("permission_mode");
    // "default" does not settle the matter, so it falls through to the reviewer recorded for the
    // current turn in the transcript. Any other text is the answer as it stands.
    if (mode.isString() && mode.toString() != QLatin1String("default")) return mode.toString();
    const QJsonValue transcript = input.value("transcript_path");
    if (transcript.isString() && services.codexTurn) {
      auto turn = services.codexTurn(transcript.toString());
      if (turn && turn->value("approvals_reviewer").isString())
        return turn->value("approvals_reviewer").toString();
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Tries the most telling name first: Claude's own session name, the payload's folder, the parent
// process's folder, and last the agent's display name.
QString sessionName(AgentKind kind, const QJsonObject& input, qint32 parentPid,
                    const HookServices& services) {
  if (kind == AgentKind::claude && input.value("session_id").isString() && services.claudeSessionName) {
    if (auto name = services.claudeSessionName(input.value("session_id").toString())) return *name;
  }
  std::optional<QString> folder;
  // A "cwd" that is an empty string still keeps "workspacePaths" from being looked at; the name
  // then comes from the parent's folder.
  if (input.value("cwd").isString()) {
    folder = input.value("cwd").toString();
  } else if (input.value("workspacePaths").isArray()) {
    const QJsonArray paths = input.value("workspacePaths").toArray();
    bool allStrings = !paths.isEmpty();
    for (const QJsonValue& p : paths) allStrings = allStrings && p.isString();
    if (allStrings) folder = paths.first().toString();
  }
  if (folder && !folder->isEmpty()) return lastComponent(*folder);
  if (services.processFolder && parentPid > 0) {
    const QString parentFolder = services.processFolder(parentPid);
    if (!parentFolder.isEmpty()) {
      const QString name = lastComponent(parentFolder);
      if (!name.isEmpty()) return name;
    }
  }
  return AgentKinds::displayName(kind);
}

QByteArray hookRun(const QString& agent, const QByteArray& inputBytes, const HookOptions& options) {
  const AgentKind kind = hookKind(agent);
  const auto parsed = parseJsonObject(inputBytes);
  if (!parsed) return answerLine(std::nullopt, QJsonObject(), kind);
  const QJsonObject input = *parsed;

  const QJsonValue event = input.value("hook_event_name");
  // Only an event that is named and unexpected is turned away. A payload without a
  // "hook_event_name" goes on.
  if (event.isString() && !expectedEvents(kind).contains(event.toString()))
    return answerLine(std::nullopt, input, kind);

  const QString antigravityConfig = Paths::home() + QStringLiteral("/.gemini/config/config.json");
  QString toolName;
  if (input.value("tool_name").isString()) {
    toolName = input.value("tool_name").toString();
  } else if (input.value("toolCall").toObject().value("name").isString()) {
    toolName = input.value("toolCall").toObject().value("name").toString();
  }

  const auto mode = approvalMode(kind, input, antigravityConfig, options.services);
  // Comes before the check for the application, because this answer is the same whether or not it
  // runs. Antigravity needs an explicit allow; otherwise empty output leaves the agent to its own
  // approval.
  if (mode && selfApproved(*mode, toolName)) {
    if (kind == AgentKind::antigravity) return QByteArrayLiteral("{\"decision\":\"allow\"}\n");
    return {};
  }

  if (!appIsRunning()) return answerLine(std::nullopt, input, kind);

  // Taken once, before the wait. When the parent ends, the kernel gives this process a new one, so
  // a changed number later means the agent that asked is gone.
  const qint32 parentAtStart = qint32(::getppid());
  const QString session = sessionName(kind, input, parentAtStart, options.services);
  const QString id = newUuidText();
  AgentAsk ask = AgentAsks::ask(input, kind, id, qint32(::getpid()), session);
  ask.pidStart = AgentAsks::processStart(ask.pid);

  // A folder others could write to would let them answer: the agent asks in its own window instead.
  if (!ensureDir()) return answerLine(std::nullopt, input, kind);
  const QString askPath = askFile(id);
  const QString replyPath = replyFile(id);
  // Watched before the ask exists, so that no reply can come unseen; the poll stays as the fallback.
  FileWait replyWritten(dir(), QFileInfo(replyPath).fileName());
  FileIdentity written;
  // The identity is noted as the file is written, so askGone can tell this very file from another
  // one put at the same path.
  if (!writeOwnFile(askPath, fitted(ask).encode(), nullptr, 0600, &written))
    return answerLine(std::nullopt, input, kind);
  // The ask file gone or replaced (the folder renamed away, the file removed): no answer can come
  // through it any more, so the agent asks in its own window at once.
  auto askGone = [&] { return fileIdentity(askPath) != written; };

  AskNoticeSender notice;
  // Posted only after the ask file is in place, so whoever reacts to the notice finds something to
  // read.
  notice.post();
  if (options.askWritten) options.askWritten(askPath);

  std::optional<QString> transcript;
  if (input.value("transcript_path").isString()) transcript = input.value("transcript_path").toString();
  std::optional<QJsonObject> toolInput;
  if (input.value("tool_input").isObject()) toolInput = input.value("tool_input").toObject();

  QElapsedTimer clock;
  clock.start();
  const qint64 deadlineMs = qint64(options.deadlineSeconds * 1000.0);
  int polls = 0;
  std::optional<QString> callId;
  std::optional<AskReply> reply;
  const auto& s = options.services;
  for (;;) {
    // Checked before each wait, so a deadline already used up ends the loop without waiting and
    // the answer is a pass.
    if (clock.elapsed() >= deadlineMs) break;
    replyWritten.wait(options.pollMs);  // returns at once when the reply is written
    std::optional<AskReply> thisPoll;
    if (auto bytes = readOwnFile(replyPath, kReplyLimit)) thisPoll = AskReply::decode(*bytes);
    ++polls;
    // Runs on polls 10, 20 and so on. The reply was read just before, so an answer the application
    // wrote right before it ended still counts.
    if (polls % 10 == 0 && !appIsRunning()) {
      reply = thisPoll;
      break;
    }
    // Runs on polls 5, 10, 15 and so on, which keeps the transcript from being read on every poll.
    if (polls % 5 == 0) {
      if (qint32(::getppid()) != parentAtStart) {
        reply = thisPoll;
        break;
      }
      if (transcript && s.tail) {
        const QList<QJsonObject> lines = s.tail(*transcript);
        // The call may not be in the transcript yet, so the search repeats until it is found; the
        // id is then kept. Once that call is settled, the agent has moved on and no longer needs
        // the user.
        if (!callId && s.pendingCall) callId = s.pendingCall(kind, toolName, toolInput, lines);
        if (callId && s.settled && s.settled(kind, *callId, lines)) {
          reply = thisPoll;
          break;
        }
      }
    }
    if (thisPoll) {
      reply = thisPoll;
      break;
    }
    // Looked at after the reply, so an answer that arrives together with the ask file's removal is
    // not lost.
    if (askGone()) break;
  }

  // Every way out of the loop passes here, so neither file is left for a later run to stumble on.
  QFile::remove(askPath);
  QFile::remove(replyPath);
  const QByteArray out = answerLine(reply, input, kind);
  // A bus that never answered must not keep the answer from the agent.
  if (!notice.finish(1000)) {
    // _exit does not return to runHook, which otherwise prints the result, so the answer has to be
    // written here first.
    HookGate::print(std::string_view(out.constData(), size_t(out.size())));
    ::_exit(0);
  }
  return out;
}
}  // namespace AgentAsks

int runHook(const QString& agent, qint64 startedMs) {
  // Nothing may reach standard error, whatever Qt has to say.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  ::signal(SIGPIPE, SIG_IGN);  // an agent that stopped reading must not turn the exit status

  // Reading the payload counts against the deadline, counted from the command's start when it read
  // part of the time away: an agent that never closes stdin gets the answer of any other failure.
  const long long now = HookGate::monotonicMs();
  // A negative start means the caller has none. A start later than now is cut back to now, so the
  // time already spent cannot come out negative.
  const long long started = startedMs >= 0 ? std::min<long long>(startedMs, now) : now;
  const double deadline = HookGate::deadlineSeconds();
  const std::optional<std::string> input = HookGate::readPayload(started, (long long)(deadline * 1000.0));
  AgentAsks::HookOptions options;
  // What reading took is taken off the wait: 590 seconds with 2000 ms spent leaves 588. It stops
  // at zero, where hookRun does not wait at all.
  options.deadlineSeconds = std::max(0.0, deadline - double(HookGate::monotonicMs() - started) / 1000.0);
  const QByteArray out =
      AgentAsks::hookRun(agent, input ? QByteArray::fromStdString(*input) : QByteArray(), options);
  HookGate::print(std::string_view(out.constData(), size_t(out.size())));
  return 0;
}
