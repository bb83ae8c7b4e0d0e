/*
 * Pins the preset tables: three groups, the flat list with the same number of rows, the separate
 * build rows and the single build item. Many checks go by row position, so inserting or moving a
 * row shifts the expected indexes. The tables live for the whole process, which makes the title
 * test depend on running before anything else builds them.
 */
#include "l10n/L10n.h"
#include "model/Presets.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
// Local to this test, so matches() cannot be tied to one particular process type.
struct Proc {
  qint32 pid;
  qint32 ppid;
  QString name;
};
}  // namespace

// Runs first in this executable: the group titles are translated once, when the tables are built.
TEST(Presets, GroupTitlesFollowTheLanguageOfTheirFirstUse) {
  TempHome home;
  L10n::setChoice("en");
  const auto& groups = presetGroups();
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].title, "Agent trong terminal");
  EXPECT_EQ(groups[1].title, "AI apps");
  EXPECT_EQ(groups[2].title, "Local models");
  L10n::setChoice("vi");
  // Still the title from the first build, although the language has changed since.
  EXPECT_EQ(presetGroups()[1].title, "AI apps");
  L10n::setChoice("");
}

TEST(Presets, TablesHaveTheirRowsInOrder) {
  const auto& groups = presetGroups();
  EXPECT_EQ(groups[0].items.size(), 18);
  EXPECT_EQ(groups[1].items.size(), 7);
  EXPECT_EQ(groups[2].items.size(), 2);
  const auto& all = presets();
  // 18 + 7 + 2 rows. In the flat list the groups take indexes 0 to 17, 18 to 24 and 25 to 26, so
  // all[26] is the second row of the last group.
  ASSERT_EQ(all.size(), 27);
  EXPECT_EQ(all[0].name, "Claude");
  EXPECT_EQ(all[0].kind, WatchItem::Kind::claude);
  EXPECT_EQ(all[0].process, "claude");
  EXPECT_FALSE(all[0].threshold);
  EXPECT_FALSE(all[0].cli);
  EXPECT_EQ(all[1].name, "Codex");
  EXPECT_EQ(all[1].kind, WatchItem::Kind::codex);
  EXPECT_EQ(all[5].name, "GitHub Copilot CLI");
  EXPECT_EQ(all[5].args, "@github/copilot");
  EXPECT_EQ(all[17].name, "OpenClaw");
  EXPECT_EQ(all[17].threshold, 15.0);
  EXPECT_EQ(all[26].name, "Ollama");
  EXPECT_EQ(all[26].process, "ollama");
  EXPECT_EQ(all[26].cli, "ollama");
  EXPECT_FALSE(all[26].symbolName);

  for (const WatchItem& w : groups[0].items) {
    EXPECT_TRUE(w.enabled);
    EXPECT_FALSE(w.childTasks);
    EXPECT_FALSE(w.icon);
    if (w.kind == WatchItem::Kind::process) {
      EXPECT_EQ(w.symbolName, "sparkles") << w.name.toStdString();
      EXPECT_TRUE(w.cli) << w.name.toStdString();
      // Each row is found either by its process name or by its command-line text.
      EXPECT_EQ(w.process.isEmpty(), w.args.has_value()) << w.name.toStdString();
    }
  }
  for (const WatchItem& w : groups[1].items) {
    EXPECT_EQ(w.kind, WatchItem::Kind::app);
    EXPECT_TRUE(w.bundleID);
    EXPECT_FALSE(w.args || w.symbolName || w.cli);
  }
  // Linux identities of the applications that exist there.
  EXPECT_EQ(groups[1].items[1].bundleID, "cursor");
  EXPECT_EQ(groups[1].items[5].bundleID, "dev.zed.Zed");
  EXPECT_EQ(groups[1].items[5].process, "zed-editor");
  EXPECT_EQ(groups[0].items[4].bundleID, "cursor");
}

TEST(Presets, IdsAreStableWithinARunAndDistinct) {
  QSet<QUuid> ids;
  for (const WatchItem& w : presets()) ids.insert(w.id);
  for (const WatchItem& w : buildPresets()) ids.insert(w.id);
  // A set drops duplicates, so 34 is reached only if no id repeats within a table or across the
  // two.
  EXPECT_EQ(ids.size(), 27 + 7);
  // A row carries the same id whether it is reached through its group or through the flat list.
  EXPECT_EQ(presetGroups()[0].items[3].id, presets()[3].id);
  EXPECT_EQ(presets()[0].id, presets()[0].id);
  EXPECT_EQ(buildItem().id, QUuid(QString("B0B0B0B0-0000-4000-8000-000000000001")));
  EXPECT_FALSE(ids.contains(buildItem().id));
}

TEST(Presets, BuildPresetsAndTheBuildItem) {
  const auto& build = buildPresets();
  ASSERT_EQ(build.size(), 7);
  for (const WatchItem& w : build) {
    EXPECT_TRUE(w.inBuild()) << w.name.toStdString();
    EXPECT_EQ(w.build, true);
    EXPECT_FALSE(w.cli);
  }
  for (const WatchItem& w : presets()) EXPECT_FALSE(w.inBuild()) << w.name.toStdString();
  const WatchItem& dev = buildItem();
  EXPECT_EQ(dev.name, "Build & CI");
  EXPECT_EQ(dev.kind, WatchItem::Kind::dev);
  // True although dev.build is not set, so inBuild() cannot rest on that field alone.
  EXPECT_TRUE(dev.inBuild());
  EXPECT_FALSE(dev.build);
  EXPECT_TRUE(dev.process.isEmpty());
  EXPECT_TRUE(dev.enabled);

  const WatchItem& gradle = build[6];
  EXPECT_EQ(gradle.name, "Gradle daemon");
  // Both processes are named java, so only the arguments can tell them apart: pid 1 runs the
  // Gradle daemon class, other pids a plain jar.
  const ArgvLookup argv = [](qint32 pid) {
    return pid == 1 ? QStringList{"java", "org.gradle.launcher.daemon.bootstrap.GradleDaemon"}
                    : QStringList{"java", "-jar", "server.jar"};
  };
  EXPECT_TRUE(gradle.matches(Proc{1, 0, "java"}, argv));
  EXPECT_FALSE(gradle.matches(Proc{2, 0, "java"}, argv));
}
