#include "l10n/L10n.h"
#include "model/CalEvent.h"
#include "sensors/Thermals.h"
#include "store/ModuleTick.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// The language's locale keeps the system's region (and so its date order) when the system speaks
// the same language, and takes the language's own locale otherwise.
TEST(LocaleFormat, LocaleForALanguage) {
  struct Case {
    const char* language;
    const char* system;
    const char* expected;
  };
  const Case cases[] = {
      {"de", "en_US", "de_DE"},      {"en", "en_GB", "en_GB"},      {"en", "C", "en_US"},
      {"zh-Hant", "zh_CN", "zh_TW"}, {"zh-Hans", "zh_SG", "zh_SG"}, {"zh-Hant", "zh_HK", "zh_HK"},
      {"pt-BR", "pt_PT", "pt_PT"},   {"pt-BR", "en_US", "pt_BR"},   {"ja", "C", "ja_JP"},
      {"hi", "en_IN", "hi_IN"},      {"th", "de_DE", "th_TH"},      {"vi", "C", "vi_VN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(L10n::localeFor(c.language, QLocale(c.system)).name(), c.expected)
        << c.language << " " << c.system;
}

// Times, day-month dates and decimals follow the chosen language once it is applied, together
// with the translated words around them.
TEST(LocaleFormat, TextsAndFiguresFollowTheChosenLanguage) {
  TempHome home;
  struct Case {
    const char* language;
    const char* reminder;  // "Lúc " and the start time
    const char* until;     // "đến " and the last day of an all-day event
    const char* sensor;    // one decimal
  };
  const Case cases[] = {
      {"de", "Um 14:05", "bis 18.12.", "55.5°"},    {"es", "A las 14:05", "hasta el 18/12", "55.5°"},
      {"fr", "À 14:05", "jusqu'au 18/12", "55.5°"}, {"ja", "開始 14:05", "〜12/18", "55.5°"},
      {"hi", "समय 2:05 PM", "तक 18/12", "55.5°"},
  };
  CalEvent e;
  e.allDay = true;
  e.start = QDateTime(QDate(2026, 12, 16), QTime(0, 0));
  e.end = QDateTime(QDate(2026, 12, 19), QTime(0, 0));
  const QDateTime start(QDate(2026, 12, 16), QTime(14, 5, 30));
  for (const Case& c : cases) {
    L10n::setChoice(c.language);
    L10n::applyLocale();
    EXPECT_EQ(ModuleTick::reminderSubtitle(start), QString::fromUtf8(c.reminder)) << c.language;
    EXPECT_EQ(e.untilText().value_or(QString()), QString::fromUtf8(c.until)) << c.language;
    const QList<Thermals::GroupedSensor> lines = Thermals::grouped({{"Battery", 55.5}});
    EXPECT_EQ(lines.value(0).value, QString::fromUtf8(c.sensor)) << c.language;
  }
  L10n::setChoice(QString());
  QLocale::setDefault(QLocale::system());
}
