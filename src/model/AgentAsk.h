#pragma once
#include "model/Badge.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The agents that can be hooked, in their fixed order.
enum class AgentKind : quint8 { claude, codex, gemini, antigravity, cursor, opencode };

namespace AgentKinds {
const std::array<AgentKind, 6>& all();
// The raw value is the case name; it is also the kind's id and its stored form.
QString raw(AgentKind kind);
inline QString id(AgentKind kind) {
  return raw(kind);
}
// Exact, case-sensitive match of a raw value; nothing for any other text.
std::optional<AgentKind> fromRaw(const QString& text);
// "Claude", "Codex", "Gemini", "Antigravity", "Cursor", "OpenCode".
QString displayName(AgentKind kind);
// The agent's command-line tool: "claude", "codex", "gemini", "agy", "cursor-agent", "opencode".
QString command(AgentKind kind);
}  // namespace AgentKinds

inline size_t qHash(AgentKind kind, size_t seed = 0) noexcept {
  return ::qHash(int(kind), seed);
}

// One pending prompt of an agent: a permission request for a tool, or questions to the user.
struct AgentAsk {
  struct Question {
    QString question;  // also the key under which the answer goes back
    std::optional<QString> header;
    QStringList options;
    bool multiSelect = false;

    bool operator==(const Question&) const = default;
    QJsonObject toJson() const;
    static std::optional<Question> fromJson(const QJsonValue& value);
  };

  QString id;      // upper-case UUID for hook asks; "codex|<thread>|<call>" for Codex questions
  qint32 pid = 0;  // the waiting hook process; 0 for Codex questions
  // That process's start in clock ticks after boot: tells it from a later process with the same pid
  // whatever the wall clock does. Absent in asks of older hooks.
  std::optional<qint64> pidStart;
  QString session;
  QString tool;
  QString summary;  // at most 600 characters; a cut one ends in "…"
  QList<Question> questions;
  QDateTime at;  // UTC, millisecond precision
  std::optional<AgentKind> agent;
  std::optional<Badge> icon;  // carried through unchanged; hook asks have none

  bool isQuestion() const { return !questions.isEmpty(); }
  // Localized label of the kind of tool ("Chạy lệnh", "Sửa file", …) or the tool name itself.
  QString action() const;

  bool operator==(const AgentAsk&) const = default;

  // "at" is seconds since 2001-01-01 00:00:00 UTC with its fraction.
  QJsonObject toJson() const;
  QByteArray encode() const;  // compact, slashes unescaped
  static std::optional<AgentAsk> fromJson(const QJsonValue& value);
  static std::optional<AgentAsk> decode(const QByteArray& bytes);
};

// The answer to an ask: exactly one of allow, deny, pass (let the agent ask in its own window) or the
// user's answers (question text -> answer text, several picked labels joined by ", ").
struct AskReply {
  enum class Kind : quint8 { allow, deny, pass, answers };

  Kind kind = Kind::pass;
  QMap<QString, QString> answers;  // only for Kind::answers

  static AskReply allow() { return {Kind::allow, {}}; }
  static AskReply deny() { return {Kind::deny, {}}; }
  static AskReply pass() { return {Kind::pass, {}}; }
  static AskReply withAnswers(QMap<QString, QString> map) { return {Kind::answers, std::move(map)}; }

  bool operator==(const AskReply& other) const {
    return kind == other.kind && (kind != Kind::answers || answers == other.answers);
  }

  // {"allow":{}}, {"deny":{}}, {"pass":{}} or {"answers":{"_0":{question: answer}}}.
  QJsonObject toJson() const;
  QByteArray encode() const;
  static std::optional<AskReply> fromJson(const QJsonValue& value);
  static std::optional<AskReply> decode(const QByteArray& bytes);
};

// Seconds since 2001-01-01 00:00:00 UTC, the time form of exchanged records.
double referenceSeconds(const QDateTime& time);
QDateTime fromReferenceSeconds(double seconds);
