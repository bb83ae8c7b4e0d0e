/*
 * Checks the problem report at both ends: the JSON record that MacReport builds, and the
 * ReportSheet that hands a report to a sender. The record test calls the builder directly and
 * compares fields and cut lengths at their limits. The sheet test replaces the sender with
 * lambdas, so the test itself decides when a send ends and with what result.
 */
#include "l10n/L10n.h"
#include "report/MacReport.h"
#include "support/TempHome.h"
#include "ui/settings/ReportSheet.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>

TEST(MacReport, RecordHasTheTenKeysAndItsLimits) {
  TempHome home;
  MacReport::selfTest();  // ends the process when a check fails
  const QJsonObject r = MacReport::payload("uid-1", "", 0, "Khác", "abcdefgh", "");
  EXPECT_EQ(r.value("text"), "Khác: abcdefgh");
  EXPECT_EQ(r.value("g"), "");
  EXPECT_EQ(r.value("role"), "mac");
  EXPECT_EQ(r.value("kind"), "problem");
  EXPECT_EQ(r.value("auto"), false);
  EXPECT_EQ(r.value("context").toObject(), (QJsonObject{{"paired", false}, {"phones", 0}}));
  // A server-value placeholder: the database fills in its own time on writing, so the Mac's clock
  // plays no part.
  EXPECT_EQ(r.value("at").toObject(), (QJsonObject{{".sv", "timestamp"}}));
  // QJsonObject returns its keys sorted, so the expected list must stay alphabetical.
  EXPECT_EQ(r.value("app").toObject().keys(), (QStringList{"build", "lang", "model", "os", "version"}));
  EXPECT_EQ(MacReport::payload("u", "", 0, "Khác", "", "").value("text"), "Khác: ");
  EXPECT_EQ(MacReport::payload("u", "G", 2, "K", "t", "").value("context").toObject().value("paired"), true);

  // Cuts: UTF-16 units for text and contact (a split pair becomes U+FFFD), characters for the rest.
  const QString emoji = QString::fromUtf8("😀");
  // "K: " and 1996 letters put the emoji's first half at unit 1999, the last one kept.
  const QString cut =
      MacReport::payload("u", "", 0, "K", QString(1996, u'x') + emoji + "tail", "").value("text").toString();
  // Uncut, the text would be 3 + 1996 + 2 + 4 = 2005 units.
  EXPECT_EQ(cut.size(), 2000);
  EXPECT_EQ(cut.back(), QChar(QChar::ReplacementCharacter));
  EXPECT_EQ(MacReport::payload("u", "", 0, "K", "", QString(200, u'a')).value("contact").toString().size(),
            200);
  EXPECT_EQ(MacReport::payload("u", "", 0, "K", "", QString(201, u'a')).value("contact").toString().size(),
            200);
  const QString longUid(300, u'u');
  const QJsonObject cutG = MacReport::payload(longUid, QString(120, u'g'), 0, "K", "", "");
  // Of the two ids only g is cut, 120 to 100; the 300-unit uid passes whole.
  EXPECT_EQ(cutG.value("g").toString().size(), 100);
  EXPECT_EQ(cutG.value("uid").toString(), longUid);
  // The e with its combining accent is two units but one character, so a limit of 4 keeps five
  // units and drops only the x.
  EXPECT_EQ(MacReport::characters(QString(3, u'e') + QString::fromUtf8("e\u0301") + "x", 4),
            QString(3, u'e') + QString::fromUtf8("e\u0301"));
}

TEST(ReportSheet, SendsOnceShowsTheCodeAndKeepsFailuresVisible) {
  TempHome home;
  QStringList sent;
  // Holds the sheet's completion callback, which keeps it busy until the test calls it: nullopt
  // reports a failure, a string the new record's key.
  std::function<void(std::optional<QString>)> pending;
  ReportSheet sheet;
  sheet.setSender([&](const QString& topic, const QString& text, const QString& contact, auto done) {
    sent << topic + "|" + text + "|" + contact;
    pending = done;
  });
  EXPECT_EQ(sheet.topic(), L("Khác"));
  EXPECT_EQ(sheet.topics().size(), 5);
  EXPECT_FALSE(sheet.canSend());
  sheet.setText("   ");  // only spaces: sent as typed
  EXPECT_TRUE(sheet.canSend());
  sheet.send();
  EXPECT_TRUE(sheet.busy());
  EXPECT_FALSE(sheet.canSend());
  pending(std::nullopt);
  EXPECT_EQ(sheet.problem(), L("Không gửi được báo lỗi. Thử lại khi có mạng."));
  // A failure leaves the text in place, so the user can retry without typing again.
  EXPECT_TRUE(sheet.canSend());

  sheet.setTopic(sheet.topics().at(0));
  sheet.send();
  pending(QString("-NabcdefghijklmnopQR"));
  EXPECT_EQ(sent, (QStringList{L("Khác") + "|   |", L("Ghép nối") + "|   |"}));
  // The code is the last six characters of the key.
  EXPECT_EQ(sheet.reportCode(), "mnopQR");
  EXPECT_EQ(sheet.sent(), L("Đã gửi. Mã báo lỗi: {0}", "mnopQR"));
  EXPECT_FALSE(sheet.problem().isEmpty()) << "the earlier failure stays";
  EXPECT_FALSE(sheet.canSend());
  sheet.copyCode();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "mnopQR");

  ReportSheet shortKey;
  // This sender completes inside send() itself, and a key shorter than six characters is shown
  // whole.
  shortKey.setSender([](auto, auto, auto, auto done) { done(QString("abcd")); });
  shortKey.setText("t");
  shortKey.send();
  EXPECT_EQ(shortKey.reportCode(), "abcd");

  // Without a hosted service nothing can be sent, and the sheet says why.
  ReportSheet offline;
  // The false alone blocks sending here, since a sender and text are both set.
  offline.setSender([](auto, auto, auto, auto) {}, false);
  offline.setText("t");
  EXPECT_FALSE(offline.canSend());
  EXPECT_FALSE(offline.unavailable().isEmpty());
}
