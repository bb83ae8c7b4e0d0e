#pragma once
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <type_traits>
#include <vector>

// Looks source texts (Vietnamese, which double as keys) up in the current language.
namespace L10n {
struct Language {
  QString code;
  QString name;
};

extern bool testing;  // true: the current language is always "vi"
const std::vector<Language>& languages();
QString current();
// A source may start with a context and U+0004 ("âm thanh\u0004Sự kiện"), as gettext does, so that
// one Vietnamese text used with two meanings gets two table entries; the context is never shown.
QString text(const QString& source, const QString& language);
QHash<QString, QString> table(const QString& language);
QString match(const QStringList& identifiers);
QStringList systemPreferredLanguages();  // from LANGUAGE / LC_ALL / LC_MESSAGES / LANG
QString choice();
void setChoice(const QString& code);  // stores "app.language" (one of the 16 codes, or empty), emits changed

// The locale that dates, times and numbers are written in for a language: the system's own locale
// when it speaks that language (its region and script kept), else the language's default locale.
QLocale localeFor(const QString& language, const QLocale& system);
QLocale locale();  // for the current language
// Makes locale() the process default (every QLocale() and QML's Qt.locale()). Main thread only;
// the application calls it at start and again at each language change.
void applyLocale();

// Fills "{0}", "{1}", … in one pass, so an argument that itself holds a placeholder stays as it is.
QString fill(const QString& text, const QStringList& args);

// The default textual description of an argument: integers in decimal, text as itself,
// floating point as the shortest form that reads back (with ".0" for whole numbers).
QString describe(const QString& v);
QString describe(const char* v);
QString describe(double v);
QString describe(bool v);
template <class T>
requires std::is_integral_v<T> QString describe(T v) {
  return QString::number(v);
}
}  // namespace L10n

// Notifies language changes on the main thread (the menu and every localized root rebuild).
class L10nNotifier : public QObject {
  Q_OBJECT
 public:
  static L10nNotifier* instance();
 Q_SIGNALS:
  void changed();
};

template <class... A>
QString L(const QString& source, const A&... args) {
  QString t = L10n::text(source, L10n::current());
  if constexpr (sizeof...(A) == 0) {
    return t;
  } else {
    return L10n::fill(t, QStringList{L10n::describe(args)...});
  }
}
