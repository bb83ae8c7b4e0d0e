// A Codex session log: the task state it ends in, its rate-limit windows and the last turn context.
#include "FuzzTarget.h"
#include "agents/CodexScanner.h"

#include <QTimeZone>

QM_FUZZ_TARGET(codex_log) {
  const QString text = fuzzText(data, size);
  (void)CodexStatus::parse(text);
  const QDateTime now(QDate(2026, 11, 2), QTime(10, 30), QTimeZone::utc());
  if (auto limits = CodexStatus::limits(text, now)) {
    for (const LimitWindow& w : limits->windows) (void)w;
  }
  (void)CodexStatus::iso(text.left(64));
  return 0;
}
