/*
 * Builds the JSON object of a problem report from the caller's values and the system's, clipping
 * most free text on the way. payload() measures the version, system, language and group fields in
 * grapheme clusters but the message and contact in UTF-16 units, so the two clipping helpers are
 * not interchangeable. Nothing is sent or stored here; selfTest() runs payload() on fixed input to
 * hold the field set and the two unit limits.
 */
#include "report/MacReport.h"

#include "l10n/L10n.h"

#include <QSysInfo>
#include <QTextBoundaryFinder>
#include <cstdlib>

#ifndef QM_VERSION
#define QM_VERSION ""
#endif
#ifndef QM_BUILD_NUMBER
#define QM_BUILD_NUMBER ""
#endif

namespace MacReport {

QString utf16Prefix(const QString& text, int count) {
  if (text.size() <= count) return text;
  QString out = text.left(count);
  // Replacing the stray half rather than dropping it keeps the length at exactly `count`: "a" plus
  // an emoji, cut at 2, gives "a" and U+FFFD.
  if (!out.isEmpty() && out.back().isHighSurrogate()) out.back() = QChar(QChar::ReplacementCharacter);
  return out;
}

QString characters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  // The finder starts at position 0, so the first boundary found ends the first character. A text
  // with fewer than `count` characters runs to -1 and is returned whole.
  for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
    if (++seen == count) return text.left(at);
  return text;
}

QJsonObject payload(const QString& uid, const QString& g, int phones, const QString& kind,
                    const QString& text, const QString& contact) {
  const QJsonObject app{
      {"version", characters(QStringLiteral(QM_VERSION), 80)},
      {"build", characters(QStringLiteral(QM_BUILD_NUMBER), 80)},
      {"os", characters(QSysInfo::prettyProductName(), 80)},
      {"model", QStringLiteral("Linux")},
      {"lang", characters(L10n::current(), 40)},
  };
  // The 2000 units cover the kind and its ": " as well as the user's text, so a longer kind leaves
  // less room for the message. `at` holds a placeholder object, not the local clock's time.
  return QJsonObject{
      {"uid", uid},
      {"g", characters(g, 100)},
      {"role", QStringLiteral("mac")},
      {"kind", QStringLiteral("problem")},
      {"auto", false},
      {"text", utf16Prefix(kind + QStringLiteral(": ") + text, 2000)},
      {"contact", utf16Prefix(contact, 200)},
      {"app", app},
      {"context", QJsonObject{{"paired", phones > 0}, {"phones", phones}}},
      {"at", QJsonObject{{".sv", QStringLiteral("timestamp")}}},
  };
}

void selfTest() {
  auto expect = [](bool ok) {
    if (!ok) std::abort();
  };
  const QJsonObject r = payload(QStringLiteral("test-uid"), QString(22, u'A'), 1, QStringLiteral("Ghép nối"),
                                QStringLiteral("Pairing stopped"), QStringLiteral("user@example.com"));
  QStringList keys = r.keys();
  keys.sort();
  // Compares the complete key list, so adding or renaming a top-level field must be matched here.
  expect(keys == QStringList{"app", "at", "auto", "contact", "context", "g", "kind", "role", "text", "uid"});
  const QJsonObject cut = payload(QStringLiteral("test-uid"), QString(), 0, QStringLiteral("Khác"),
                                  QString(2100, u'x'), QString(210, u'a'));
  expect(cut.value("text").toString().size() == 2000);
  expect(cut.value("contact").toString().size() == 200);
}

}  // namespace MacReport
