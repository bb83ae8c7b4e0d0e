// Journal lines (journalctl's JSON output) while the screen is locked.
#include "FuzzTarget.h"
#include "watchers/AuthWatch.h"

QM_FUZZ_TARGET(journal) {
  int failed = 0;
  for (const QByteArray& line : fuzzBytes(data, size).split('\n')) {
    (void)AuthWatch::lockerMessage(line);
    (void)AuthWatch::classify(line, failed);
  }
  QM_FUZZ_CHECK(failed >= 0);
  return 0;
}
