/*
 * Covers the life of a watched item: how it is matched to running processes or apps, which CPU
 * threshold and module it gets, whether its program is installed, how it is described, and how it
 * is stored as JSON. Matching works on plain process records plus a lookup function for arguments,
 * so no real process has to be started. Installation checks run against files written to a
 * temporary home. Language and number locale are shared by the whole process, so tests that
 * compare texts set them first.
 */
#include "l10n/L10n.h"
#include "model/ItemState.h"
#include "model/WatchItem.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <vector>

namespace {
// matches() and roots() accept this plain struct, so the tests can make up process tables with
// pids and parents of their choice.
struct Proc {
  qint32 pid;
  qint32 ppid;
  QString name;
};

// An empty process name sets no condition on the name. Leaving args out differs from passing an
// empty text: the summary mentions an empty text but not an absent one, although neither can match
// a process by itself.
WatchItem processItem(const QString& process, std::optional<QString> args = std::nullopt) {
  WatchItem w;
  w.name = "item";
  w.kind = WatchItem::Kind::process;
  w.process = process;
  w.args = std::move(args);
  return w;
}

// Vietnamese texts and a fixed number locale for the duration of a test.
struct SourceLanguage {
  // Both settings are global to the process, so an object of this type must live as long as the
  // texts are being compared.
  explicit SourceLanguage(const QLocale& locale = QLocale::c()) {
    L10n::testing = true;
    QLocale::setDefault(locale);
  }
  // Goes back to the C locale, not to whatever locale was set before the constructor ran.
  ~SourceLanguage() {
    L10n::testing = false;
    QLocale::setDefault(QLocale::c());
  }
};
}  // namespace

TEST(WatchItemMatching, NameArgumentsAndExclusions) {
  // The test's own pid is in the table with arguments that contain the searched text, so only the
  // rule against matching oneself can turn that case down.
  const qint32 self = qint32(::getpid());
  const QHash<qint32, QStringList> argv{
      {10, {"java", "-cp", "x", "org.gradle.launcher.daemon.bootstrap.GradleDaemon", "8.5"}},
      {11, {"java", "-jar", "app.jar"}},
      {12, {"/bin/zsh", "-c", "GradleDaemon"}},
      {20, {"node", "/usr/lib/node_modules/@google/gemini-cli/dist/index.js"}},
      {21, {"zsh", "-c", "gemini-cli"}},
      {22, {"grep", "gemini-cli"}},
      {23, {"node", "/opt/GEMINI-CLI/index.js"}},
      {24, {}},
      {self, {"quillmaren", "gemini-cli"}},
  };
  // A pid missing from the table yields an empty list, the same as pid 24.
  const ArgvLookup lookup = [&](qint32 pid) { return argv.value(pid); };
  struct Case {
    WatchItem item;
    qint32 pid;
    const char* name;
    bool expected;
    const char* why;
  };
  // Same process name as an item that does match pid 11, so the kind alone makes the difference.
  WatchItem app = processItem("java");
  app.kind = WatchItem::Kind::app;
  const Case cases[] = {
      {processItem("java", "GradleDaemon"), 10, "java", true, "name and argument text"},
      {processItem("java", "GradleDaemon"), 11, "java", false, "argument text missing"},
      {processItem("java", "GradleDaemon"), 12, "zsh", false, "other name"},
      {processItem("", "gemini-cli"), 20, "node", true, "argument text alone"},
      {processItem("", "gemini-cli"), 21, "zsh", false, "shell excluded"},
      {processItem("", "gemini-cli"), 22, "grep", false, "search excluded"},
      {processItem("", "gemini-cli"), 23, "node", false, "case-sensitive"},
      {processItem("", "gemini-cli"), 24, "node", false, "empty argument list"},
      {processItem("", "gemini-cli"), self, "quillmaren", false, "own process"},
      {processItem("java"), self, "java", false, "own process by name"},
      {processItem("java"), 11, "java", true, "name alone"},
      {processItem("java"), 11, "Java", false, "name is case-sensitive"},
      {processItem(""), 20, "node", false, "neither name nor argument text"},
      {processItem("", ""), 20, "node", false, "empty argument text"},
      {app, 11, "java", false, "only process items match"},
  };
  // With no name set, the argument text decides: pid 20 matches because its script path contains
  // "gemini-cli". Pids 21 and 22 carry the same text but are a shell and a search tool, which
  // would otherwise show up whenever somebody types or looks for the command. With a name set,
  // both conditions must hold, so pid 11 fails for lack of "GradleDaemon" and pid 12 for being
  // zsh.
  for (const Case& c : cases) {
    EXPECT_EQ(c.item.matches(Proc{c.pid, 1, c.name}, lookup), c.expected) << c.why;
  }
}

TEST(WatchItemMatching, ArgumentsAreLookedUpOnlyAfterTheCheapChecks) {
  int lookups = 0;
  // Counts its calls and returns arguments that contain neither searched text.
  const ArgvLookup counting = [&](qint32) {
    ++lookups;
    return QStringList{"x"};
  };
  // The name already differs, so the arguments cannot change the answer.
  const WatchItem named = processItem("java", "GradleDaemon");
  EXPECT_FALSE(named.matches(Proc{5, 1, "python"}, counting));
  // The exclusion of shells is decided by name, before any lookup.
  const WatchItem bare = processItem("", "gemini-cli");
  EXPECT_FALSE(bare.matches(Proc{5, 1, "bash"}, counting));
  // Without an argument text there is nothing to look up, even for a match.
  EXPECT_TRUE(processItem("java").matches(Proc{5, 1, "java"}, counting));
  EXPECT_EQ(lookups, 0);
  // Here the name fits and an argument text is set, so exactly one lookup is made; it returns "x",
  // which lacks "GradleDaemon".
  EXPECT_FALSE(named.matches(Proc{5, 1, "java"}, counting));
  EXPECT_EQ(lookups, 1);
}

TEST(WatchItemMatching, RootsDropChildrenOfMatchingProcesses) {
  const WatchItem goose = processItem("goose");
  const ArgvLookup none = [](qint32) { return QStringList{}; };
  const std::vector<Proc> forked{
      {100, 1, "goose"}, {101, 100, "goose"}, {102, 100, "goose"}, {200, 1, "goose"}, {300, 1, "bash"}};
  // 101 and 102 are dropped because their parent 100 matches too. 200 stays, as its parent 1 is
  // not in the list, and 300 never matched. The result keeps the order of the input.
  const auto roots = goose.roots(forked, none);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].pid, 100);
  EXPECT_EQ(roots[1].pid, 200);

  // The parent is no match: each matching child stands alone.
  const QList<Proc> underShell{{50, 1, "zsh"}, {51, 50, "goose"}, {52, 50, "goose"}};
  // Also passes a QList where the call above passed a std::vector, so roots() must keep accepting
  // both.
  const auto children = goose.roots(underShell, none);
  ASSERT_EQ(children.size(), 2);
  EXPECT_EQ(children[0].pid, 51);
  EXPECT_EQ(children[1].pid, 52);
}

TEST(WatchItemMatching, RunningAppsByDesktopId) {
  WatchItem zed;
  zed.kind = WatchItem::Kind::app;
  zed.bundleID = "dev.zed.Zed";
  zed.process = "zed-editor";
  // The desktop id is compared without regard to the ".desktop" ending, and a matching id is
  // enough whatever the process is called.
  EXPECT_TRUE(zed.matchesApp({QString("dev.zed.Zed.desktop"), "Zed", 7, "zed-editor"}));
  EXPECT_TRUE(zed.matchesApp({QString("dev.zed.Zed"), "Zed", 7, "whatever"}));
  // A known id that differs settles the matter, although the process name is the right one.
  EXPECT_FALSE(zed.matchesApp({QString("code"), "Code", 8, "zed-editor"}));
  // Unknown desktop id: the process name decides.
  EXPECT_TRUE(zed.matchesApp({std::nullopt, "Zed", 9, "zed-editor"}));
  EXPECT_FALSE(zed.matchesApp({std::nullopt, "Other", 9, "other"}));

  WatchItem bare;
  bare.kind = WatchItem::Kind::app;
  EXPECT_TRUE(bare.matchesApp({std::nullopt, "X", 3, "x"}));  // two absent ids are equal
  EXPECT_FALSE(bare.matchesApp({QString("x"), "X", 3, "x"}));
  // The process name is equal, but an item of the process kind is never matched against apps.
  WatchItem proc = processItem("zed-editor");
  EXPECT_FALSE(proc.matchesApp({std::nullopt, "Zed", 9, "zed-editor"}));
}

TEST(WatchItem, ThresholdAndModule) {
  struct Case {
    WatchItem::Kind kind;
    bool childTasks;
    std::optional<double> threshold;
    std::optional<bool> build;
    double cpu;
    bool inBuild;
  };
  using K = WatchItem::Kind;
  const Case cases[] = {
      {K::app, false, std::nullopt, std::nullopt, 5, false},
      {K::app, true, std::nullopt, true, 5, true},
      {K::process, true, std::nullopt, false, 0.5, false},
      {K::process, false, std::nullopt, std::nullopt, 1.5, false},
      {K::process, false, 0.0, std::nullopt, 0, false},
      {K::app, false, 12.0, std::nullopt, 12, false},
      {K::dev, false, std::nullopt, std::nullopt, 1.5, true},
      {K::claude, false, std::nullopt, std::nullopt, 1.5, false},
  };
  // An explicit threshold wins, even 0. Otherwise an app gets 5, also with childTasks set, a
  // process with childTasks gets 0.5, and the remaining rows get 1.5. For the module, an explicit
  // build value wins; when it is unset, only the dev row is in the build.
  for (const Case& c : cases) {
    WatchItem w;
    w.kind = c.kind;
    w.childTasks = c.childTasks;
    w.threshold = c.threshold;
    w.build = c.build;
    EXPECT_EQ(w.cpuThreshold(), c.cpu) << WatchItem::kindRaw(c.kind).toStdString();
    EXPECT_EQ(w.inBuild(), c.inBuild) << WatchItem::kindRaw(c.kind).toStdString();
  }
}

TEST(WatchItem, IsInstalledLooksForTheExecutableOrTheDesktopEntry) {
  TempHome home;
  // Writes the file and then sets the owner's execute bit, without which isInstalled() must not
  // count it.
  auto executable = [&](const QString& rel) {
    const QString path = home.write(rel, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  WatchItem tool = processItem("", "x");
  tool.cli = "qm-test-agent-cli";
  EXPECT_FALSE(tool.isInstalled());
  // This file stays in place, so the later success in .cargo/bin also shows that the search goes
  // on past a file it cannot run.
  home.write(".local/bin/qm-test-agent-cli", "not executable");
  EXPECT_FALSE(tool.isInstalled());
  executable(".cargo/bin/qm-test-agent-cli");
  EXPECT_TRUE(tool.isInstalled());

  // A folder of that name is no executable; an nvm Node version folder is searched.
  WatchItem nvm = tool;
  nvm.cli = "qm-test-nvm-cli";
  QDir().mkpath(home.path() + "/.bun/bin/qm-test-nvm-cli");
  EXPECT_FALSE(nvm.isInstalled());
  executable(".nvm/versions/node/v22.1.0/bin/qm-test-nvm-cli");
  EXPECT_TRUE(nvm.isInstalled());

  // Apps: the desktop entry, also under a sub-folder; `cli` wins over the desktop id.
  WatchItem app;
  app.kind = WatchItem::Kind::app;
  app.bundleID = "org.quillmaren.TestApp";
  EXPECT_FALSE(app.isInstalled());
  home.write(".local/share/applications/org.quillmaren.TestApp.desktop", "[Desktop Entry]\n");
  EXPECT_TRUE(app.isInstalled());
  // The dash may stand for a folder: "qmvendor-tool.desktop" is also found as
  // qmvendor/tool.desktop. The id may carry the ending itself, unlike the one above.
  app.bundleID = "qmvendor-tool.desktop";
  EXPECT_FALSE(app.isInstalled());
  home.write(".local/share/applications/qmvendor/tool.desktop", "[Desktop Entry]\n");
  EXPECT_TRUE(app.isInstalled());
  // The desktop entry found a moment ago is still there, but once cli is set only the executable
  // counts.
  app.cli = "qm-test-missing-cli";
  EXPECT_FALSE(app.isInstalled());

  WatchItem codex;
  codex.kind = WatchItem::Kind::codex;
  codex.bundleID = "com.openai.codex";
  // No entry for this id was written to the home, yet a codex item counts as installed.
  EXPECT_TRUE(codex.isInstalled());
  WatchItem unnamedApp;
  unnamedApp.kind = WatchItem::Kind::app;
  // With neither cli nor desktop id there is nothing to look for, and the item counts as
  // installed.
  EXPECT_TRUE(unnamedApp.isInstalled());
}

TEST(WatchItem, SummaryDescribesHowTheItemIsWatched) {
  SourceLanguage vi;
  // Takes the item by value, so each row edits its own copy.
  auto with = [](WatchItem w, auto&& edit) {
    edit(w);
    return w;
  };
  using K = WatchItem::Kind;
  const std::pair<WatchItem, QString> cases[] = {
      {with(processItem("opencode"), [](WatchItem& w) { w.threshold = 3; }),
       "Tiến trình “opencode” · CPU > 3%"},
      {with(processItem("", "gemini-cli"), [](WatchItem& w) { w.threshold = 3; }),
       "Lệnh chứa “gemini-cli” · CPU > 3%"},
      {with(processItem("crush", ""), [](WatchItem& w) { w.threshold = 3; }),
       "Tiến trình “crush” · lệnh chứa “” · CPU > 3%"},
      {with(processItem("java", "GradleDaemon"), [](WatchItem& w) { w.childTasks = true; }),
       "Tiến trình “java” · lệnh chứa “GradleDaemon” · mỗi lệnh con một dòng · CPU > 0.5%"},
      {processItem(""), "Lệnh chứa “” · CPU > 1.5%"},
      {with(WatchItem{}, [](WatchItem& w) { w.kind = K::app; }), "Ứng dụng · CPU > 5%"},
      {with(WatchItem{}, [](WatchItem& w) { w.kind = K::codex; }), "Theo dõi từng phiên"},
      {with(WatchItem{}, [](WatchItem& w) { w.kind = K::claude; }), "Theo dõi từng phiên"},
      {with(WatchItem{}, [](WatchItem& w) { w.kind = K::dev; }), "Hiện khi đang chạy"},
      {with(processItem("x"), [](WatchItem& w) { w.threshold = 2.25; }), "Tiến trình “x” · CPU > 2.3%"},
  };
  // Numbers show at most one decimal and no trailing zero: 3 gives "3" and 2.25 gives "2.3". Since
  // 2.25 is exact in binary, rounding half to even would give "2.2" and fail the last row. Rows
  // that set no threshold show the default of their kind, such as 0.5 with childTasks.
  for (const auto& [item, expected] : cases) EXPECT_EQ(item.summary(), expected);

  // The locale is read when the summary is made, so the decimal comma appears at once; the
  // destructor of vi sets the C locale again.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(processItem("x").summary(), "Tiến trình “x” · CPU > 1,5%");
}

TEST(WatchItem, SummaryIsTranslated) {
  TempHome home;
  // Fixes the number format, so that only the language can change the texts below.
  QLocale::setDefault(QLocale::c());
  L10n::setChoice("en");
  WatchItem app;
  app.kind = WatchItem::Kind::app;
  EXPECT_EQ(app.summary(), "App · CPU > 5%");
  EXPECT_EQ(processItem("goose").summary(), "Process “goose” · CPU > 1.5%");
  L10n::setChoice("");
}

TEST(WatchItemJson, RoundTripWritesOnlyWhatIsSet) {
  WatchItem full = processItem("java", "GradleDaemon");
  full.name = "Gradle";
  full.bundleID = "org.gradle";
  full.childTasks = true;
  full.enabled = false;
  full.threshold = 20;
  full.symbolName = "hammer.fill";
  full.cli = "gradle";
  full.build = false;
  full.icon = Badge{};
  const QJsonObject o = full.toJson();
  // The id is written in capitals and without braces.
  EXPECT_EQ(o.value("id").toString(), full.id.toString(QUuid::WithoutBraces).toUpper());
  EXPECT_EQ(o.value("kind").toString(), "process");
  // Six keys are always written; args, bundleID, threshold, symbolName, cli, build and icon make
  // up the other seven. A new stored field changes this number.
  EXPECT_EQ(o.size(), 13);
  // Goes through JSON text and back, so the comparison covers what survives being written out and
  // parsed.
  const auto back = WatchItem::fromJson(QJsonDocument::fromJson(QJsonDocument(o).toJson()).object());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, full);

  WatchItem bare;
  bare.kind = WatchItem::Kind::codex;
  const QJsonObject b = bare.toJson();
  // Kept in a variable because keys() returns a new list on each call, and begin and end must come
  // from the same one.
  const QStringList keys = b.keys();
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
            (QSet<QString>{"id", "name", "kind", "process", "childTasks", "enabled"}));
  EXPECT_EQ(WatchItem::fromJson(b), bare);
}

TEST(WatchItemJson, DecodingIsStrict) {
  const QJsonObject good{{"id", "0B5A2C4E-1111-4222-8333-944455556666"},
                         {"name", "Goose"},
                         {"kind", "process"},
                         {"process", "goose"},
                         {"childTasks", false},
                         {"enabled", true}};
  // Changes a copy of the good object, so each case below differs from a valid item in a single
  // key.
  auto edited = [&](auto&& edit) {
    QJsonObject o = good;
    edit(o);
    return o;
  };
  ASSERT_TRUE(WatchItem::fromJson(good));
  EXPECT_TRUE(WatchItem::fromJson(edited([](QJsonObject& o) { o.insert("extra", 1); })));
  EXPECT_TRUE(WatchItem::fromJson(
      edited([](QJsonObject& o) { o.insert("id", "0b5a2c4e-1111-4222-8333-944455556666"); })));
  // Null in an optional field reads as absent, while null in a required one, such as the name
  // below, is an error.
  const auto nullThreshold =
      WatchItem::fromJson(edited([](QJsonObject& o) { o.insert("threshold", QJsonValue::Null); }));
  ASSERT_TRUE(nullThreshold);
  EXPECT_FALSE(nullThreshold->threshold);

  const std::pair<const char*, QJsonObject> failing[] = {
      {"no childTasks", edited([](QJsonObject& o) { o.remove("childTasks"); })},
      {"null name", edited([](QJsonObject& o) { o.insert("name", QJsonValue::Null); })},
      {"unknown kind", edited([](QJsonObject& o) { o.insert("kind", "daemon"); })},
      {"kind in capitals", edited([](QJsonObject& o) { o.insert("kind", "Process"); })},
      {"bad id", edited([](QJsonObject& o) { o.insert("id", "not-a-uuid"); })},
      {"id with braces",
       edited([](QJsonObject& o) { o.insert("id", "{0B5A2C4E-1111-4222-8333-944455556666}"); })},
      {"threshold as text", edited([](QJsonObject& o) { o.insert("threshold", "3"); })},
      {"build as number", edited([](QJsonObject& o) { o.insert("build", 1); })},
      {"args as array", edited([](QJsonObject& o) { o.insert("args", QJsonArray{"x"}); })},
      {"icon as text", edited([](QJsonObject& o) { o.insert("icon", "star"); })},
  };
  // Fields of the wrong type are refused rather than converted or dropped, the optional ones
  // included.
  for (const auto& [why, o] : failing) EXPECT_FALSE(WatchItem::fromJson(o)) << why;

  // One bad element fails the whole list.
  EXPECT_EQ(WatchItem::fromJsonArray(QJsonArray{good, good})->size(), 2);
  EXPECT_FALSE(WatchItem::fromJsonArray(QJsonArray{good, failing[0].second}));
  // Something other than an array is a failure, which callers can tell from the valid empty list
  // on the next line.
  EXPECT_FALSE(WatchItem::fromJsonArray(QJsonObject{}));
  EXPECT_TRUE(WatchItem::fromJsonArray(QJsonArray{})->isEmpty());
}

TEST(ItemState, EqualityAndWorkingCount) {
  WatchItem item = processItem("goose");
  Job a{"1", "a", "", true};
  Job b{"2", "b", "", false};
  Job c{"3", "c", "", true};
  const ItemState s{item, {a, b, c}};
  // Only a and c have the working flag set.
  EXPECT_EQ(s.working(), 2);
  EXPECT_EQ(s.id(), item.id);
  EXPECT_EQ(s, (ItemState{item, {a, b, c}}));
  EXPECT_NE(s, (ItemState{item, {b, a, c}}));  // order matters
  // Differs from c in its progress alone, so the comparison must reach into every job.
  Job progressed = c;
  progressed.progress = 0.5;
  EXPECT_NE(s, (ItemState{item, {a, b, progressed}}));
  // The copy keeps the id, so equal ids are not enough for equal states.
  WatchItem renamed = item;
  renamed.name = "other";
  EXPECT_NE(s, (ItemState{renamed, {a, b, c}}));
}
