// A chunk of a Codex session log read for the question a session waits on; the chunk is read twice,
// the second time with the question the first read left open.
#include "FuzzTarget.h"
#include "agents/CodexQuestion.h"

#include <QTimeZone>

QM_FUZZ_TARGET(codex_question) {
  const QString chunk = fuzzText(data, size);
  const QDateTime now(QDate(2026, 11, 2), QTime(10, 30), QTimeZone::utc());
  const auto open = CodexQuestion::parse(chunk, QStringLiteral("thread"), std::nullopt, now);
  const auto again = CodexQuestion::parse(chunk, QStringLiteral("thread"), open, now);
  if (open) QM_FUZZ_CHECK(!open->callID.isEmpty());
  (void)again;
  return 0;
}
