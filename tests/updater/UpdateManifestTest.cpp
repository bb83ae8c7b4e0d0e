/*
 * Checks what the updater accepts as a manifest and how it reads versions, addresses, notes and
 * build numbers. The decoding test starts from one valid document and replaces a single field per
 * row, so a failure points at that field. It tells two kinds of refusal apart, a value that breaks
 * a rule and a value of the wrong JSON type, and sends each accepted manifest through encode and
 * decode again.
 */
#include "l10n/L10n.h"
#include "support/TempHome.h"
#include "updater/UpdateInstall.h"
#include "updater/UpdateManifest.h"
#include "updater/Updater.h"

#include <gtest/gtest.h>

namespace {
// A SHA-256 digest is 32 bytes, hence 64 hex digits.
const QString kSha = QString(64, u'a');

// Returns the valid document, or the same one with a field replaced by raw JSON text. The field is
// removed, the closing brace cut off and the new pair appended, so "build" with -3 ends in
// ,"build":-3}. Raw text lets a row put in a wrong type.
QByteArray manifestWith(const QString& field, const QString& json) {
  QJsonObject o{{"version", "2.0"}, {"build", 2},    {"url", "https://example.com/q.tar.gz"},
                {"sha256", kSha},   {"minOS", "12"}, {"notes", QJsonObject{{"en", "English"}}}};
  QByteArray doc = QJsonDocument(o).toJson(QJsonDocument::Compact);
  if (field.isEmpty()) return doc;
  QJsonObject changed = o;
  changed.remove(field);
  doc = QJsonDocument(changed).toJson(QJsonDocument::Compact);
  doc.chop(1);
  return doc + ",\"" + field.toUtf8() + "\":" + json.toUtf8() + "}";
}
}  // namespace

TEST(UpdateManifest, DecodesValidatesAndKeepsTheDigestInLowerCase) {
  const struct {
    const char* field;
    const char* json;
    bool decodes;
    bool invalid;  // fails with invalidManifest rather than the reader's error
  } cases[] = {
      {"", "", true, false},
      {"sha256", "\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"", true, false},
      {"version", "\"\"", false, true},
      {"build", "0", false, true},
      {"build", "-3", false, true},
      {"url", "\"http://example.com/q.tar.gz\"", false, true},
      {"url", "\"http://localhost/q.tar.gz\"", false, true},
      {"url", "\"http://127.0.0.1:8080/q.tar.gz\"", true, false},
      {"sha256", "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"", false, true},  // 63
      {"sha256", "\"gaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"", false, true},
      {"minOS", "\"garbage\"", false, true},
      {"minOS", "\"26.0.0.1\"", false, true},
      {"build", "\"2\"", false, false},
      {"build", "2.5", false, false},
      {"notes", "{\"en\":3}", false, false},
      {"url", "3", false, false},
  };
  for (const auto& c : cases) {
    const auto r = UpdateManifest::decode(manifestWith(c.field, c.json));
    SCOPED_TRACE(std::string(c.field) + "=" + c.json);
    ASSERT_EQ(std::holds_alternative<UpdateManifest>(r), c.decodes);
    if (c.decodes) {
      const UpdateManifest m = std::get<UpdateManifest>(r);
      // Holds for each accepted row: the capital digest must come back in lower case, and the
      // others carry kSha already.
      EXPECT_EQ(m.sha256, kSha);
      // Encoding writes the same six keys back.
      EXPECT_EQ(std::get<UpdateManifest>(UpdateManifest::decode(QJsonDocument(m.encode()).toJson())), m);
    } else {
      // Compared in both directions: a wrong type such as "2" in quotes or 2.5 for the build must
      // not be reported as invalidManifest.
      EXPECT_EQ(std::get<UpdateError>(r).kind == UpdateError::Kind::invalidManifest, c.invalid);
    }
  }
  EXPECT_TRUE(std::holds_alternative<UpdateError>(UpdateManifest::decode(R"({"version":"2.0","build":2})")));
  EXPECT_TRUE(std::holds_alternative<UpdateError>(UpdateManifest::decode("not json")));
}

TEST(UpdateManifest, VersionsAddressesAndNotes) {
  EXPECT_FALSE(OSVersion::parse(""));
  EXPECT_FALSE(OSVersion::parse("garbage"));
  EXPECT_FALSE(OSVersion::parse("26.x"));
  EXPECT_FALSE(OSVersion::parse("1.2.3.4"));
  EXPECT_FALSE(OSVersion::parse("1. 2"));
  // Empty parts between dots are dropped before the numbers are read, leaving 12 and 1.
  EXPECT_EQ(OSVersion::parse(".12..1.")->components, (QList<int>{12, 1}));
  auto older = [](const char* a, const char* b) { return *OSVersion::parse(a) < *OSVersion::parse(b); };
  // Missing parts count as 0, so 26 and 26.0.0 are equal and neither is older.
  EXPECT_FALSE(older("26", "26.0.0"));
  EXPECT_FALSE(older("26.0.0", "26"));
  EXPECT_FALSE(older("26.0.1", "26.0"));
  EXPECT_TRUE(older("26.9", "27"));
  EXPECT_TRUE(older("11", "12"));

  using UpdateRules::isAllowedURL;
  EXPECT_TRUE(isAllowedURL(QUrl("https://203.0.113.5/version.json")));
  EXPECT_TRUE(isAllowedURL(QUrl("http://127.0.0.1:9/any/path")));
  EXPECT_FALSE(isAllowedURL(QUrl("http://localhost/version.json")));
  EXPECT_FALSE(isAllowedURL(QUrl("http://example.com/version.json")));
  EXPECT_FALSE(isAllowedURL(QUrl("file:///tmp/version.json")));
  EXPECT_FALSE(isAllowedURL(QUrl("garbage")));

  TempHome home;
  L10n::setChoice("en");
  UpdateManifest m;
  // The lookup tries the requested language, then "en", then a fixed text. Keys are
  // case-sensitive, so "En" does not serve as the fallback.
  m.notes = {{"vi", "Tiếng Việt"}, {"En", "wrong case"}};
  EXPECT_EQ(m.note("vi"), "Tiếng Việt");
  EXPECT_EQ(m.note("fr"), L("Không có ghi chú."));
  m.notes.insert("en", "English");
  EXPECT_EQ(m.note("fr"), "English");
  L10n::setChoice("");
}

TEST(UpdateManifest, FailureTextsNameTheFolder) {
  TempHome home;
  EXPECT_TRUE(
      UpdateError::of(UpdateError::Kind::unwritable, "/opt/quillmaren").text().contains("/opt/quillmaren"));
  EXPECT_EQ(UpdateError::of(UpdateError::Kind::other, "socket closed").text(), "socket closed");
}

TEST(UpdateManifest, SelfCheckHoldsAndTheBuildComesFromTheProgram) {
  TempHome home;
  Updater::selfTest();  // ends the process when a check fails
  EXPECT_GE(Updater::currentBuild(), 1);
  // The build is the whole number in the brackets; 1.2 or another program's name gives no value at
  // all.
  EXPECT_EQ(UpdateInstall::buildOf("Quillmaren 1.0.0 (12)\n"), 12);
  EXPECT_FALSE(UpdateInstall::buildOf("Quillmaren 1.0.0 (1.2)"));
  EXPECT_FALSE(UpdateInstall::buildOf("something else (3)"));
}
