/*
 * Checks on fixed values when a network interface counts as a VPN and which file names count as
 * finished downloads, then runs the download rules' own built-in check.
 */
#include "sensors/NetInfo.h"

#include <gtest/gtest.h>

// Being up and having IPv4 are both required; after that either the name or the kind is enough.
TEST(NetInfo, VpnByNameOrKindWithIPv4) {
  struct Case {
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

TEST(Downloads, FinishedNames) {
  EXPECT_EQ(Downloads::finished({"a.pdf", "b.zip.crdownload", ".DS_Store", "c.part", "Song.mp3"}),
            (QSet<QString>{"a.pdf", "Song.mp3"}));
  EXPECT_EQ(Downloads::finished({"Movie.MP4.PART", "README", "x.aria2", "y.opdownload", "z.tmp"}),
            (QSet<QString>{"README"}));
}

TEST(SelfChecks, DownloadsPassTheirBuiltInChecks) {
  // No value means that the check passed; anything else is printed as the failure.
  EXPECT_EQ(Downloads::selfTestFailure(), std::nullopt);
}
