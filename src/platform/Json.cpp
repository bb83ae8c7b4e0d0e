#include "platform/Json.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString newUuidText() { return uuidText(QUuid::createUuid()); }

std::optional<QUuid> parseUuid(const QString& text) {
  static const QRegularExpression re(
      "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
  if (!re.match(text).hasMatch()) return std::nullopt;
  QUuid u(text);
  if (u.isNull() && text != "00000000-0000-0000-0000-000000000000") return std::nullopt;
  return u;
}

bool isUpperUuidText(const QString& text) {
  static const QRegularExpression re("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  return re.match(text).hasMatch();
}

StrictObject::StrictObject(const QJsonValue& value) {
  if (!value.isObject()) {
    ok_ = false;
    return;
  }
  obj_ = value.toObject();
}

bool StrictObject::has(const QString& key) const {
  auto it = obj_.find(key);
  return it != obj_.end() && !it->isNull() && !it->isUndefined();
}

std::optional<QJsonValue> StrictObject::get(const QString& key) {
  auto it = obj_.find(key);
  if (it == obj_.end() || it->isNull() || it->isUndefined()) return std::nullopt;
  return *it;
}

#define QM_REQUIRED(name, opt, type)      \
  type StrictObject::name(const QString& key) { \
    if (!has(key)) {                        \
      ok_ = false;                          \
      return type{};                        \
    }                                       \
    auto v = opt(key);                      \
    return v ? *v : type{};                 \
  }

std::optional<QString> StrictObject::optStr(const QString& key) {
  auto v = get(key);
  if (!v) return std::nullopt;
  if (!v->isString()) {
    ok_ = false;
    return std::nullopt;
  }
  return v->toString();
}
QM_REQUIRED(str, optStr, QString)

std::optional<double> StrictObject::optNum(const QString& key) {
  auto v = get(key);
  if (!v) return std::nullopt;
  if (!v->isDouble()) {
    ok_ = false;
    return std::nullopt;
  }
  return v->toDouble();
}
QM_REQUIRED(num, optNum, double)

std::optional<qint64> StrictObject::optInteger(const QString& key) {
  auto d = optNum(key);
  if (!d) return std::nullopt;
  if (std::floor(*d) != *d || std::fabs(*d) > 9.0e15) {
    ok_ = false;
    return std::nullopt;
  }
  return qint64(*d);
}
QM_REQUIRED(integer, optInteger, qint64)

std::optional<bool> StrictObject::optBool(const QString& key) {
  auto v = get(key);
  if (!v) return std::nullopt;
  if (!v->isBool()) {
    ok_ = false;
    return std::nullopt;
  }
  return v->toBool();
}
QM_REQUIRED(boolean, optBool, bool)

std::optional<QUuid> StrictObject::optUuid(const QString& key) {
  auto s = optStr(key);
  if (!s) return std::nullopt;
  auto u = parseUuid(*s);
  if (!u) ok_ = false;
  return u;
}
QM_REQUIRED(uuid, optUuid, QUuid)

std::optional<QJsonArray> StrictObject::optArr(const QString& key) {
  auto v = get(key);
  if (!v) return std::nullopt;
  if (!v->isArray()) {
    ok_ = false;
    return std::nullopt;
  }
  return v->toArray();
}
QM_REQUIRED(arr, optArr, QJsonArray)

std::optional<QJsonObject> StrictObject::optObj(const QString& key) {
  auto v = get(key);
  if (!v) return std::nullopt;
  if (!v->isObject()) {
    ok_ = false;
    return std::nullopt;
  }
  return v->toObject();
}
QM_REQUIRED(obj, optObj, QJsonObject)

std::optional<QStringList> StrictObject::optStrList(const QString& key) {
  auto a = optArr(key);
  if (!a) return std::nullopt;
  QStringList out;
  for (const QJsonValue& e : *a) {
    if (!e.isString()) {
      ok_ = false;
      return std::nullopt;
    }
    out.append(e.toString());
  }
  return out;
}
QM_REQUIRED(strList, optStrList, QStringList)

#undef QM_REQUIRED

std::optional<QJsonObject> parseJsonObject(const QByteArray& bytes) {
  QJsonParseError err{};
  QJsonDocument d = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
  return d.object();
}

std::optional<QJsonArray> parseJsonArray(const QByteArray& bytes) {
  QJsonParseError err{};
  QJsonDocument d = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !d.isArray()) return std::nullopt;
  return d.array();
}

namespace {
void writeString(QByteArray& out, const QString& s) {
  out.append('"');
  for (QChar c : s) {
    ushort u = c.unicode();
    switch (u) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '/': out.append("\\/"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      default:
        if (u < 0x20) {
          out.append(QString::asprintf("\\u%04x", u).toLatin1());
        } else {
          out.append(QString(c).toUtf8());
        }
    }
  }
  out.append('"');
}

void writeNumber(QByteArray& out, double d) {
  if (std::floor(d) == d && std::fabs(d) < 1e15) {
    out.append(QByteArray::number(qint64(d)));
  } else {
    out.append(QByteArray::number(d, 'g', 17));
  }
}

void writeValue(QByteArray& out, const QJsonValue& v, int depth) {
  const QByteArray indent(depth * 2, ' ');
  const QByteArray inner((depth + 1) * 2, ' ');
  switch (v.type()) {
    case QJsonValue::Null: out.append("null"); break;
    case QJsonValue::Bool: out.append(v.toBool() ? "true" : "false"); break;
    case QJsonValue::Double: writeNumber(out, v.toDouble()); break;
    case QJsonValue::String: writeString(out, v.toString()); break;
    case QJsonValue::Array: {
      const QJsonArray a = v.toArray();
      if (a.isEmpty()) {
        out.append("[\n\n" + indent + "]");
        break;
      }
      out.append("[\n");
      for (qsizetype i = 0; i < a.size(); ++i) {
        out.append(inner);
        writeValue(out, a.at(i), depth + 1);
        if (i + 1 < a.size()) out.append(',');
        out.append('\n');
      }
      out.append(indent + "]");
      break;
    }
    case QJsonValue::Object: {
      const QJsonObject o = v.toObject();
      if (o.isEmpty()) {
        out.append("{\n\n" + indent + "}");
        break;
      }
      QStringList keys = o.keys();
      keys.sort();  // code-unit order
      out.append("{\n");
      for (qsizetype i = 0; i < keys.size(); ++i) {
        out.append(inner);
        writeString(out, keys.at(i));
        out.append(" : ");
        writeValue(out, o.value(keys.at(i)), depth + 1);
        if (i + 1 < keys.size()) out.append(',');
        out.append('\n');
      }
      out.append(indent + "}");
      break;
    }
    default: out.append("null"); break;
  }
}
}  // namespace

QByteArray writeJsonSortedPretty(const QJsonValue& value) {
  QByteArray out;
  writeValue(out, value, 0);
  return out;
}
