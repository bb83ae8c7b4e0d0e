#include "l10n/L10n.h"
#include "model/SoundEvent.h"
#include "settings/ModuleID.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Undoes the C++ escapes a source text may use inside its literal.
QString unescape(const QString& literal) {
  QString out;
  for (qsizetype i = 0; i < literal.size(); ++i) {
    const QChar c = literal.at(i);
    if (c != u'\\' || i + 1 == literal.size()) {
      out.append(c);
      continue;
    }
    const QChar next = literal.at(++i);
    if (next == u'n')
      out.append(u'\n');
    else if (next == u'u' && i + 4 < literal.size()) {  // \u0004, the context mark
      out.append(QChar(literal.mid(i + 1, 4).toUShort(nullptr, 16)));
      i += 4;
    } else if (next == u't')
      out.append(u'\t');
    else
      out.append(next);
  }
  return out;
}

bool hasEnglish(const QHash<QString, QString>& en, const QString& source) {
  return en.contains(source.normalized(QString::NormalizationForm_C));
}
}  // namespace

// Every literal source text handed to L(...) anywhere in src/ has an English entry, so no
// Vietnamese reaches a user who reads English.
TEST(SourceTexts, EveryLiteralLookupHasAnEnglishEntry) {
  const QString root = qEnvironmentVariable("QM_SOURCE_DIR") + "/src";
  ASSERT_TRUE(QFileInfo(root).isDir()) << root.toStdString();
  const QHash<QString, QString> en = L10n::table("en");
  ASSERT_FALSE(en.isEmpty());

  // L("…"), L(QStringLiteral("…")), L(QString::fromUtf8("…")), L(u8"…"), with arguments or without;
  // a literal written in adjacent pieces counts as one text.
  static const QRegularExpression lookup(
      R"re(\bL\(\s*(?:QStringLiteral\(\s*|QString::fromUtf8\(\s*|QLatin1String\(\s*)?(?:u8)?("(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*))re");
  static const QRegularExpression piece(R"re("((?:[^"\\]|\\.)*)")re");
  int found = 0;
  QStringList missing;
  QDirIterator it(root, {"*.cpp", "*.h", "*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString code = QString::fromUtf8(f.readAll());
    for (auto m = lookup.globalMatch(code); m.hasNext();) {
      QString joined;
      for (auto p = piece.globalMatch(m.next().captured(1)); p.hasNext();) joined += p.next().captured(1);
      const QString source = unescape(joined);
      ++found;
      if (!hasEnglish(en, source)) missing.append(path.mid(root.size() + 1) + ": " + source);
    }
  }
  EXPECT_GT(found, 50);  // the scan itself works
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

// The catalogue tables hand their texts to L(...) indirectly; read them as source texts.
TEST(SourceTexts, CatalogueTextsHaveEnglishEntries) {
  const QHash<QString, QString> en = L10n::table("en");
  const bool was = L10n::testing;
  L10n::testing = true;  // lookups return the source texts
  QStringList missing;
  const QStringList untranslated{"Camera"};
  for (ModuleID m : ModuleID::allCases()) {
    QStringList texts{m.title(), m.blurb()};
    if (auto needs = m.needs()) texts.append(*needs);
    for (const QString& t : texts)
      if (!untranslated.contains(t) && !hasEnglish(en, t)) missing.append(t);
  }
  for (const ModuleID::Group& g : ModuleID::groups())
    if (!hasEnglish(en, g.title)) missing.append(g.title);
  for (SoundEvent e : SoundEvent::allCases())
    if (!hasEnglish(en, e.title())) missing.append(e.title());
  L10n::testing = was;
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

// A text a view shows as a bare literal reaches every language as written: "Xong" on an English
// button. Every shown text goes through the tables; only the product's name stands as it is.
TEST(SourceTexts, ViewsShowNoLiteralText) {
  const QString root = qEnvironmentVariable("QM_SOURCE_DIR") + "/src";
  // `text: "…"`, `title: "…"`, …, and a literal joined to a shown text (`v + " khung"`).
  static const QRegularExpression bare(
      R"re(\b(?:text|title|placeholderText|label|Accessible\.name)\s*:\s*"([^"]*\p{L}[^"]*)")re");
  static const QRegularExpression joined(
      R"re(^\s*(?:text|title|placeholderText|label|textFromValue|ToolTip\.text)\b.*(?:\+\s*"([^"]*\p{L}[^"]*)"|"([^"]*\p{L}[^"]*)"\s*\+))re");
  // Colours (`text: "#FFFFFF"`) and the name, also in a window's title (" – Quillmaren").
  auto allowed = [](const QString& literal) {
    static const QRegularExpression other(R"re([^\p{L}])re");
    return literal.startsWith('#') || QStringList{"Quillmaren", "A"}.contains(QString(literal).remove(other));
  };
  QStringList found;
  QDirIterator it(root, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
      for (auto m = bare.globalMatch(lines[n]); m.hasNext();) {
        const QString literal = m.next().captured(1);
        if (!allowed(literal))
          found << QString("%1:%2: %3").arg(path.mid(root.size() + 1)).arg(n + 1).arg(literal);
      }
      if (const auto m = joined.match(lines[n]); m.hasMatch() && !allowed(m.captured(1) + m.captured(2)))
        found << QString("%1:%2: %3")
                     .arg(path.mid(root.size() + 1))
                     .arg(n + 1)
                     .arg(m.captured(1) + m.captured(2));
    }
  }
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}
