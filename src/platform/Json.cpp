/*
 * Decodes JSON strictly and prints it in one fixed layout. The decoder looks up each key, checks
 * its type and records a mismatch in a flag that is not raised again, so a caller can read all
 * fields in a row and ask for the verdict once. A macro builds the required readers on top of the
 * optional ones. The printer walks a value recursively and formats keys, strings and numbers
 * itself, because the exact bytes matter. The UUID helpers write upper case and read either case.
 */
#include "platform/Json.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

QString uuidText(const QUuid& id) {
  return id.toString(QUuid::WithoutBraces).toUpper();
}

QString newUuidText() {
  return uuidText(QUuid::createUuid());
}

std::optional<QUuid> parseUuid(const QString& text) {
  // Tested before QUuid sees the text, because its constructor also takes other forms, such as one
  // in braces.
  static const QRegularExpression re(
      "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
  if (!re.match(text).hasMatch()) return std::nullopt;
  QUuid u(text);
  // QUuid turns text it cannot parse into the null id, so a null result is accepted only when the
  // text spells that id out.
  if (u.isNull() && text != "00000000-0000-0000-0000-000000000000") return std::nullopt;
  return u;
}

bool isUpperUuidText(const QString& text) {
  static const QRegularExpression re("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  return re.match(text).hasMatch();
}

// A value that is not an object leaves obj_ empty: later reads are harmless, find no keys, and the
// flag is already down.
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

// Absence leaves ok_ alone; whether a missing key is an error is for the calling reader to decide.
std::optional<QJsonValue> StrictObject::get(const QString& key) {
  auto it = obj_.find(key);
  if (it == obj_.end() || it->isNull() || it->isUndefined()) return std::nullopt;
  return *it;
}

// Makes a required reader from an optional one. A missing or null key fails here, a wrong type
// fails inside the optional reader, and both return a default value that means nothing unless ok()
// holds. For {"n":"5"}, integer("n") finds the key, optNum sees a string and lowers the flag, and
// the result is 0.
#define QM_REQUIRED(name, opt, type)            \
  type StrictObject::name(const QString& key) { \
    if (!has(key)) {                            \
      ok_ = false;                              \
      return type{};                            \
    }                                           \
    auto v = opt(key);                          \
    return v ? *v : type{};                     \
  }

// As in the other optional readers, nothing comes back both for an absent key and for a wrong
// type; only the second lowers ok_.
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
  // Numbers arrive as doubles, which hold every whole number only up to 2^53, about 9.007e15. The
  // bound stays below that, so the conversion is exact: 3.0 passes, while 3.5 and 1e16 fail.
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
  // One element that is not a string, null included, fails the whole list instead of being
  // skipped. An empty array gives an empty list, not nothing.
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
  // Well-formed JSON of the other kind is refused too: [] parses without error but is no object.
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
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    const ushort u = c.unicode();
    switch (u) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '/':
        out.append("\\/");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        if (u < 0x20) {
          out.append(QString::asprintf("\\u%04x", u).toLatin1());
        } else if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
          // A character outside the Basic Multilingual Plane: both halves make one code point.
          out.append(s.mid(i, 2).toUtf8());
          // The low half was written together with the high one.
          ++i;
        } else if (c.isSurrogate()) {
          // A lone half has no UTF-8 form: keep it as an escape so nothing is lost.
          out.append(QString::asprintf("\\u%04x", u).toLatin1());
        } else {
          out.append(QString(c).toUtf8());
        }
    }
  }
  out.append('"');
}

// Shortest text that reads back to the same double, laid out as the platform encoder does: fixed
// notation without a trailing ".0", exponential ("1e-05", "1.5e+20") below 1e-4 or above 2^54.
void writeNumber(QByteArray& out, double d) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(d)) {
    out.append("null");
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back exactly. The scientific
  // form is used only to split digits from exponent: 0.15 gives "1.5e-01", hence digits "15" and
  // exponent -1.
  const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, size_t(res.ptr - buf));  // "-1.2345e+06"
  const size_t e = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits.push_back(c);
  const int exponent = std::stoi(std::string(sci.substr(e + 1)));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = negative ? "-" : "";
  // An exponent of -4 is still fixed: 0.0001 stays as it is, while 0.00001 becomes "1e-05".
  if (exponent < -4 || std::fabs(d) > 18014398509481984.0) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    const int mag = exponent < 0 ? -exponent : exponent;
    text += exponent < 0 ? "e-" : "e+";
    // The exponent has at least two digits: 5 is written 05, 20 stays 20.
    if (mag < 10) text += "0";
    text += std::to_string(mag);
  } else if (exponent < 0) {
    // The zeros between the point and the first digit number one less than the exponent's size:
    // 0.0015 has exponent -3, so two zeros precede "15".
    text += "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else {
    // The count of digits before the point. For 30 the digits are "3" and whole is 2, so one zero
    // is added; for 12.5 they are "125" and the point goes after the second.
    const size_t whole = size_t(exponent) + 1;
    if (digits.size() <= whole) {
      text += digits + std::string(whole - digits.size(), '0');
    } else {
      text += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  out.append(text.data(), qsizetype(text.size()));
}

// Key order of the platform encoder's sorted output: runs of digits compare by value, letters
// without regard to case; keys equal under those rules fall back to plain code-unit order.
bool keyLess(const QString& a, const QString& b) {
  // Two indexes, because equal digit runs may differ in length: after "a007" and "a7" they stand
  // at 4 and 2.
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype i2 = i, j2 = j;
      while (i2 < a.size() && a[i2].isDigit()) ++i2;
      while (j2 < b.size() && b[j2].isDigit()) ++j2;
      QStringView ra = QStringView(a).mid(i, i2 - i), rb = QStringView(b).mid(j, j2 - j);
      while (ra.size() > 1 && ra.front() == u'0') ra = ra.mid(1);
      while (rb.size() > 1 && rb.front() == u'0') rb = rb.mid(1);
      // Without leading zeros the longer run is the larger number, so "item2" sorts before
      // "item10". No run is converted to an integer, so a long one cannot overflow.
      if (ra.size() != rb.size()) return ra.size() < rb.size();
      if (int c = ra.compare(rb); c != 0) return c < 0;
      i = i2;
      j = j2;
      continue;
    }
    const char32_t ca = a[i].toCaseFolded().unicode(), cb = b[j].toCaseFolded().unicode();
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // At least one key is used up here; the one with less left comes first, as "ab" before "abc".
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  // Keys such as "A" and "a", or "a7" and "a07", get this far. Plain order settles them, so two
  // different keys never count as equal.
  return a < b;
}

// The caller has already indented the line on which the value starts, so only inner lines and the
// closing bracket are indented here. depth is the nesting level of that first line.
void writeValue(QByteArray& out, const QJsonValue& v, int depth) {
  const QByteArray indent(depth * 2, ' ');
  const QByteArray inner((depth + 1) * 2, ' ');
  switch (v.type()) {
    case QJsonValue::Null:
      out.append("null");
      break;
    case QJsonValue::Bool:
      out.append(v.toBool() ? "true" : "false");
      break;
    case QJsonValue::Double:
      writeNumber(out, v.toDouble());
      break;
    case QJsonValue::String:
      writeString(out, v.toString());
      break;
    case QJsonValue::Array: {
      const QJsonArray a = v.toArray();
      if (a.isEmpty()) {
        // An empty container still spans three lines, the middle one blank; the layout is fixed,
        // so this must not be shortened to []. Empty objects do the same.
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
      // QJsonObject's own key order is by plain text, which would put "item10" before "item2".
      std::sort(keys.begin(), keys.end(), keyLess);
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
    // An undefined value has no JSON form and is written as null.
    default:
      out.append("null");
      break;
  }
}
}  // namespace

// Starts at depth 0 and adds no newline after the last byte.
QByteArray writeJsonSortedPretty(const QJsonValue& value) {
  QByteArray out;
  writeValue(out, value, 0);
  return out;
}
