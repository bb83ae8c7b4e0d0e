#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>

// A typed preference domain standing in for the user defaults: one JSON document per domain at
// Paths::prefsFile(domain). Values keep their kind apart (text, number, Boolean, array, dictionary,
// data) so that a wrongly typed value is detected by the typed getters.
//
// In memory a value is a QVariant holding one of: QString, double, bool, QVariantList, QVariantMap,
// QByteArray (data). Every assignment is written to disk at once, atomically. A document that does
// not parse is renamed aside (".corrupt-<time>") and reported in the app log; the domain then starts
// empty. Safe to use from any thread.
class Prefs {
 public:
  static constexpr const char* kAppDomain = "com.quillmaren.mac";

  // The application's own domain.
  static Prefs& standard();
  // Any domain (the migration reads "local.quillmaren"). Instances live for the process.
  static Prefs& domain(const QString& name);
  // Forgets every loaded domain so the next access reads the files again (tests change HOME).
  static void resetAll();

  QString name() const { return name_; }

  // The raw stored value; invalid when absent.
  QVariant object(const QString& key) const;
  bool contains(const QString& key) const;

  // Typed reads: nothing when absent or of another kind. Arrays and dictionaries are all or nothing:
  // one element of another kind makes the whole value count as wrongly typed.
  std::optional<QString> string(const QString& key) const;
  std::optional<double> number(const QString& key) const;
  std::optional<bool> boolean(const QString& key) const;
  std::optional<QByteArray> data(const QString& key) const;
  std::optional<QVariantList> array(const QString& key) const;
  std::optional<QStringList> stringArray(const QString& key) const;
  std::optional<QVariantMap> dictionary(const QString& key) const;
  std::optional<QMap<QString, QString>> stringDictionary(const QString& key) const;

  // Assigns and writes the document at once. A QStringList is stored as an array of text, a
  // QMap<QString,QString> should be passed as QVariantMap; integers are stored as numbers.
  void set(const QString& key, const QVariant& value);
  void remove(const QString& key);

  // The whole domain (the persistent-domain calls of the migration).
  QVariantMap all() const;
  void setAll(const QVariantMap& values);
  bool isEmpty() const;

  // True when the last write reached the disk.
  bool lastWriteOk() const;

  // A stored document's values; nothing when the bytes are not one JSON object.
  static std::optional<QVariantMap> decodeDocument(const QByteArray& bytes);
  static QByteArray encodeDocument(const QVariantMap& values);

 private:
  explicit Prefs(QString name);
  void loadLocked() const;
  bool writeLocked();

  QString name_;
  mutable QMutex mutex_;
  mutable bool loaded_ = false;
  mutable QVariantMap values_;
  bool lastWriteOk_ = true;
};
