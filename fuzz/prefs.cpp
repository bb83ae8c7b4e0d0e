// A stored preference document: its values read back equal once written again.
#include "platform/Prefs.h"
#include "FuzzTarget.h"

QM_FUZZ_TARGET(prefs) {
  const auto values = Prefs::decodeDocument(fuzzBytes(data, size));
  if (!values) return 0;
  const auto again = Prefs::decodeDocument(Prefs::encodeDocument(*values));
  QM_FUZZ_CHECK(again && *again == *values);
  return 0;
}
