/*
 * Reads Claude's session records from a folder of JSON files and looks one up by session id.
 * find() goes through all(), which hands the bytes of each candidate to decode(); a record that
 * cannot be read or decoded is skipped without affecting the others. Nothing is cached, so each
 * lookup reads the folder again.
 */
#include "agents/ClaudeSession.h"

#include "agents/ClaudeDir.h"
#include "platform/Files.h"
#include "platform/Json.h"

#include <QDir>
#include <limits>

namespace {
// Session records are a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxRecordBytes = 256 * 1024;
}  // namespace

std::optional<ClaudeSession> ClaudeSession::decode(const QByteArray& bytes) {
  const std::optional<QJsonObject> object = parseJsonObject(bytes);
  if (!object) return std::nullopt;
  StrictObject in(*object);
  ClaudeSession s;
  const qint64 pid = in.integer(QStringLiteral("pid"));
  s.sessionId = in.optStr(QStringLiteral("sessionId"));
  s.cwd = in.optStr(QStringLiteral("cwd"));
  s.name = in.optStr(QStringLiteral("name"));
  s.status = in.optStr(QStringLiteral("status"));
  s.statusUpdatedAt = in.optNum(QStringLiteral("statusUpdatedAt"));
  // One check after all the reads covers them together; nothing read before it may be used until
  // it has passed.
  if (!in.ok()) return std::nullopt;
  // The range is checked before narrowing, so that an oversized number cannot turn into another
  // process's pid.
  if (pid < std::numeric_limits<qint32>::min() || pid > std::numeric_limits<qint32>::max())
    return std::nullopt;
  s.pid = qint32(pid);
  return s;
}

QList<ClaudeSession> ClaudeSession::all(const QString& folder) {
  QList<ClaudeSession> out;
  const QDir dir(folder);
  if (!dir.exists()) return out;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    // Exactly "json": a ".JSON" file is not a record.
    if (!name.endsWith(QLatin1String(".json"), Qt::CaseSensitive)) continue;
    const std::optional<QByteArray> bytes = readRegularFile(dir.filePath(name), kMaxRecordBytes);
    if (!bytes) continue;
    if (std::optional<ClaudeSession> s = decode(*bytes)) out << *s;
  }
  return out;
}

QList<ClaudeSession> ClaudeSession::all() {
  return all(claudeDir() + QStringLiteral("/sessions"));
}

// With duplicate ids the first file by name wins; records without an id cannot match.
std::optional<ClaudeSession> ClaudeSession::find(const QString& sessionId) {
  for (const ClaudeSession& s : all())
    if (s.sessionId && *s.sessionId == sessionId) return s;
  return std::nullopt;
}
