#include "app/AppLog.h"
#include "l10n/L10n.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(L10n, MatchesPreferredLanguages) {
  struct Case { QStringList ids; const char* expected; };
  const Case cases[] = {
      {{"zh-Hant-TW"}, "zh-Hant"}, {{"zh-HK"}, "zh-Hant"},    {{"zh_MO.UTF-8"}, "zh-Hant"},
      {{"zh-Hans-CN"}, "zh-Hans"}, {{"zh"}, "zh-Hans"},       {{"pt-PT"}, "pt-BR"},
      {{"pt_BR.UTF-8"}, "pt-BR"},  {{"he-IL", "fr-CA", "en-US"}, "fr"},
      {{"he-IL"}, "en"},           {{}, "en"},                {{"C", "de_DE.UTF-8"}, "de"},
  };
  for (const Case& c : cases) EXPECT_EQ(L10n::match(c.ids), c.expected) << c.ids.join(",").toStdString();
}

TEST(L10n, ChoiceAndFallbacks) {
  TempHome home;
  L10n::setChoice("fr");
  EXPECT_EQ(L10n::current(), "fr");
  // Neither the French nor the English table has this key: the source comes back.
  EXPECT_EQ(L("Không có bản dịch {0}", 3), "Không có bản dịch 3");
  L10n::setChoice("xx");  // not one of the sixteen: follows the system
  EXPECT_EQ(L10n::choice(), "");
  L10n::testing = true;
  L10n::setChoice("en");
  EXPECT_EQ(L10n::current(), "vi");
  L10n::testing = false;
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
