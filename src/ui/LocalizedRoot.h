#pragma once
#include <QtQml/qqmlregistration.h>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariantList>

// The language a window's content is built in. A window root rebuilds its whole content when
// `lang` changes (every text is looked up again) and gives its views `locale`. Main thread only.
class LocalizedRoot : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString lang READ lang NOTIFY langChanged)
  Q_PROPERTY(QLocale locale READ locale NOTIFY langChanged)
 public:
  explicit LocalizedRoot(QObject* parent = nullptr);

  QString lang() const { return lang_; }
  QLocale locale() const;

 Q_SIGNALS:
  void langChanged();

 private:
  QString lang_;
};

// The language choice of the settings window. `lang` is the stored choice ("" follows the system),
// not the language in use. Main thread only.
class LanguagePicker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString lang READ lang NOTIFY langChanged)
  Q_PROPERTY(QVariantList entries READ entries CONSTANT)
 public:
  struct Entry {
    QString tag;    // the value stored on choosing it
    QString label;  // empty for the divider
    bool divider = false;
  };

  explicit LanguagePicker(QObject* parent = nullptr);

  QString title() const;
  QString lang() const { return lang_; }
  // Follow the system (tagged ""), a divider, then every supported language in list order.
  static QList<Entry> entryList();
  // entryList() for the view: maps with "tag", "label" and "divider".
  QVariantList entries() const;
  // Sets `lang`, then stores the choice, which tells every root and the menu.
  Q_INVOKABLE void choose(const QString& tag);

 Q_SIGNALS:
  void langChanged();

 private:
  QString lang_;
};
