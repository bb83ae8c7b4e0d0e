#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// Upper-case UUID text without braces, as every stored and exchanged record writes it.
QString uuidText(const QUuid& id);
QString newUuidText();
// Accepts the 8-4-4-4-12 form in either case; nothing for anything else.
std::optional<QUuid> parseUuid(const QString& text);
// True only for the upper-case 8-4-4-4-12 form (ids this application creates).
bool isUpperUuidText(const QString& text);

// Strict decoding of stored records: required keys, exact types, null as absent. Every failed read
// marks the decoder failed; callers check ok() once at the end.
class StrictObject {
 public:
  explicit StrictObject(const QJsonValue& value);
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  const QJsonObject& object() const { return obj_; }
  bool has(const QString& key) const;  // present and not null

  QString str(const QString& key);
  std::optional<QString> optStr(const QString& key);
  double num(const QString& key);
  std::optional<double> optNum(const QString& key);
  qint64 integer(const QString& key);  // a number with no fractional part
  std::optional<qint64> optInteger(const QString& key);
  bool boolean(const QString& key);
  std::optional<bool> optBool(const QString& key);
  QUuid uuid(const QString& key);
  std::optional<QUuid> optUuid(const QString& key);
  QJsonArray arr(const QString& key);
  std::optional<QJsonArray> optArr(const QString& key);
  QJsonObject obj(const QString& key);
  std::optional<QJsonObject> optObj(const QString& key);
  QStringList strList(const QString& key);
  std::optional<QStringList> optStrList(const QString& key);

  // Enumerations stored as their raw text: fromRaw returns nothing for an unlisted text.
  template <class E, class F>
  E enumValue(const QString& key, F fromRaw, E fallback) {
    auto raw = str(key);
    if (!ok_) return fallback;
    std::optional<E> v = fromRaw(raw);
    if (!v) {
      ok_ = false;
      return fallback;
    }
    return *v;
  }
  template <class E, class F>
  std::optional<E> optEnum(const QString& key, F fromRaw) {
    auto raw = optStr(key);
    if (!raw) return std::nullopt;
    std::optional<E> v = fromRaw(*raw);
    if (!v) ok_ = false;
    return v;
  }

 private:
  std::optional<QJsonValue> get(const QString& key);
  QJsonObject obj_;
  bool ok_ = true;
};

// Parses bytes as one JSON object; nothing when it is not one.
std::optional<QJsonObject> parseJsonObject(const QByteArray& bytes);
std::optional<QJsonArray> parseJsonArray(const QByteArray& bytes);

// Exact-bytes writer for files whose layout is fixed: two-space indent, " : " separators, "/"
// escaped as "\/", keys sorted (digit runs by value, letters ignoring case), numbers in their
// shortest exact form ("0.15", "30", "1e-05"), as the platform's pretty printer writes them.
QByteArray writeJsonSortedPretty(const QJsonValue& value);
