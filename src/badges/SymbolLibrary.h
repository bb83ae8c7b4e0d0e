#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The catalogue of named symbols ("star.fill") the views draw and the badge editor offers. Names are
// the stored values; each is drawn with an icon of the open set shipped under :/symbols/. Lists are
// built once on first use and read-only afterwards.
class SymbolLibrary {
 public:
  struct Category {
    QString key;
    QString icon;
    bool operator==(const Category&) const = default;
  };

  // Every name, in catalogue order.
  static const QStringList& all();
  static const QHash<QString, QStringList>& byCategory();
  static const QHash<QString, QStringList>& keywords();
  static const QList<Category>& categories();
  // ("suggested", "star.circle") then every category.
  static const QList<Category>& pickerCategories();
  // Category id -> translated title, built anew on each read.
  static QHash<QString, QString> titles();
  static const QStringList& suggested();

  // Names matching a query in a category ("all", "suggested" or a category id).
  static QStringList search(const QString& query, const QString& category);

  // The resource path of the icon drawn for a name, or empty when the name is unknown.
  static QString iconPath(const QString& name);
  // The set's version and licence as shipped.
  static QString setVersion();
  static QString setLicence();

  // Lists built from a catalogue document (the shipped one, or a test's); falls back as the shipped
  // one does when a part is missing or wrongly typed.
  struct Lists {
    QStringList all;
    QHash<QString, QStringList> byCategory;
    QHash<QString, QStringList> keywords;
    QList<Category> categories;
    QHash<QString, QString> files;
    QString version;
    QString licence;
  };
  static Lists parse(const QByteArray& document);
  static QStringList search(const Lists& lists, const QString& query, const QString& category);

 private:
  static const Lists& lists();
};
