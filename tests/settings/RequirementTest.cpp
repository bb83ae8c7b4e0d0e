/*
 * Covers the parsing and ordering of version numbers, the label built from a requirement, and the
 * detection of what the current machine offers. System versions come from os-release text, and the
 * appleSilicon flag comes from a replaceable fan probe. L10n::testing and the probe are global, so
 * the tests that change them put them back at the end.
 */
#include "l10n/L10n.h"
#include "settings/Requirement.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <limits>

// Text is split at the dots and empty pieces are skipped, so "14..2" gives {14, 2} and "..." has
// nothing left to parse. One to three pieces made only of digits are needed; a space or letter
// rejects the whole text.
TEST(OSVersion, ParsesOneToThreeDecimalPieces) {
  struct Case {
    const char* text;
    std::optional<QList<int>> components;
  };
  const Case cases[] = {
      {"15", QList<int>{15}},       {"26.0.1", QList<int>{26, 0, 1}},
      {"14..2", QList<int>{14, 2}}, {".15.", QList<int>{15}},
      {"", std::nullopt},           {"1.2.3.4", std::nullopt},
      {"15a", std::nullopt},        {"15.x", std::nullopt},
      {"...", std::nullopt},        {" 15", std::nullopt},
  };
  for (const Case& c : cases) {
    auto v = OSVersion::parse(c.text);
    // Stops the test on a mismatch, so the expected list can be read safely once v holds a value.
    ASSERT_EQ(v.has_value(), c.components.has_value()) << c.text;
    if (v) {
      EXPECT_EQ(v->components, *c.components) << c.text;
    }
  }
}

// Components compare as numbers from left to right. 15.0.9 comes before 15.1 because 0 < 1 decides
// at the second place, and the 9 is not reached. "15" and "15.0.0" are equal, so neither is less
// than the other.
TEST(OSVersion, OrdersByThreeComponentsWithZeroForMissing) {
  auto v = [](const char* t) { return *OSVersion::parse(t); };
  EXPECT_TRUE(v("14") < v("15"));
  EXPECT_FALSE(v("15") < v("15"));
  EXPECT_FALSE(v("16") < v("15"));
  EXPECT_FALSE(v("15") < v("15.0.0"));
  EXPECT_FALSE(v("15.0.0") < v("15"));
  EXPECT_TRUE(v("15.0.9") < v("15.1"));
  EXPECT_FALSE(OSVersion(6, 1, 0) < v("6.1"));
  EXPECT_FALSE(v("6.1") < OSVersion(6, 1, 0));
}

TEST(Requirement, Labels) {
  L10n::testing = true;
  struct Case {
    Requirement r;
    QString label;
  };
  const Case cases[] = {
      {{OSVersion::parse("15"), false}, "macOS 15+"},
      {{OSVersion::parse("26.0.1"), false}, "macOS 26.0.1+"},
      {{std::nullopt, true}, "Apple silicon"},
      {{OSVersion::parse("15"), true}, QString::fromUtf8("macOS 15+ \u00B7 Apple silicon")},
      {{std::nullopt, false}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.r.label(), c.label);
  EXPECT_FALSE(Requirement::selfTestFailure());
  // The checks above are EXPECT ones, which carry on after a failure, so this reset is still
  // reached.
  L10n::testing = false;
}

TEST(Requirement, CurrentMachine) {
  // Parsing stops at the first part that is no number, and missing places are filled with zeros. A
  // text without a leading number gives 0.0.0.
  EXPECT_EQ(Requirement::versionFromRelease("6.1.0-18-amd64").components, (QList<int>{6, 1, 0}));
  EXPECT_EQ(Requirement::versionFromRelease("5.15").components, (QList<int>{5, 15, 0}));
  EXPECT_EQ(Requirement::versionFromRelease("weird").components, (QList<int>{0, 0, 0}));
  // The system version is the distribution's, not the kernel's.
  struct {
    QByteArray osRelease;
    QList<int> version;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\nID=debian\n", {12, 0, 0}},
      {"NAME=Ubuntu\nVERSION_ID='24.04'\n", {24, 4, 0}},
      {"NAME=Fedora\nVERSION_ID=40\n", {40, 0, 0}},
      {"NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", {std::numeric_limits<int>::max(), 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Requirement::versionFromOsRelease(c.osRelease).components, c.version)
        << c.osRelease.constData();
  EXPECT_EQ(Requirement::current().os.components.size(), 3);

  Requirement::setFanBackendProbe([] { return true; });
  // The probe is asked on each call, so replacing it changes the next answer.
  EXPECT_TRUE(Requirement::current().appleSilicon);
  Requirement::setFanBackendProbe([] { return false; });
  EXPECT_FALSE(Requirement::current().appleSilicon);
  Requirement::setFanBackendProbe({});
}

TEST(Requirement, FindsHwmonFans) {
  TempHome home;
  const QString root = home.path() + "/hwmon";
  home.write("hwmon/hwmon0/temp1_input", "42000");
  EXPECT_FALSE(Requirement::hwmonHasFan(root));
  // The folder numbers have a gap here, so the search must not stop at the first missing hwmon
  // number. The temperature file alone did not count as a fan.
  home.write("hwmon/hwmon3/fan1_input", "1200");
  EXPECT_TRUE(Requirement::hwmonHasFan(root));
  EXPECT_FALSE(Requirement::hwmonHasFan(home.path() + "/missing"));
}
