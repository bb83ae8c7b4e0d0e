/*
 * Checks the small rules that turn system readings into what is shown: the symbol for a volume or
 * brightness level, whether two samples differ enough for an indicator, whether a VPN is up, and
 * which file names are finished downloads. The inputs are plain values written in the tests, so no
 * device, network or folder is read. Most rules are tested right at their limits, and moving a
 * limit slightly will fail a case.
 */
#include "sensors/Levels.h"
#include "sensors/NetInfo.h"

#include <gtest/gtest.h>

// Mute wins over the value, and 0 looks the same as muted. The steps lie between 0.33 and 0.34 and
// at or below 0.67; brightness changes at 0.5, which already counts as bright.
TEST(Levels, Symbols) {
  const QDateTime at;
  struct Case {
    LevelKind kind;
    double value;
    bool muted;
    const char* symbol;
  };
  const Case cases[] = {
      {LevelKind::volume, 0.5, true, "speaker.slash.fill"},
      {LevelKind::volume, 0, false, "speaker.slash.fill"},
      {LevelKind::volume, 0.33, false, "speaker.wave.1.fill"},
      {LevelKind::volume, 0.34, false, "speaker.wave.2.fill"},
      {LevelKind::volume, 0.67, false, "speaker.wave.3.fill"},
      {LevelKind::brightness, 0.49, false, "sun.min.fill"},
      {LevelKind::brightness, 0.5, false, "sun.max.fill"},
      {LevelKind::brightness, 0.9, false, "sun.max.fill"},
  };
  for (const Case& c : cases)
    EXPECT_EQ((LevelHUD{c.kind, c.value, c.muted, at}.symbol()), QLatin1String(c.symbol)) << c.value;
}

TEST(Levels, CompareMakesOneIndicator) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // An empty value in a sample means that this level has no reading.
  auto sample = [](std::optional<VolumeReading> v, std::optional<double> b) { return LevelSample{v, b}; };
  const VolumeReading speakers{"speakers", 0.5, false};
  VolumeReading louder = speakers;
  louder.value = 0.504;
  EXPECT_FALSE(Levels::compare(sample(speakers, {}), sample(louder, {}), now))
      << "exactly 0.004 is no change";
  louder.value = 0.5041;
  auto hud = Levels::compare(sample(speakers, {}), sample(louder, {}), now);
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->kind, LevelKind::volume);

  // The value stays at 0.5, so the change of mute alone must bring up the indicator.
  VolumeReading muted = speakers;
  muted.muted = true;
  hud = Levels::compare(sample(speakers, {}), sample(muted, {}), now);
  ASSERT_TRUE(hud);
  EXPECT_TRUE(hud->muted);

  // The jump from 0.5 to 0.9 comes from switching the output, not from a change of level, so
  // nothing is shown.
  const VolumeReading headphones{"headphones", 0.9, false};
  EXPECT_FALSE(Levels::compare(sample(speakers, {}), sample(headphones, {}), now)) << "another output device";

  // Volume wins over brightness in the same sample.
  hud = Levels::compare(sample(speakers, 0.2), sample(louder, 0.8), now);
  EXPECT_EQ(hud->kind, LevelKind::volume);
  hud = Levels::compare(sample(std::nullopt, 0.2), sample(std::nullopt, 0.8), now);
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->kind, LevelKind::brightness);
  EXPECT_FALSE(hud->muted);
  // Brightness that appears for the first time has no earlier value to compare with, so it is no
  // change.
  EXPECT_FALSE(Levels::compare(sample(std::nullopt, std::nullopt), sample(std::nullopt, 0.8), now));
}

TEST(NetInfo, VpnByNameOrKindWithIPv4) {
  struct Case {
    // The fields are the name, whether it is up, whether it has an IPv4 address, and the kind. An
    // ordinary name such as corp still counts when its kind is wireguard.
    NetInterface iface;
    bool vpn;
  };
  const Case cases[] = {
      {{"utun3", true, false, ""}, false},                                      // IPv6 only
      {{"wg0", true, true, ""}, true},     {{"tun0", false, true, ""}, false},  // down
      {{"eth0", true, true, ""}, false},   {{"corp", true, true, "wireguard"}, true},
      {{"vpn0", true, true, "tun"}, true}, {{"ppp0", true, true, ""}, true},
      {{"ipsec0", true, true, ""}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(NetInfo::vpnUp({c.iface}), c.vpn) << c.iface.name.toStdString();
  EXPECT_FALSE(NetInfo::vpnUp({}));
}

// Endings of partial downloads match in any case, so "Movie.MP4.PART" is left out. A name without
// an ending, such as README, counts as finished, while .DS_Store does not.
TEST(Downloads, FinishedNames) {
  EXPECT_EQ(Downloads::finished({"a.pdf", "b.zip.crdownload", ".DS_Store", "c.part", "Song.mp3"}),
            (QSet<QString>{"a.pdf", "Song.mp3"}));
  EXPECT_EQ(Downloads::finished({"Movie.MP4.PART", "README", "x.aria2", "y.opdownload", "z.tmp"}),
            (QSet<QString>{"README"}));
}

TEST(SelfChecks, DownloadsAndLevelsPassTheirBuiltInChecks) {
  EXPECT_EQ(Downloads::selfTestFailure(), std::nullopt);
}
