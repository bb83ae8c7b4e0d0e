#pragma once
#include "model/AgentAsk.h"
#include "model/Badge.h"
#include "sync/SyncNotch.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The records exchanged with paired phones. Each travels as one compact JSON object whose keys are
// the field names; absent optionals are left out; dates are seconds since 2001-01-01 UTC. Decoding
// is strict: a missing or wrongly typed required field, or a bad nested value, fails the record.

// The "long ago" moment a built snapshot carries until it is stamped for sending.
QDateTime distantPast();

struct SyncRun {
  QString id;
  std::optional<AgentKind> agent;
  QString title;
  QString detail;
  QDateTime since;
  std::optional<Badge> icon;
  bool operator==(const SyncRun&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncRun> fromJson(const QJsonValue& value);
};

struct SyncJob {
  QString title;
  QString detail;
  QDateTime since;
  QString state;  // "running", "done", "failed"
  std::optional<QDateTime> ended;
  std::optional<Badge> icon;
  bool operator==(const SyncJob&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncJob> fromJson(const QJsonValue& value);
};

struct SyncCrew {
  struct Member {
    std::optional<AgentKind> agent;
    std::optional<Badge> icon;
    bool operator==(const Member&) const = default;
    QJsonObject toJson() const;
    static std::optional<Member> fromJson(const QJsonValue& value);
  };
  qint64 count = 0;
  QString title;
  QString detail;
  QDateTime since;
  std::optional<AgentKind> agent;
  std::optional<Badge> icon;
  QList<Member> members;
  bool operator==(const SyncCrew&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncCrew> fromJson(const QJsonValue& value);
};

struct SyncLimit {
  QString provider;
  QString label;
  double used = 0;
  QDateTime resets;
  bool operator==(const SyncLimit&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncLimit> fromJson(const QJsonValue& value);
};

struct SyncHealth {
  std::optional<qint64> battery;
  bool charging = false;
  qint64 thermal = 0;
  std::optional<qint64> temp;
  std::optional<qint64> fan;
  std::optional<qint64> cpu;
  std::optional<qint64> memory;
  bool operator==(const SyncHealth&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncHealth> fromJson(const QJsonValue& value);
};

struct SyncEvent {
  QString id;
  QString kind;
  QString title;
  QString detail;
  QDateTime at;
  bool operator==(const SyncEvent&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncEvent> fromJson(const QJsonValue& value);
};

struct SyncSnapshot {
  QString mac;
  QList<SyncRun> runs;
  QList<AgentAsk> asks;
  QList<SyncLimit> limits;
  QDateTime at = distantPast();
  QList<SyncRun> builds;
  std::optional<SyncHealth> health;
  QList<SyncEvent> events;
  std::optional<SyncJob> job;
  std::optional<SyncNotch> notch;
  std::optional<SyncCrew> crew;
  bool operator==(const SyncSnapshot&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncSnapshot> fromJson(const QJsonValue& value);
};

struct SyncAnswer {
  QString ask;
  AskReply reply;
  QDateTime at;
  std::optional<QString> phone;
  std::optional<SyncNotch> notch;
  std::optional<qint64> timer;
  std::optional<bool> refresh;
  bool operator==(const SyncAnswer&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncAnswer> fromJson(const QJsonValue& value);
};

// The pairing kept in the Secret Service; never sent to a phone in this form.
struct SyncGroup {
  QString g;
  QString k;
  QString uid;
  QString refresh;
  bool operator==(const SyncGroup&) const = default;
  QJsonObject toJson() const;
  static std::optional<SyncGroup> fromJson(const QJsonValue& value);
};

// Compact JSON bytes of any record above, and strict decoding from bytes.
template <class R>
QByteArray encodeRecord(const R& record) {
  return QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
}
template <class R>
std::optional<R> decodeRecord(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return R::fromJson(doc.object());
}

// The shortened copy of a prompt that goes into phone pushes: summary 300, two questions of 200
// characters with four options of 60 each (user-perceived characters, nothing appended).
AgentAsk forPush(const AgentAsk& ask);
// The first `count` user-perceived characters of a text.
QString firstGraphemes(const QString& text, int count);
