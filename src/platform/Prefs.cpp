/*
 * Keeps named sets of typed values in memory and mirrors each to a JSON file of its own. A read or
 * a single-key change first loads the document if that has not happened yet; reads are then
 * answered from memory, while a change is normalised, put in the map and written out with the
 * whole document. Methods ending in Locked expect the caller to hold the instance's mutex. The
 * registry has a second mutex for finding instances; where both are held, the registry's is taken
 * first.
 */
#include "platform/Prefs.h"

#include "platform/AppLog.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// On disk a domain is one JSON object. Text, numbers, Booleans, arrays and dictionaries are plain
// JSON; data is {"$data": "<base64>"}; a dictionary whose only key is "$data" or "$dict" is
// wrapped as {"$dict": {...}} so it never reads back as data.
namespace {
// Limit handed to readRegularFile on load, 67,108,864 bytes; writing does not check against it.
constexpr qint64 kMaxDocument = 64 * 1024 * 1024;

QJsonValue encode(const QVariant& v);

QJsonValue encodeMap(const QVariantMap& m) {
  QJsonObject o;
  for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), encode(it.value()));
  // {"$data": "x"} becomes {"$dict": {"$data": "x"}}, and {"$dict": 1} becomes {"$dict": {"$dict":
  // 1}}. A map with a second key needs no wrapper, because decode looks for the markers only in
  // objects of exactly one key.
  if (m.size() == 1 && (m.contains("$data") || m.contains("$dict"))) return QJsonObject{{"$dict", o}};
  return o;
}

// Values set through a Prefs were normalised before they get here, so the integer, QStringList and
// QVariantHash cases matter to direct callers of encodeDocument.
QJsonValue encode(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return v.toString();
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      return v.toDouble();
    case QMetaType::QByteArray:
      return QJsonObject{{"$data", QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QStringList:
      return QJsonArray::fromStringList(v.toStringList());
    case QMetaType::QVariantList: {
      QJsonArray a;
      for (const QVariant& e : v.toList()) a.append(encode(e));
      return a;
    }
    case QMetaType::QVariantMap:
      return encodeMap(v.toMap());
    case QMetaType::QVariantHash: {
      QVariantMap m;
      const auto h = v.toHash();
      for (auto it = h.begin(); it != h.end(); ++it) m.insert(it.key(), it.value());
      return encodeMap(m);
    }
    default:
      return QJsonValue::fromVariant(v);
  }
}

QVariant decode(const QJsonValue& j) {
  switch (j.type()) {
    case QJsonValue::String:
      return j.toString();
    case QJsonValue::Bool:
      return j.toBool();
    case QJsonValue::Double:
      return j.toDouble();
    case QJsonValue::Array: {
      QVariantList l;
      for (const QJsonValue& e : j.toArray()) l.append(decode(e));
      return l;
    }
    case QJsonValue::Object: {
      QJsonObject o = j.toObject();
      if (o.size() == 1 && o.contains("$data") && o.value("$data").isString())
        return QByteArray::fromBase64(o.value("$data").toString().toLatin1());
      // Only one wrapper comes off, and the members are then decoded one by one. From {"$dict":
      // {"$data": "x"}} the result is therefore a dictionary holding the text x, not base64 data.
      if (o.size() == 1 && o.contains("$dict") && o.value("$dict").isObject())
        o = o.value("$dict").toObject();
      QVariantMap m;
      for (auto it = o.begin(); it != o.end(); ++it) m.insert(it.key(), decode(it.value()));
      return m;
    }
    default:
      // decodeDocument drops such a value at the top level only. Inside an array or dictionary it
      // stays as an invalid element, which makes stringArray or stringDictionary return nothing.
      return QVariant();  // null: absent
  }
}

// Entries are added but never erased, and the map holds pointers, so a reference returned by
// domain() stays valid while other domains are added.
struct Registry {
  QMutex mutex;
  std::map<QString, std::unique_ptr<Prefs>> domains;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

Prefs::Prefs(QString name) : name_(std::move(name)) {}

Prefs& Prefs::standard() {
  return domain(QString::fromLatin1(kAppDomain));
}

Prefs& Prefs::domain(const QString& name) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  auto it = r.domains.find(name);
  if (it != r.domains.end()) return *it->second;
  // The constructor is private, so std::make_unique could not call it; the pointer goes into a
  // unique_ptr on the next line.
  auto* p = new Prefs(name);
  r.domains.emplace(name, std::unique_ptr<Prefs>(p));
  return *p;
}

void Prefs::resetAll() {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  // Instances stay alive (callers may hold references); they only forget what they loaded.
  for (auto& [name, p] : r.domains) {
    // Waits for a read or write in progress on this instance. Nothing is saved here: a change
    // whose write failed exists only in values_ and is lost.
    QMutexLocker l2(&p->mutex_);
    p->loaded_ = false;
    p->values_.clear();
  }
}

// Const because getters trigger it; the members it fills are mutable.
void Prefs::loadLocked() const {
  if (loaded_) return;
  // Set before the file is touched, so a missing or unreadable document is not tried again on each
  // access; the domain just counts as empty until resetAll().
  loaded_ = true;
  values_.clear();
  const QString path = Paths::prefsFile(name_);
  if (!QFileInfo::exists(path)) return;
  auto bytes = readRegularFile(path, kMaxDocument);
  // Stays empty both when the file could not be read and when its content is not a JSON object, so
  // either case leads to moving it aside.
  std::optional<QVariantMap> values;
  if (bytes) values = decodeDocument(*bytes);
  if (!values) {
    // Keep the user's file: move it aside and start empty rather than overwrite it unseen.
    QString aside = moveAside(path);
    appLog("app.log", QString("preferences %1 could not be read; moved aside to %2").arg(path, aside));
    return;
  }
  values_ = std::move(*values);
}

std::optional<QVariantMap> Prefs::decodeDocument(const QByteArray& bytes) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  QVariantMap values;
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    QVariant v = decode(it.value());
    if (v.isValid()) values.insert(it.key(), v);
  }
  return values;
}

// The document itself is never wrapped, even if its only key is "$data"; decodeDocument likewise
// looks for markers only in the values below the top level.
QByteArray Prefs::encodeDocument(const QVariantMap& values) {
  QJsonObject o;
  for (auto it = values.begin(); it != values.end(); ++it) o.insert(it.key(), encode(it.value()));
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Writes all of values_, so the domain must be loaded or wholly replaced first, or keys still on
// disk would be lost. After a failure the new value stays in memory, and the next change tries the
// whole document again.
bool Prefs::writeLocked() {
  if (!Paths::ensureDir(Paths::prefsFolder(), 0700)) return lastWriteOk_ = false;
  lastWriteOk_ = writeOwnFile(Paths::prefsFile(name_), encodeDocument(values_));
  // The file on disk keeps what it held; say that this change did not reach it (a full disk).
  if (!lastWriteOk_) appLog("app.log", QStringLiteral("preferences %1 could not be written").arg(name_));
  return lastWriteOk_;
}

QVariant Prefs::object(const QString& key) const {
  QMutexLocker lock(&mutex_);
  loadLocked();
  return values_.value(key);
}

bool Prefs::contains(const QString& key) const {
  return object(key).isValid();
}

std::optional<QString> Prefs::string(const QString& key) const {
  QVariant v = object(key);
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

// Checking for Double alone is enough for integers too, since normalise() and the JSON decoder
// both turn them into double.
std::optional<double> Prefs::number(const QString& key) const {
  QVariant v = object(key);
  if (v.typeId() != QMetaType::Double) return std::nullopt;
  return v.toDouble();
}

std::optional<bool> Prefs::boolean(const QString& key) const {
  QVariant v = object(key);
  if (v.typeId() != QMetaType::Bool) return std::nullopt;
  return v.toBool();
}

std::optional<QByteArray> Prefs::data(const QString& key) const {
  QVariant v = object(key);
  if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
  return v.toByteArray();
}

std::optional<QVariantList> Prefs::array(const QString& key) const {
  QVariant v = object(key);
  if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
  return v.toList();
}

// An empty array gives an empty list, not nothing, so callers can tell it from an absent key.
std::optional<QStringList> Prefs::stringArray(const QString& key) const {
  auto a = array(key);
  if (!a) return std::nullopt;
  QStringList out;
  for (const QVariant& e : *a) {
    if (e.typeId() != QMetaType::QString) return std::nullopt;
    out.append(e.toString());
  }
  return out;
}

std::optional<QVariantMap> Prefs::dictionary(const QString& key) const {
  QVariant v = object(key);
  if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
  return v.toMap();
}

std::optional<QMap<QString, QString>> Prefs::stringDictionary(const QString& key) const {
  auto d = dictionary(key);
  if (!d) return std::nullopt;
  QMap<QString, QString> out;
  for (auto it = d->begin(); it != d->end(); ++it) {
    if (it.value().typeId() != QMetaType::QString) return std::nullopt;
    out.insert(it.key(), it.value().toString());
  }
  return out;
}

namespace {
// Gives a value the type it would have after a reload, because the getters compare exact types. An
// int 3 is held as 3.0, and a QStringList as a QVariantList. Integers beyond 2^53 are rounded:
// 9007199254740993 becomes 9007199254740992.
QVariant normalise(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
      return v.toDouble();
    case QMetaType::QStringList: {
      QVariantList l;
      for (const QString& s : v.toStringList()) l.append(s);
      return l;
    }
    case QMetaType::QVariantList: {
      QVariantList l;
      for (const QVariant& e : v.toList()) l.append(normalise(e));
      return l;
    }
    case QMetaType::QVariantMap: {
      QVariantMap m;
      const auto src = v.toMap();
      for (auto it = src.begin(); it != src.end(); ++it) m.insert(it.key(), normalise(it.value()));
      return m;
    }
    case QMetaType::QVariantHash: {
      QVariantMap m;
      const auto h = v.toHash();
      for (auto it = h.begin(); it != h.end(); ++it) m.insert(it.key(), normalise(it.value()));
      return m;
    }
    default:
      return v;
  }
}
}  // namespace

void Prefs::set(const QString& key, const QVariant& value) {
  // Must come before the lock: remove() takes the same mutex, which is not recursive, so calling
  // it with the lock held would deadlock.
  if (!value.isValid()) return remove(key);
  QMutexLocker lock(&mutex_);
  loadLocked();
  values_.insert(key, normalise(value));
  writeLocked();
}

void Prefs::remove(const QString& key) {
  QMutexLocker lock(&mutex_);
  loadLocked();
  values_.remove(key);
  writeLocked();
}

QVariantMap Prefs::all() const {
  QMutexLocker lock(&mutex_);
  loadLocked();
  return values_;
}

void Prefs::setAll(const QVariantMap& values) {
  QMutexLocker lock(&mutex_);
  // Marks the domain loaded without reading the file, as its old values are all replaced;
  // otherwise the next getter would load the document over these.
  loaded_ = true;
  values_.clear();
  for (auto it = values.begin(); it != values.end(); ++it) values_.insert(it.key(), normalise(it.value()));
  writeLocked();
}

bool Prefs::isEmpty() const {
  return all().isEmpty();
}

bool Prefs::lastWriteOk() const {
  QMutexLocker lock(&mutex_);
  return lastWriteOk_;
}
