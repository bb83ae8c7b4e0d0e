/*
 * Chooses the interface language and turns Vietnamese source strings into text in that language.
 * current() takes the stored choice or matches the system's preferences, and text() looks the
 * source up in that language's table, then in English, then falls back to the source itself.
 * Tables are loaded on first use and cached behind one mutex, so lookups may come from several
 * threads. fill() puts arguments, prepared by describe(), into the numbered placeholders.
 */
#include "l10n/L10n.h"

#include "platform/Files.h"
#include "platform/Prefs.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace L10n {
bool testing = false;

namespace {
QMutex& lock() {
  static QMutex m;
  return m;
}
QHash<QString, QHash<QString, QString>>& tables() {
  static QHash<QString, QHash<QString, QString>> t;
  return t;
}
bool isSupported(const QString& code) {
  for (const Language& l : languages())
    if (l.code == code) return true;
  return false;
}

struct LocaleParts {
  QString language, script, region;
};

// "zh-Hant-TW", "pt_PT.UTF-8", "sr@latin" → language, script, region.
LocaleParts parseIdentifier(QString id) {
  // Encoding and modifier are cut first, so "pt_PT.UTF-8" gives pt and PT. An empty language means
  // the identifier is unusable, as for "C" or "POSIX", whose lengths fall outside 2 to 3 letters.
  LocaleParts p;
  int cut = id.indexOf('.');
  if (cut >= 0) id = id.left(cut);
  cut = id.indexOf('@');
  if (cut >= 0) id = id.left(cut);
  static const QRegularExpression separators("[-_]");
  const QStringList parts = id.split(separators, Qt::SkipEmptyParts);
  if (parts.isEmpty()) return p;
  QString lang = parts.first().toLower();
  if (lang.size() < 2 || lang.size() > 3 || lang == "c") return p;
  for (QChar c : lang)
    if (!c.isLetter()) return p;
  p.language = lang;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString& s = parts.at(i);
    // Subtags are told apart by length: four characters make a script, two or three a region. The
    // first of each kind wins and other lengths are ignored.
    if (s.size() == 4 && p.script.isEmpty()) {
      p.script = s.left(1).toUpper() + s.mid(1).toLower();
    } else if ((s.size() == 2 || s.size() == 3) && p.region.isEmpty()) {
      p.region = s.toUpper();
    }
  }
  return p;
}
}  // namespace

const std::vector<Language>& languages() {
  static const std::vector<Language> list = {
      {"en", "English"},          {"vi", "Tiếng Việt"},
      {"zh-Hans", "简体中文"},    {"zh-Hant", "繁體中文"},
      {"ja", "日本語"},           {"ko", "한국어"},
      {"es", "Español"},          {"fr", "Français"},
      {"de", "Deutsch"},          {"pt-BR", "Português (Brasil)"},
      {"it", "Italiano"},         {"ru", "Русский"},
      {"id", "Bahasa Indonesia"}, {"th", "ไทย"},
      {"tr", "Türkçe"},           {"hi", "हिन्दी"},
  };
  return list;
}

QStringList systemPreferredLanguages() {
  QStringList out;
  const QString language = qEnvironmentVariable("LANGUAGE");
  for (const QString& l : language.split(':', Qt::SkipEmptyParts)) out.append(l);
  // The first non-empty variable hides the rest, following the usual POSIX precedence; LANGUAGE
  // entries stay ahead of it.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty()) {
      out.append(v);
      break;
    }
  }
  return out;
}

// The order of identifiers is the order of preference: "sv:fr" skips the unlisted sv and gives fr.
QString match(const QStringList& identifiers) {
  for (const QString& id : identifiers) {
    const LocaleParts p = parseIdentifier(id);
    if (p.language.isEmpty()) continue;
    if (p.language == "zh") {
      if (p.script == "Hant") return "zh-Hant";
      if (p.region == "TW" || p.region == "HK" || p.region == "MO") return "zh-Hant";
      return "zh-Hans";
    }
    // The list holds Portuguese as "pt-BR" alone, so a plain comparison with "pt" would miss it
    // and every region maps here.
    if (p.language == "pt") return "pt-BR";
    for (const Language& l : languages())
      if (l.code == p.language) return l.code;
  }
  return "en";
}

QString choice() {
  return Prefs::standard().string("app.language").value_or(QString());
}

void setChoice(const QString& code) {
  Prefs::standard().set("app.language", code);
  // Emitted after the store is written, so a listener calling current() gets the new choice. An
  // empty code returns to the system's languages.
  Q_EMIT L10nNotifier::instance()->changed();
}

QString current() {
  if (testing) return "vi";
  // A stored code is taken as it stands; an unlisted one has no table and so reads in English.
  const QString chosen = choice();
  if (!chosen.isEmpty()) return chosen;
  return match(systemPreferredLanguages());
}

QLocale localeFor(const QString& language, const QLocale& system) {
  QLocale wanted(QString(language).replace(u'-', u'_'));
  // QLocale falls back to C for a name it doesn't know.
  if (wanted.language() == QLocale::C) wanted = QLocale(QLocale::English, QLocale::UnitedStates);
  // "zh-Hans" and "zh-Hant" differ by script alone; the others by language.
  if (system.language() == wanted.language() && system.script() == wanted.script()) return system;
  return wanted;
}

QLocale locale() {
  return localeFor(current(), QLocale::system());
}

void applyLocale() {
  QLocale::setDefault(locale());
}

QHash<QString, QString> table(const QString& language) {
  // Held through loading as well, so two threads can't parse the same table twice.
  QMutexLocker locker(&lock());
  auto it = tables().find(language);
  if (it != tables().end()) return it.value();
  QHash<QString, QString> t;
  if (isSupported(language)) {
    auto bytes = readRegularFile(":/l10n/l10n-" + language + ".json", 32 * 1024 * 1024);
    if (!bytes) {
      QFile f(":/l10n/l10n-" + language + ".json");
      if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    QJsonParseError err{};
    const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes, &err) : QJsonDocument();
    if (bytes && err.error == QJsonParseError::NoError && doc.isObject()) {
      const QJsonObject o = doc.object();
      bool good = true;
      for (auto e = o.begin(); e != o.end(); ++e) {
        if (!e->isString()) {
          good = false;
          break;
        }
        t.insert(e.key().normalized(QString::NormalizationForm_C), e->toString());
      }
      // One value that isn't a string rejects the whole table, and text() then falls through to
      // English.
      if (!good) t.clear();
    }
  }
  // Failures and unsupported codes are cached as empty tables too, so they aren't tried again.
  tables().insert(language, t);
  return t;
}

QString text(const QString& source, const QString& language) {
  // U+0004 separates a context prefix from the visible text. The lookup key keeps the prefix, so
  // equal words can be translated differently, while the fallback shows just the part after it.
  const qsizetype cut = source.indexOf(QChar(0x04));
  const QString shown = cut < 0 ? source : source.mid(cut + 1);
  if (language == "vi") return shown;
  // Keys were normalized to NFC on loading; without the same step here, accented letters typed in
  // decomposed form would not match.
  const QString key = source.normalized(QString::NormalizationForm_C);
  const QHash<QString, QString> own = table(language);
  auto it = own.find(key);
  if (it != own.end()) return it.value();
  if (language != "en") {
    const QHash<QString, QString> en = table("en");
    auto e = en.find(key);
    if (e != en.end()) return e.value();
  }
  return shown;
}

// Makes a single pass over the template: "{0} phút" with "5" gives "5 phút". Inserted arguments
// are not scanned again, so braces inside them stay literal. A placeholder with no matching
// argument, an empty "{}" or a number too large to parse is copied unchanged.
QString fill(const QString& text, const QStringList& args) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    if (text.at(i) == '{') {
      qsizetype j = i + 1;
      while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128) ++j;
      if (j > i + 1 && j < n && text.at(j) == '}') {
        bool ok = false;
        const qsizetype index = text.mid(i + 1, j - i - 1).toLongLong(&ok);
        if (ok && index >= 0 && index < args.size()) {
          out.append(args.at(index));
          i = j + 1;
          continue;
        }
      }
    }
    out.append(text.at(i));
    ++i;
  }
  return out;
}

QString describe(const QString& v) {
  return v;
}
QString describe(const char* v) {
  return QString::fromUtf8(v);
}
QString describe(bool v) {
  return v ? "true" : "false";
}
QString describe(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Whole values keep one decimal, so 3 reads "3.0"; the bound keeps the conversion to qint64 in
  // range. Other values use to_chars, which gives the shortest digits that read back to the same
  // double.
  if (std::floor(v) == v && std::fabs(v) < 1e16) return QString::number(qint64(v)) + ".0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}
}  // namespace L10n

L10nNotifier* L10nNotifier::instance() {
  static L10nNotifier n;
  return &n;
}
