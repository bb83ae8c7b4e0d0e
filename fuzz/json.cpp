// The strict JSON reader: every typed read of every key, and the sorted writer's output parsing back
// to the same value.
#include "platform/Json.h"
#include "FuzzTarget.h"

#include <QJsonDocument>

QM_FUZZ_TARGET(json) {
  const QByteArray bytes = fuzzBytes(data, size);
  (void)parseJsonArray(bytes);
  (void)parseUuid(QString::fromUtf8(bytes.left(64)));
  const auto object = parseJsonObject(bytes);
  if (!object) return 0;
  for (const QString& key : object->keys()) {
    StrictObject o{QJsonValue(*object)};
    (void)o.has(key);
    (void)o.optStr(key);
    (void)o.optNum(key);
    (void)o.optInteger(key);
    (void)o.optBool(key);
    (void)o.optUuid(key);
    (void)o.optArr(key);
    (void)o.optObj(key);
    (void)o.optStrList(key);
    StrictObject required{QJsonValue(*object)};
    (void)required.str(key);
    (void)required.integer(key);
    (void)required.uuid(key);
    (void)required.strList(key);
  }
  const QByteArray written = writeJsonSortedPretty(*object);
  const auto back = parseJsonObject(written);
  QM_FUZZ_CHECK(back && *back == *object);
  return 0;
}
