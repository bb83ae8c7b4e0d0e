// The stored watch list: every item of a list that decodes reads back equal.
#include "FuzzTarget.h"
#include "model/WatchItem.h"
#include "platform/Json.h"

QM_FUZZ_TARGET(watchlist) {
  const auto array = parseJsonArray(fuzzBytes(data, size));
  if (!array) return 0;
  const auto items = WatchItem::fromJsonArray(*array);
  if (!items) return 0;
  const auto again = WatchItem::fromJsonArray(WatchItem::toJsonArray(*items));
  QM_FUZZ_CHECK(again && *again == *items);
  return 0;
}
