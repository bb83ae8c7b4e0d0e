/*
 * Covers the rules behind the watch list: when an entry counts as already added, when it may be
 * saved, and how its icon, subtitle, threshold and position are worked out. It also checks the
 * lists offered when picking build tools or running programs. The rules are static functions that
 * take values and return results, so the tests need no stored settings; only the subtitle test
 * sets a language.
 */
#include "l10n/L10n.h"
#include "settings/watchlist/WatchRules.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
// The kind is left at its default, which the rules treat as an AI agent process. Leaving out args
// means no filter at all, which differs from an empty one.
WatchItem proc(const QString& name, const QString& process, std::optional<QString> args = std::nullopt) {
  WatchItem i;
  i.name = name;
  i.process = process;
  i.args = std::move(args);
  return i;
}
}  // namespace

// Two entries are the same when kind, process, args and bundleID agree. Name, enabled and id are
// left out, so a preset that was renamed or switched off is not offered a second time.
TEST(WatchRules, AddedComparesKindProcessArgsAndDesktopId) {
  WatchItem preset = proc("Gemini CLI", "node", QString("gemini"));
  WatchItem renamedOff = preset;
  renamedOff.name = "Mine";
  renamedOff.enabled = false;
  renamedOff.id = QUuid::createUuid();
  EXPECT_TRUE(WatchRules::added(preset, {renamedOff}));
  EXPECT_FALSE(WatchRules::added(preset, {}));
  // Absent and empty command-line texts differ.
  WatchItem noArgs = proc("X", "node");
  EXPECT_FALSE(WatchRules::added(noArgs, {proc("X", "node", QString(""))}));
  WatchItem app;
  app.kind = WatchItem::Kind::app;
  app.bundleID = "org.example.App";
  WatchItem otherApp = app;
  otherApp.bundleID = "org.example.Other";
  EXPECT_FALSE(WatchRules::added(app, {otherApp}));
}

// The name must hold more than blanks. A process entry also needs a process name or a filter that
// is not empty; otherwise it would have nothing to match by.
TEST(WatchRules, ValidityAndSaving) {
  struct Case {
    const char* what;
    WatchItem item;
    bool valid;
  };
  WatchItem app;
  // No bundleID is set, and the entry still counts as valid.
  app.kind = WatchItem::Kind::app;
  app.name = "Editor";
  const Case cases[] = {
      {"spaces only", proc("   \t", "node"), false},
      {"process named", proc("Node", "node"), true},
      {"no process, no filter", proc("Node", ""), false},
      {"no process, empty filter", proc("Node", "", QString("")), false},
      {"no process, a filter", proc("Node", "", QString("gemini")), true},
      {"an app needs only its name", app, true},
  };
  for (const Case& c : cases) EXPECT_EQ(WatchRules::valid(c.item), c.valid) << c.what;
  const WatchItem saved = WatchRules::forSave(proc("  My tool\t", " node ", QString(" x ")));
  EXPECT_EQ(saved.name, "My tool");
  EXPECT_EQ(saved.process, "node");
  EXPECT_EQ(saved.args, QString(" x "));                      // the filter is kept as typed
  EXPECT_EQ(WatchRules::trimSpaces("\nname\n"), "\nname\n");  // line breaks are not trimmed
}

// Values round to the nearest half, with the midpoint going up: 3.75 doubled is 7.5, which rounds
// to 8 and gives 4.0, while 3.74 gives 7.48, then 7 and 3.5.
TEST(WatchRules, ThresholdStepsOfHalves) {
  EXPECT_EQ(WatchRules::thresholdStep(3.74), 3.5);
  EXPECT_EQ(WatchRules::thresholdStep(3.75), 4.0);
  EXPECT_EQ(WatchRules::thresholdStep(0.5), 0.5);
  EXPECT_EQ(WatchRules::thresholdStep(49.9), 50.0);
}

TEST(WatchRules, DefaultIconsAndSubtitles) {
  WatchItem dev;
  dev.kind = WatchItem::Kind::dev;
  EXPECT_EQ(WatchRules::defaultIcon(dev).symbol, "hammer.fill");
  EXPECT_EQ(WatchRules::defaultIcon(proc("a", "b")).symbol, "terminal.fill");
  WatchItem withSymbol = proc("a", "b");
  // A symbol set on the entry wins over the default of its kind.
  withSymbol.symbolName = "cpu";
  EXPECT_EQ(WatchRules::defaultIcon(withSymbol).symbol, "cpu");
  EXPECT_EQ(WatchRules::defaultIcon(dev).shape, BadgeShape::rounded);
  EXPECT_EQ(WatchRules::subtitlePrefix(dev), "Build & CI · ");
  WatchItem built = proc("a", "b");
  // The build flag moves a process entry into the build group, so its subtitle matches that of a
  // dev entry.
  built.build = true;
  EXPECT_EQ(WatchRules::subtitlePrefix(built), "Build & CI · ");
  EXPECT_EQ(WatchRules::subtitlePrefix(proc("a", "b")), "AI agent · ");
  // In another language the group names read in it.
  TempHome home;
  L10n::setChoice("de");
  EXPECT_EQ(WatchRules::subtitlePrefix(dev), QString::fromUtf8("Build und CI · "));
  EXPECT_EQ(WatchRules::subtitlePrefix(proc("a", "b")), QString::fromUtf8("KI-Agent · "));
  L10n::setChoice("");
}

// The target is a gap in the list as it was before the move. Moving index 0 to 2 puts the item
// before the old index 2, so it lands at index 1 once its own place has closed up. A target of 4
// means the end, and a source out of range leaves the list unchanged.
TEST(WatchRules, MoveIsTheUsualListMove) {
  const QList<int> l{0, 1, 2, 3};
  EXPECT_EQ(WatchRules::moved(l, 0, 2), (QList<int>{1, 0, 2, 3}));
  EXPECT_EQ(WatchRules::moved(l, 3, 0), (QList<int>{3, 0, 1, 2}));
  EXPECT_EQ(WatchRules::moved(l, 1, 4), (QList<int>{0, 2, 3, 1}));
  EXPECT_EQ(WatchRules::moved(l, 5, 0), l);
}

// Tools already seen come first in the given order. With the flag set, the remaining known tools
// follow, without repeating the seen ones: 2 seen plus 68 others makes 70.
TEST(WatchRules, BuildToolsListed) {
  EXPECT_EQ(WatchRules::knownTools().size(), 70);
  EXPECT_TRUE(WatchRules::tools({}, false).isEmpty());
  const QStringList all = WatchRules::tools({"Xcode", "npm"}, true);
  ASSERT_EQ(all.size(), 70);
  EXPECT_EQ(all.mid(0, 2), (QStringList{"Xcode", "npm"}));
  // Sorted without regard to letter case: "bun" sits among the B names.
  const qsizetype bazel = all.indexOf("Bazel"), bun = all.indexOf("bun"), bundler = all.indexOf("Bundler"),
                  cargo = all.indexOf("Cargo");
  // A plain byte-wise sort would put "bun" behind all the capitalised names, after Cargo.
  EXPECT_LT(bazel, bun);
  EXPECT_LT(bun, bundler);
  EXPECT_LT(bundler, cargo);
  // Seen tools are removed from the rest by their whole name, so seeing Xcode does not hide
  // xcodes.
  EXPECT_TRUE(all.contains("xcodes"));  // a different tool from Xcode
  // A seen tool that is no known tool stays in the seen part.
  EXPECT_EQ(WatchRules::tools({"my-tool"}, true).first(), "my-tool");
}

// Seven processes shrink to three names. The second node is a repeat, sshd and helper lie in
// system folders, and "gone" has no path. The names are sorted without regard to case, which puts
// Zed last.
TEST(WatchRules, PickerNamesSkipSystemFoldersAndRepeats) {
  const QStringList names = WatchRules::pickerNames({{"node", "/usr/bin/node"},
                                                     {"node", "/usr/bin/node"},
                                                     {"sshd", "/usr/sbin/sshd"},
                                                     {"helper", "/usr/libexec/helper"},
                                                     {"Zed", "/opt/zed/zed"},
                                                     {"gone", ""},
                                                     {"apt", "/home/u/.local/bin/apt"}});
  EXPECT_EQ(names, (QStringList{"apt", "node", "Zed"}));
}
