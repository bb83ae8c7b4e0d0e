// Stored badges: the badge list and the tool-icon map, each read back equal.
#include "FuzzTarget.h"
#include "model/Badge.h"

QM_FUZZ_TARGET(badges) {
  const QByteArray bytes = fuzzBytes(data, size);
  if (const auto list = decodeBadges(bytes)) {
    const auto again = decodeBadges(encodeBadges(*list));
    QM_FUZZ_CHECK(again && *again == *list);
  }
  if (const auto map = decodeBadgeMap(bytes)) {
    const auto again = decodeBadgeMap(encodeBadgeMap(*map));
    QM_FUZZ_CHECK(again && *again == *map);
  }
  return 0;
}
