#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One of Claude's own session records ("<claudeDir>/sessions/*.json"): which process owns the
// session, its id as hooks receive it, its folder, an optional name and its reported state.
struct ClaudeSession {
  qint32 pid = 0;
  std::optional<QString> sessionId;
  std::optional<QString> cwd;
  std::optional<QString> name;
  std::optional<QString> status;          // "busy" while working
  std::optional<double> statusUpdatedAt;  // milliseconds since 1970

  bool operator==(const ClaudeSession&) const = default;

  // Nothing unless the bytes are an object with a whole 32-bit "pid" and every other known key
  // either absent, null or of its own type; unknown keys are ignored.
  static std::optional<ClaudeSession> decode(const QByteArray& bytes);

  // Every decodable record directly inside `folder`, in name order; unreadable files are skipped.
  static QList<ClaudeSession> all(const QString& folder);
  // The records in the "sessions" folder of Claude's configuration folder.
  static QList<ClaudeSession> all();
  // The first record whose session id is exactly `sessionId`.
  static std::optional<ClaudeSession> find(const QString& sessionId);
};
