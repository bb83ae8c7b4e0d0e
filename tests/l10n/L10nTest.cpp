#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "support/TempHome.h"
#include "ui/LocalizedRoot.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

TEST(L10n, MatchesPreferredLanguages) {
  struct Case {
    QStringList ids;
    const char* expected;
  };
  const Case cases[] = {
      {{"zh-Hant-TW"}, "zh-Hant"},
      {{"zh-HK"}, "zh-Hant"},
      {{"zh_MO.UTF-8"}, "zh-Hant"},
      {{"zh-Hans-CN"}, "zh-Hans"},
      {{"zh"}, "zh-Hans"},
      {{"pt-PT"}, "pt-BR"},
      {{"pt_BR.UTF-8"}, "pt-BR"},
      {{"he-IL", "fr-CA", "en-US"}, "fr"},
      {{"he-IL"}, "en"},
      {{}, "en"},
      {{"C", "de_DE.UTF-8"}, "de"},
  };
  for (const Case& c : cases) EXPECT_EQ(L10n::match(c.ids), c.expected) << c.ids.join(",").toStdString();
}

TEST(L10n, ChoiceAndFallbacks) {
  TempHome home;
  L10n::setChoice("fr");
  EXPECT_EQ(L10n::current(), "fr");
  // Neither the French nor the English table has this key: the source comes back.
  EXPECT_EQ(L("Không có bản dịch {0}", 3), "Không có bản dịch 3");
  EXPECT_EQ(L("Mở"), "Ouvrir");
  // A language without a table of its own falls back to English, then to the source text.
  EXPECT_EQ(L10n::text("Mở", "xx"), "Open");
  EXPECT_EQ(L10n::text("Không có bản dịch", "xx"), "Không có bản dịch");
  // Canonical equivalence: the decomposed spelling of a source text finds the same entry.
  EXPECT_EQ(L(QStringLiteral("Lịch").normalized(QString::NormalizationForm_D)), "Calendrier");
  L10n::setChoice("xx");  // not one of the sixteen: kept, and read through the English table
  EXPECT_EQ(L10n::choice(), "xx");
  EXPECT_EQ(L10n::current(), "xx");
  EXPECT_EQ(L("Mở"), "Open");
  EXPECT_EQ(L("Không có bản dịch"), "Không có bản dịch");
  L10n::testing = true;
  L10n::setChoice("en");
  EXPECT_EQ(L10n::current(), "vi");
  L10n::testing = false;
}

// One Vietnamese text with two meanings: a context before U+0004 gives the second its own entry in
// every table, and is never shown.
TEST(L10n, AContextTellsTwoMeaningsOfOneTextApart) {
  TempHome home;
  const QString event = QString::fromUtf8("Sự kiện");
  const QString heading = QString::fromUtf8("âm thanh") + QChar(0x04) + event;
  struct Case {
    const char* language;
    const char* event;
    const char* heading;
  } cases[] = {{"vi", "Sự kiện", "Sự kiện"},
               {"en", "Event", "Events"},
               {"de", "Termin", "Ereignisse"},
               {"ja", "予定", "イベント"}};
  for (const Case& c : cases) {
    EXPECT_EQ(L10n::text(event, c.language), QString::fromUtf8(c.event)) << c.language;
    EXPECT_EQ(L10n::text(heading, c.language), QString::fromUtf8(c.heading)) << c.language;
  }
  // A context no table knows: the text after it, never the context.
  const QString unknown =
      QString::fromUtf8("ngữ cảnh") + QChar(0x04) + QString::fromUtf8("Không có bản dịch");
  EXPECT_EQ(L10n::text(unknown, "de"), QString::fromUtf8("Không có bản dịch"));
  EXPECT_EQ(L10n::text(unknown, "vi"), QString::fromUtf8("Không có bản dịch"));
}

// Each of the fifteen tables is built into the resources and loads; the picker's title reads as
// each language writes it.
TEST(L10n, EveryLanguageHasItsTableInTheResources) {
  QStringList titles;
  for (const L10n::Language& l : L10n::languages()) {
    if (l.code == "vi") continue;
    const QHash<QString, QString> table = L10n::table(l.code);
    EXPECT_GT(table.size(), 500) << l.code.toStdString();
    titles << L10n::text("Ngôn ngữ", l.code);
  }
  EXPECT_EQ(titles.join(' '),
            QString::fromUtf8("Language 语言 語言 言語 언어 Idioma Langue Sprache Idioma Lingua "
                              "Язык Bahasa ภาษา Dil भाषा"));
}

// What the user sees at the top of the screen is an island: no table calls it a notch (each
// language's word for one), except where a screen with a real notch is told apart.
TEST(L10n, TheIslandIsNeverCalledANotch) {
  const QSet<QString> aboutRealNotches{
      QString::fromUtf8("Màn hình này có notch: notch ôm sát camera."),
      QString::fromUtf8("Màn hình này không có notch: hiện dạng Dynamic Island nổi.")};
  static const QRegularExpression notch(
      QString::fromUtf8(
          "notch(?!sounds)|encoche|muesca|entalhe|вырез|челк|ノッチ|노치|刘海|瀏海|รอยบาก|çentik|नॉच"),
      QRegularExpression::CaseInsensitiveOption);
  for (const L10n::Language& l : L10n::languages()) {
    if (l.code == "vi") continue;
    const QHash<QString, QString> table = L10n::table(l.code);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
      const bool named = !aboutRealNotches.contains(it.key()) && notch.match(it.value()).hasMatch();
      EXPECT_FALSE(named) << l.code.toStdString() << ": " << it.value().toStdString();
    }
  }
}

TEST(L10n, PlaceholdersAreFilledInOnePass) {
  EXPECT_EQ(L10n::fill("{0} và {1}", {"{1}", "7"}), "{1} và 7");
  EXPECT_EQ(L10n::fill("{0}{0} {2}", {"a"}), "aa {2}");
  EXPECT_EQ(L10n::fill("{x} {} {", {"a"}), "{x} {} {");
  EXPECT_EQ(L10n::describe(30.0), "30.0");
  EXPECT_EQ(L10n::describe(0.15), "0.15");
  EXPECT_EQ(L10n::describe(7), "7");
}

TEST(AppLog, AppendsLinesAndSwallowsErrors) {
  TempHome home;
  appLog("lock.log", "first");
  appLog("lock.log", "two\nlines");
  QFile f(Paths::logFolder() + "/lock.log");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith(" first"));
  EXPECT_TRUE(lines[1].endsWith(" two"));
  EXPECT_EQ(lines[2], "lines");
  // A folder where the file should be: the call returns and nothing breaks.
  home.write(".local/state/Quillmaren/logs/blocked.log/x", "");
  appLog("blocked.log", "lost");
}

namespace {
// Sets the variables the system's preferred languages are read from, for one scope.
struct SystemLanguages {
  explicit SystemLanguages(const char* list) {
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      saved.append({v, qgetenv(v)});
      qunsetenv(v);
    }
    qputenv("LANGUAGE", list);
  }
  ~SystemLanguages() {
    for (const auto& [name, value] : saved) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  QList<QPair<const char*, QByteArray>> saved;
};
}  // namespace

TEST(LanguagePicker, FollowSystemEntryThenEveryLanguage) {
  TempHome home;
  L10n::testing = true;
  struct Case {
    const char* system;
    const char* label;
  };
  for (const Case& c : {Case{"de_DE", "Theo máy · Deutsch"}, Case{"zh_TW", "Theo máy · 繁體中文"},
                        Case{"he_IL", "Theo máy · English"}}) {
    SystemLanguages langs(c.system);
    const QList<LanguagePicker::Entry> entries = LanguagePicker::entryList();
    ASSERT_EQ(entries.size(), 18);
    EXPECT_EQ(entries[0].tag, "");
    EXPECT_EQ(entries[0].label, QString::fromUtf8(c.label));
    EXPECT_TRUE(entries[1].divider);
    EXPECT_EQ(entries[2].tag, "en");
    EXPECT_EQ(entries[10].label, "Deutsch");  // listed whether or not its table exists
    EXPECT_EQ(entries[17].tag, "hi");
  }
  L10n::testing = false;
}

TEST(LanguagePicker, ChoosingStoresTheChoiceAndEveryRootFollows) {
  TempHome home;
  SystemLanguages langs("de_DE");
  LanguagePicker picker;
  LocalizedRoot root;
  EXPECT_EQ(picker.lang(), "");  // the stored choice, not the language in use
  EXPECT_EQ(root.lang(), "de");
  int rebuilt = 0;
  QObject::connect(&root, &LocalizedRoot::langChanged, [&] { ++rebuilt; });
  picker.choose("fr");
  EXPECT_EQ(Prefs::standard().string("app.language"), "fr");
  EXPECT_EQ(picker.lang(), "fr");
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(root.lang(), "fr");
  EXPECT_EQ(root.locale().language(), QLocale::French);
  // The follow-system entry stores the empty text; the next lookup follows the system again.
  picker.choose("");
  EXPECT_EQ(Prefs::standard().string("app.language"), "");
  EXPECT_EQ(root.lang(), "de");
  EXPECT_EQ(L10n::current(), "de");
}
