#pragma once
#include "model/AgentAsk.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A question a Codex session waits on: a request_user_input call in its log that no user message
// has followed yet.
struct CodexQuestion {
  QString thread;  // the session's id
  QString callID;  // from the log, or a generated UUID text
  QList<AgentAsk::Question> questions;
  QDateTime at;

  bool operator==(const CodexQuestion&) const = default;

  // The question open after reading `chunk`, given the one open before it. A later call replaces an
  // earlier one and a user message closes it; lines of any other shape change nothing. `now` stands
  // in for a call line without a readable time.
  static std::optional<CodexQuestion> parse(const QString& chunk, const QString& thread,
                                            const std::optional<CodexQuestion>& open, const QDateTime& now);
};
