/*
 * Turns a hook payload, whose shape depends on the agent kind, into an AgentAsk, and gives the
 * ask's tool a display label. ask() settles the tool name first, then the JSON object that holds
 * the tool's arguments, and reads both the questions and the summary from that object. The
 * questions are read before the summary because the first question's text takes precedence over
 * the other summary sources. A key that is missing or of the wrong type is not an error: the next
 * source or a default is used. action() works from the stored tool name alone.
 */
#include "agents/AskSummary.h"

#include "l10n/L10n.h"
#include "platform/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

namespace {
// An empty array gives an empty list, not nullopt, so callers can tell it from a value that is no
// list of strings. One element of another type rejects the whole array.
std::optional<QStringList> stringList(const QJsonValue& v) {
  if (!v.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isString()) return std::nullopt;
    out.append(e.toString());
  }
  return out;
}

std::optional<QString> str(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

QList<AgentAsk::Question> readQuestions(const QJsonObject& toolInput) {
  const QJsonValue list = toolInput.value("questions");
  if (!list.isArray()) return {};
  QList<AgentAsk::Question> out;
  for (const QJsonValue& e : list.toArray()) {
    if (!e.isObject()) return {};  // one odd element and there are no questions at all
    const QJsonObject o = e.toObject();
    AgentAsk::Question q;
    // "question" wins over "title"; with neither, the entry is still kept, with empty text.
    q.question = str(o, "question").value_or(str(o, "title").value_or(QString()));
    q.header = str(o, "header");
    const QJsonValue opts = o.value("options");
    if (auto labels = stringList(opts)) {
      q.options = *labels;
    } else if (opts.isArray()) {
      // Objects count as options only when all elements are objects; one without a text "label" is
      // then left out. A mix such as ["a", {"label": "b"}] fits neither form and leaves the
      // options empty.
      bool allObjects = true;
      for (const QJsonValue& opt : opts.toArray()) allObjects = allObjects && opt.isObject();
      if (allObjects) {
        for (const QJsonValue& opt : opts.toArray()) {
          const QJsonValue label = opt.toObject().value("label");
          if (label.isString()) q.options.append(label.toString());
        }
      }
    }
    const QJsonValue ms = o.value("multiSelect");
    const QJsonValue ms2 = o.value("is_multi_select");
    // A boolean "multiSelect" decides even when it is false; "is_multi_select" is looked at only
    // when the first key is no boolean.
    q.multiSelect = ms.isBool() ? ms.toBool() : (ms2.isBool() ? ms2.toBool() : false);
    out.append(q);
  }
  return out;
}

QString summaryOf(const QJsonObject& toolInput, const QList<AgentAsk::Question>& questions) {
  if (!questions.isEmpty()) return questions.first().question;
  // The order is the precedence: {"description": "List files", "command": "ls -l"} gives "ls -l".
  // A list of strings is joined, so ["git", "status"] gives "git status".
  static const char* const keys[] = {"command",      "CommandLine", "file_path",  "TargetFile",
                                     "AbsolutePath", "url",         "Url",        "path",
                                     "pattern",      "query",       "description"};
  for (const char* key : keys) {
    const QJsonValue v = toolInput.value(QLatin1String(key));
    if (v.isString()) return v.toString();
    if (auto list = stringList(v)) return list->join(' ');
  }
  // No known key held text or a list of strings, so the whole argument object is shown as one line
  // of JSON.
  return QString::fromUtf8(QJsonDocument(toolInput).toJson(QJsonDocument::Compact));
}

// OpenCode names the tool as "action" (newer requests), "permission" (the bus event) or "type" (older).
std::optional<QString> openCodeTool(const QJsonObject& input) {
  for (const char* key : {"action", "permission", "type"})
    if (auto t = str(input, key)) return t;
  return std::nullopt;
}

}  // namespace

namespace AgentAsks {
QString cutSummary(const QString& text, int limit) {
  if (text.size() <= limit) return text;  // never more graphemes than code units
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  // Counting by grapheme keeps a letter and its combining mark together. With limit 2, "e" plus a
  // combining accent, then "xy", is four code units with boundaries at 2, 3 and 4; the second
  // boundary is 3, so the accented letter and "x" remain.
  while (finder.toNextBoundary() >= 0)
    if (++count == limit) return text.left(finder.position());
  return text;
}

AgentAsk ask(const QJsonObject& input, AgentKind kind, const QString& id, qint32 pid,
             const QString& session) {
  const QJsonValue callValue = input.value("toolCall");
  const QJsonObject call = callValue.isObject() ? callValue.toObject() : QJsonObject();

  QString tool;
  // The first source that yields a name wins, and the agent kind matters only when neither
  // "tool_name" nor the nested call's "name" is text.
  if (auto t = str(input, "tool_name")) {
    tool = *t;
  } else if (auto n = str(call, "name")) {
    tool = *n;
  } else if (kind == AgentKind::cursor) {
    tool = QStringLiteral("shell");
  } else if (kind == AgentKind::opencode && openCodeTool(input)) {
    tool = *openCodeTool(input);
  } else {
    tool = QStringLiteral("?");
  }

  QJsonObject toolInput;
  if (input.value("tool_input").isObject()) {
    toolInput = input.value("tool_input").toObject();
  } else if (call.value("args").isObject()) {
    toolInput = call.value("args").toObject();
  } else if (kind == AgentKind::cursor) {
    // The payload itself serves as the arguments here, which lets summaryOf find a top-level
    // "command".
    toolInput = input;
  }

  // For this kind the arguments come from "metadata" alone, replacing whatever was picked above.
  if (kind == AgentKind::opencode) {
    const QJsonValue meta = input.value("metadata");
    toolInput = meta.isObject() ? meta.toObject() : QJsonObject();
    // Without a "command", the best text found outside the metadata is put under "description",
    // replacing one already there. That key is last in summaryOf's list, so a "file_path" or "url"
    // in the metadata still wins.
    if (!toolInput.contains("command") && !input.isEmpty()) {
      std::optional<QString> description;
      if (auto res = stringList(input.value("resources"))) {
        description = res->join(' ');
      } else if (auto patterns = stringList(input.value("patterns"))) {
        description = patterns->join(' ');
      } else if (auto pattern = str(input, "pattern")) {
        description = pattern;
      } else if (auto patterns = stringList(input.value("pattern"))) {
        description = patterns->join(' ');  // the plugin API's permission gives a list too
      } else if (auto title = str(input, "title")) {
        description = title;
      }
      if (description) toolInput.insert("description", *description);
    }
  }

  AgentAsk a;
  a.id = id;
  a.pid = pid;
  a.session = session;
  a.tool = tool;
  a.questions = readQuestions(toolInput);
  a.summary = cutSummary(summaryOf(toolInput, a.questions));
  a.at = Clock::instance().now().toUTC();
  a.agent = kind;
  return a;
}
}  // namespace AgentAsks

QString AgentAsk::action() const {
  // Names are matched exactly, including case, so each spelling an agent may send needs its own
  // entry. A tool in none of the lists is shown by its raw name, unless it has the prefix tested
  // below.
  static const QStringList run{"Bash",  "bash",         "run_shell_command", "run_command",
                               "shell", "exec_command", "local_shell",       "Execute"};
  static const QStringList edit{"Edit",
                                "edit",
                                "Write",
                                "write",
                                "MultiEdit",
                                "NotebookEdit",
                                "write_file",
                                "replace",
                                "write_to_file",
                                "replace_file_content",
                                "multi_replace_file_content",
                                "apply_patch",
                                "ApplyPatch",
                                "Create"};
  static const QStringList read{"Read", "read_file", "view_file"};
  static const QStringList web{"WebFetch", "WebSearch", "web_fetch", "webfetch", "FetchUrl"};
  if (run.contains(tool)) return L(QStringLiteral("Chạy lệnh"));
  if (edit.contains(tool)) return L(QStringLiteral("Sửa file"));
  if (read.contains(tool)) return L(QStringLiteral("Đọc file"));
  if (web.contains(tool)) return L(QStringLiteral("Truy cập web"));
  if (tool.startsWith(QLatin1String("mcp__"))) {
    // Cuts at each underscore and keeps the last piece: "mcp__files__search" gives "mcp", "files",
    // "search", and "search" is shown.
    const QStringList pieces = tool.split('_', Qt::SkipEmptyParts);
    return L(QStringLiteral("Dùng công cụ ")) + (pieces.isEmpty() ? QString() : pieces.last());
  }
  return tool;
}
