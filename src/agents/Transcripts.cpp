/*
 * Reads the JSON-lines transcripts of Claude and Codex. tail takes the end of a file and
 * tailOfBytes turns it into objects; pendingCall finds in them the id of the call being asked
 * about, and settled looks for a result with that id. The two agents nest their records
 * differently, so claudeItems and codexPayloads first flatten the lines, keeping file order, which
 * pendingCall relies on to find the newest call. codexTurn stands apart: it searches the whole
 * file, since the last turn context may lie far before the tail.
 */
#include "agents/Transcripts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace AgentAsks {
namespace {
// Claude keeps its tool calls and results as items of "message" -> "content".
QList<QJsonObject> claudeItems(const QList<QJsonObject>& lines) {
  QList<QJsonObject> items;
  for (const QJsonObject& line : lines) {
    const QJsonValue message = line.value("message");
    if (!message.isObject()) continue;
    const QJsonValue content = message.toObject().value("content");
    if (!content.isArray()) continue;
    const QJsonArray list = content.toArray();
    bool allObjects = true;
    for (const QJsonValue& v : list) allObjects = allObjects && v.isObject();
    // A single item that is not an object drops this line's whole content, not just that item.
    if (!allObjects) continue;
    for (const QJsonValue& v : list) items.append(v.toObject());
  }
  return items;
}

QList<QJsonObject> codexPayloads(const QList<QJsonObject>& lines) {
  QList<QJsonObject> payloads;
  for (const QJsonObject& line : lines) {
    const QJsonValue p = line.value("payload");
    if (p.isObject()) payloads.append(p.toObject());
  }
  return payloads;
}

// A FIFO or a device would block or never end; only regular files are opened.
bool isReadableFile(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() && fi.isFile();
}
}  // namespace

QList<QJsonObject> tailOfBytes(const QByteArray& bytes) {
  QList<QJsonObject> out;
  for (const QByteArray& piece : bytes.split('\n')) {
    if (piece.isEmpty()) continue;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(piece, &err);
    // Pieces that do not parse are skipped without error. This is what drops a first line cut by
    // the window, and a last line still being written, which a later read can find complete.
    if (err.error == QJsonParseError::NoError && doc.isObject()) out.append(doc.object());
  }
  return out;
}

QList<QJsonObject> tail(const QString& path) {
  // Checked before the open, because opening a FIFO may already block.
  if (!isReadableFile(path)) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const qint64 length = qMax<qint64>(0, f.size());
  // A file of 300000 bytes is read from 37856 on; one shorter than the window is read whole.
  const qint64 start = length < kTailBytes ? 0 : length - kTailBytes;
  f.seek(start);
  // The file may grow while it is read; never take more than the window.
  const QByteArray bytes = f.read(kTailBytes);
  return tailOfBytes(bytes);
}

std::optional<QJsonObject> codexTurn(const QString& path) {
  if (!isReadableFile(path)) return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = f.size();
  QByteArray owned;
  // A view into either the mapping or `owned`. The mapping ends with `f`, so both must stay alive
  // until the line has been copied out below.
  QByteArrayView data;
  // An empty file cannot be mapped; the view then stays empty and the marker is not found.
  if (size > 0) {
    if (uchar* mapped = f.map(0, size)) {
      data = QByteArrayView(reinterpret_cast<const char*>(mapped), size);
    } else {
      owned = f.readAll();
      data = owned;
    }
  }
  // Matched as raw bytes, so it must be written without spaces. The same text quoted inside a JSON
  // string has escaped quotes and does not match.
  static const QByteArray marker = QByteArrayLiteral("\"type\":\"turn_context\"");
  const qsizetype at = data.lastIndexOf(QByteArrayView(marker));
  if (at < 0) return std::nullopt;
  // -1 means no newline comes before the marker, so the line starts at 0. With a newline at 99 and
  // the marker at 120, it starts at 100.
  const qsizetype before = at == 0 ? -1 : data.first(at).lastIndexOf('\n');
  const qsizetype lineStart = before + 1;
  qsizetype lineEnd = data.indexOf('\n', at);
  // The last line may have no newline yet; if it is incomplete it fails to parse, and no earlier
  // turn is tried.
  if (lineEnd < 0) lineEnd = data.size();
  const QByteArray line = data.sliced(lineStart, lineEnd - lineStart).toByteArray();
  const QJsonDocument doc = QJsonDocument::fromJson(line);
  if (!doc.isObject()) return std::nullopt;
  const QJsonValue payload = doc.object().value("payload");
  if (!payload.isObject()) return std::nullopt;
  return payload.toObject();
}

std::optional<QString> pendingCall(AgentKind kind, const QString& tool,
                                   const std::optional<QJsonObject>& input, const QList<QJsonObject>& lines) {
  // Codex calls are matched by position alone, without `tool` or `input`. Claude calls must have
  // the same name and, when `input` is given, an equal input; of several equal calls the last one
  // wins.
  switch (kind) {
    case AgentKind::codex: {
      // The newest call is the one the hook is asking about.
      std::optional<QJsonObject> last;
      for (const QJsonObject& p : codexPayloads(lines))
        if (p.value("type") == QJsonValue("function_call")) last = p;
      if (!last) return std::nullopt;
      const QJsonValue id = last->value("call_id");
      if (!id.isString()) return std::nullopt;
      return id.toString();
    }
    case AgentKind::claude: {
      std::optional<QJsonObject> match;
      for (const QJsonObject& item : claudeItems(lines)) {
        if (item.value("type") != QJsonValue("tool_use")) continue;
        if (item.value("name") != QJsonValue(tool)) continue;
        if (input) {
          const QJsonValue given = item.value("input");
          // A call whose input is missing or not an object counts as having an empty one.
          const QJsonObject callInput = given.isObject() ? given.toObject() : QJsonObject();
          if (callInput != *input) continue;
        }
        match = item;
      }
      if (!match) return std::nullopt;
      const QJsonValue id = match->value("id");
      // A newest match without a text id gives nothing; older matches are not tried instead.
      if (!id.isString()) return std::nullopt;
      return id.toString();
    }
    default:
      return std::nullopt;
  }
}

bool settled(AgentKind kind, const QString& call, const QList<QJsonObject>& lines) {
  // False means only that these lines hold no result: the call may be open, or its result may lie
  // before the window. Other agent kinds are never reported as settled.
  switch (kind) {
    case AgentKind::codex:
      for (const QJsonObject& p : codexPayloads(lines)) {
        const QJsonValue id = p.value("call_id");
        if (p.value("type") == QJsonValue("function_call_output") && id.isString() && id.toString() == call)
          return true;
      }
      return false;
    case AgentKind::claude:
      for (const QJsonObject& item : claudeItems(lines)) {
        const QJsonValue id = item.value("tool_use_id");
        if (item.value("type") == QJsonValue("tool_result") && id.isString() && id.toString() == call)
          return true;
      }
      return false;
    default:
      return false;
  }
}
}  // namespace AgentAsks
