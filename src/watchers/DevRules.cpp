// The build-tool catalogue and the decision table of the compiled and system tools; the
// interpreters' rules live in DevRulesScripts.cpp.
#include "watchers/DevRules.h"

#include "l10n/L10n.h"

#include <initializer_list>

namespace {
// Judges by spelling alone: a lone "-" counts as an option, while an empty argument does not and
// so passes as a word.
bool startsOption(const QString& s) {
  return s.startsWith(u'-');
}

// An option is dropped without the value that follows it, since nothing here knows which options
// take one: "-C repo pull" gives "repo" and "pull". Rules that look at the first word see "repo"
// there.
QStringList wordsOf(const QStringList& args) {
  QStringList out;
  for (const QString& a : args)
    if (!startsOption(a)) out << a;
  return out;
}

// The words that follow the first argument satisfying `at`.
template <class Pred>
QStringList wordsAfter(const QStringList& args, Pred at) {
  // The first hit decides and later ones are not looked at. When the hit is the last argument,
  // mid() runs past the end and the result is empty, the same as for no hit.
  for (qsizetype i = 0; i < args.size(); ++i)
    if (at(args[i])) return wordsOf(args.mid(i + 1));
  return {};
}

// mid() clips to what is there, so one word comes back alone and an empty list gives an empty
// string. Callers that need a default therefore test for emptiness first.
QString firstTwo(const QStringList& list) {
  return list.mid(0, 2).join(u' ');
}

// A tool's picture is its application's, the same for every row of the tool.
DevMatch make(const QString& tool, const QString& action, const QString& symbol,
              std::optional<QString> subject = std::nullopt) {
  // The values are given by position, so their order has to follow the declaration of DevMatch.
  return DevMatch{tool, action, symbol, DevRules::appIcon(tool), std::move(subject), false};
}

// The emptiness test must come first, because last() may not be called on an empty list.
std::optional<QString> baseOfLast(const QStringList& words) {
  if (words.isEmpty()) return std::nullopt;
  return DevRules::base(words.last());
}

// The parent folder of a path, as a path ("/a/b/c.x" gives "/a/b", "c.x" gives "").
QString parentOf(const QString& path) {
  // Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b". The size test keeps a lone
  // "/" from being cut down to nothing.
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  const qsizetype slash = p.lastIndexOf(u'/');
  if (slash < 0) return {};
  // For "/x" the slash is at 0 and left(0) would lose the root, so the root is returned by hand.
  if (slash == 0) return QStringLiteral("/");
  return p.left(slash);
}

// One command line being classified: its arguments, words and the shared local rules.
struct Line {
  // Everything after the program name, options included and in the original order.
  QStringList args;
  // The same arguments as wordsOf() leaves them. classify() fills both fields before a rule sees
  // the line.
  QStringList words;

  // Compares whole arguments: "-LO" is not found by asking for "-O", and "--output=x" is not found
  // by asking for "--output".
  bool has(std::initializer_list<const char*> options) const {
    for (const char* o : options)
      if (args.contains(QLatin1String(o))) return true;
    return false;
  }

  // Gives the argument that follows an option. The order of `names` sets the priority, not the
  // order on the command line: with {"-workspace", "-project"} the workspace wins wherever it
  // stands. A name standing last has no value, so the next name is tried. The "--name=value" form
  // is not recognised.
  std::optional<QString> opt(std::initializer_list<const char*> names) const {
    for (const char* n : names) {
      const qsizetype i = args.indexOf(QLatin1String(n));
      if (i >= 0 && i + 1 < args.size()) return args[i + 1];
    }
    return std::nullopt;
  }

  // Matches when the first word is allowed, but shows two words and takes the symbol from both.
  // "pod repo update" passes on "repo", is shown as "repo update", and gets the package picture
  // because of "update". The list is a parameter so that docker() and dart() can pass words from
  // further along the line.
  static std::optional<DevMatch> verb(const QSet<QString>& allowed, const QString& tool,
                                      const QStringList& list) {
    if (list.isEmpty() || !allowed.contains(list.first())) return std::nullopt;
    const QString action = firstTwo(list);
    return make(tool, action, DevRules::symbol(action));
  }
  std::optional<DevMatch> verb(const QSet<QString>& allowed, const QString& tool) const {
    return verb(allowed, tool, words);
  }
};

QSet<QString> set(std::initializer_list<const char*> items) {
  QSet<QString> s;
  for (const char* i : items) s.insert(QString::fromUtf8(i));
  return s;
}

// This set and the two below are built during static initialisation, unlike the tables inside
// functions, which are built on first use. classify() therefore must not be called from another
// file's static initialiser, where they may still be empty.
const QSet<QString> kDartWords = set({"compile", "test", "pub", "analyze"});
// A verb left out is a command that is not reported: "flutter run" yields nothing because "run" is
// missing here.
const QSet<QString> kFlutterWords = set({"build", "test", "pub", "precache", "analyze", "drive", "install",
                                         "clean", "gen-l10n", "packages", "create", "upgrade"});
const QSet<QString> kDockerWords = set({"build", "pull", "push", "save", "load"});

// These options make xcodebuild print information instead of building, so they rule out a match
// whatever else is on the line.
std::optional<DevMatch> xcodebuild(const Line& l) {
  if (l.has({"-list", "-version", "-showsdks", "-showBuildSettings", "-showdestinations", "-help"}))
    return std::nullopt;
  static const QSet<QString> actions = set({"archive", "test", "build", "build-for-testing",
                                            "test-without-building", "analyze", "docbuild", "clean"});
  QString action;
  // The first argument that names an action wins, so "clean build" is shown as "clean".
  for (const QString& a : l.args)
    if (actions.contains(a)) {
      action = a;
      break;
    }
  // With no action named, the two modes chosen by an option are tried before falling back to
  // "build", which is what xcodebuild itself does by default.
  if (action.isEmpty()) {
    if (l.has({"-exportArchive"}))
      action = QStringLiteral("export");
    else if (l.has({"-resolvePackageDependencies"}))
      action = QStringLiteral("resolve packages");
    else
      action = QStringLiteral("build");
  }
  std::optional<QString> subject;
  // The project is named after the folder that holds the container.
  // "/src/Shop/ios/Shop.xcworkspace" has the parent "/src/Shop/ios", and project() steps over
  // "ios" to give "Shop".
  if (auto container = l.opt({"-workspace", "-project"})) subject = DevRules::project(parentOf(*container));
  QString shown = action;
  if (auto scheme = l.opt({"-scheme"})) shown += QStringLiteral(" · ") + *scheme;
  // The symbol comes from the bare action and not from the shown text. Otherwise a scheme called
  // "Latest" would bring in "test" and change the picture of a plain build.
  return make(QStringLiteral("Xcode"), shown, DevRules::symbol(action), subject);
}

std::optional<DevMatch> swiftTool(const QString& name, const Line& l) {
  QString action;
  if (name == QLatin1String("swift-test")) {
    action = QStringLiteral("test");
  } else if (name == QLatin1String("swift-build")) {
    action = QStringLiteral("build");
  } else {
    // The fallback "package" is not in the set below, so swift-package without a subcommand ends
    // as no match.
    action = l.words.isEmpty() ? QStringLiteral("package") : l.words.first();
    if (!set({"resolve", "update", "archive-source"}).contains(action)) return std::nullopt;
  }
  return make(QStringLiteral("SwiftPM"), action, DevRules::symbol(action));
}

// Gradle and Maven run as plain java processes, so the tool is recognised by its main class among
// the arguments. What stands before that class belongs to the JVM, and what follows it is the
// tool's own command line.
std::optional<DevMatch> java(const Line& l) {
  auto gradleMain = [](const QString& a) {
    return a.endsWith(QLatin1String("GradleWrapperMain")) ||
           a == QLatin1String("org.gradle.launcher.GradleMain");
  };
  for (qsizetype i = 0; i < l.args.size(); ++i) {
    if (!gradleMain(l.args[i])) continue;
    const QStringList after = l.args.mid(i + 1);
    const QStringList tasks = wordsOf(after);
    // A continuous build waits for changes and has no end of its own. This is looked up in `after`
    // because `tasks` has already lost its options.
    if (after.contains(QLatin1String("--continuous"))) return std::nullopt;
    // One endless task is enough to drop the whole line, even beside ordinary tasks.
    for (const QString& t : tasks)
      if (DevRules::endless().contains(t)) return std::nullopt;
    const QString action = tasks.isEmpty() ? QStringLiteral("build") : firstTwo(tasks);
    return make(QStringLiteral("Gradle"), action, DevRules::symbol(action));
  }
  // The daemon stays alive between builds, so its presence alone does not mean that work is going
  // on. busyOnly sets this match apart from the others made here.
  if (l.args.contains(QLatin1String("org.gradle.launcher.daemon.bootstrap.GradleDaemon"))) {
    DevMatch m = make(QStringLiteral("Gradle"), QStringLiteral("build (Android Studio)"),
                      QStringLiteral("hammer.fill"));
    m.busyOnly = true;
    return m;
  }
  // Static storage lets the lambda below use the name without capturing it.
  static const QString maven = QStringLiteral("org.codehaus.plexus.classworlds.launcher.Launcher");
  if (l.args.contains(maven)) {
    // For "mvn clean install" the words after the launcher give "clean install", which gets the
    // package picture through "install".
    const QStringList tasks = wordsAfter(l.args, [](const QString& a) { return a == maven; });
    const QString action = tasks.isEmpty() ? QStringLiteral("build") : firstTwo(tasks);
    return make(QStringLiteral("Maven"), action, DevRules::symbol(action));
  }
  return std::nullopt;
}

std::optional<DevMatch> dart(const Line& l) {
  // The flutter command runs inside the Dart VM with this snapshot as its program, so Flutter's
  // own words start after it.
  auto snapshot = [](const QString& a) { return a.endsWith(QLatin1String("flutter_tools.snapshot")); };
  // Once the snapshot is found the Flutter answer is final, including no match. "flutter run" does
  // not go on to the Dart rules below.
  for (const QString& a : l.args)
    if (snapshot(a))
      return Line::verb(kFlutterWords, QStringLiteral("Flutter"), wordsAfter(l.args, snapshot));
  // build_runner is reported only together with an argument that is exactly "build". Its "watch"
  // mode leaves the loop and reaches the Dart verbs, where the "run" of "dart run build_runner
  // watch" is not allowed.
  for (const QString& a : l.args) {
    if (!a.contains(QLatin1String("build_runner"))) continue;
    if (l.args.contains(QLatin1String("build")))
      return make(QStringLiteral("build_runner"), QStringLiteral("build"), QStringLiteral("hammer.fill"));
    break;
  }
  return l.verb(kDartWords, QStringLiteral("Dart"));
}

std::optional<DevMatch> bun(const Line& l) {
  if (l.words.isEmpty()) return std::nullopt;
  const QString& first = l.words.first();
  if (set({"install", "i", "add", "update", "build", "test"}).contains(first))
    return make(QStringLiteral("bun"), first, DevRules::symbol(first));
  // A bare "bun run" passes no name, and script() turns that into no match. With a name, script()
  // decides whether it looks like a build.
  if (first == QLatin1String("run"))
    return DevRules::script(QStringLiteral("bun"),
                            l.words.size() > 1 ? std::optional<QString>(l.words[1]) : std::nullopt);
  return std::nullopt;
}

// Every name but "podman" is shown as Docker, which covers "com.docker.cli" as well.
std::optional<DevMatch> docker(const QString& name, const Line& l) {
  const QString tool = name == QLatin1String("podman") ? QStringLiteral("Podman") : QStringLiteral("Docker");
  if (!l.words.isEmpty() && set({"compose", "buildx", "image"}).contains(l.words.first())) {
    // For these groups the verb is the second word, so the rule runs on the list without its
    // first. "docker compose build web" is matched on "build" and becomes "compose build web",
    // while "docker compose up" gives nothing. The group is put in front after the symbol has been
    // chosen from "build web".
    auto inner = Line::verb(set({"build", "pull", "push", "bake"}), tool, l.words.mid(1));
    if (!inner) return std::nullopt;
    inner->action = l.words.first() + u' ' + inner->action;
    return inner;
  }
  return l.verb(kDockerWords, tool);
}

std::optional<DevMatch> git(const Line& l) {
  if (l.words.isEmpty()) return std::nullopt;
  // Just the first word is shown, unlike in the shared verb rule, because what follows is often an
  // address or a branch.
  const QString& first = l.words.first();
  if (!set({"clone", "push", "pull", "fetch", "lfs", "submodule", "gc", "repack"}).contains(first))
    return std::nullopt;
  std::optional<QString> subject;
  // base() does not strip ".git", so it is removed here: "git clone host:team/shop.git" gives
  // "shop.git" and then "shop".
  if (first == QLatin1String("clone") && l.words.size() > 1)
    subject = DevRules::base(l.words[1]).remove(QStringLiteral(".git"));
  return make(QStringLiteral("Git"), first, DevRules::symbol(first), subject);
}

// Counts as a download when the result goes to a file. A request that prints its answer has none
// of these options and gives no match.
std::optional<DevMatch> curl(const Line& l) {
  std::optional<QString> file = l.opt({"-o"});
  if (!file) file = l.opt({"--output"});
  // With -O curl takes the file name from the address, so the last word stands in for it. If there
  // is no word, `file` stays empty and the line is not reported.
  if (!file && l.has({"-O", "-LO"})) file = baseOfLast(l.words);
  if (!file) return std::nullopt;
  return make(QStringLiteral("curl"), L(QStringLiteral("tải xuống")),
              QStringLiteral("arrow.down.circle.fill"), DevRules::base(*file));
}

std::optional<DevMatch> ffmpeg(const Line& l) {
  QStringList parts;
  // An input with "=" in it is usually a generated source such as "color=c=black", not a file, and
  // would make a poor name.
  if (auto in = l.opt({"-i"}); in && !in->contains(u'=')) parts << DevRules::base(*in);
  // ffmpeg takes its output as the last argument: "-i a/in.mov out/final.mp4" gives "in.mov →
  // final.mp4". Without arguments the subject is an empty string, not an absent one.
  if (!l.args.isEmpty()) parts << DevRules::base(l.args.last());
  return make(QStringLiteral("ffmpeg"), L(QStringLiteral("xử lý video")), QStringLiteral("film.stack"),
              parts.join(QStringLiteral(" → ")));
}

std::optional<DevMatch> blender(const Line& l) {
  // Without the background option Blender is the open application, not a job that ends.
  if (!l.has({"-b", "--background"})) return std::nullopt;
  const QString action =
      l.has({"-a", "--render-anim"}) ? QStringLiteral("render animation") : QStringLiteral("render");
  std::optional<QString> subject;
  // The first scene file names the row, and base() drops its ending: "/w/scene.blend" gives
  // "scene".
  for (const QString& a : l.args)
    if (a.endsWith(QLatin1String(".blend"))) {
      subject = DevRules::base(a);
      break;
    }
  return make(QStringLiteral("Blender"), action, QStringLiteral("cube.transparent.fill"), subject);
}

std::optional<DevMatch> unity(const Line& l) {
  // As with Blender, the editor opened by hand is left out and only batch runs count.
  if (!l.has({"-batchmode"})) return std::nullopt;
  auto target = l.opt({"-buildTarget"});
  return make(QStringLiteral("Unity"), target ? QStringLiteral("build ") + *target : QStringLiteral("batch"),
              QStringLiteral("hammer.fill"));
}

// Rows of the plain verb rule: tool and allowed first words.
struct VerbRow {
  // The name shown to the user. The process name is the key of the table, so several processes can
  // share one tool.
  const char* tool;
  QSet<QString> allowed;
};

// Built on first use and not changed afterwards, so iterators into it stay valid. A name found
// here is settled by its row in classify(), and a branch further down for the same name would not
// be reached.
const QHash<QString, VerbRow>& verbRows() {
  static const QHash<QString, VerbRow> rows = [] {
    QHash<QString, VerbRow> r;
    auto add = [&r](std::initializer_list<const char*> names, VerbRow row) {
      for (const char* n : names) r.insert(QString::fromUtf8(n), row);
    };
    add({"swift"}, {"SwiftPM", set({"build", "test"})});
    add({"deno"}, {"Deno", set({"compile", "test", "install", "bundle"})});
    add({"cargo"}, {"Cargo", set({"build", "b", "test", "t", "install", "check", "c", "clippy", "bench",
                                  "doc", "publish", "fetch", "update"})});
    add({"rustup"}, {"rustup", set({"update", "install", "toolchain"})});
    add({"go"}, {"Go", set({"build", "test", "install", "generate", "vet", "mod", "get"})});
    add({"bazel", "bazelisk"}, {"Bazel", set({"build", "test", "fetch", "sync"})});
    add({"dotnet"}, {".NET", set({"build", "test", "publish", "restore", "pack"})});
    add({"pod"}, {"CocoaPods", set({"install", "update", "repo", "deintegrate", "outdated"})});
    add({"brew"}, {"Homebrew", set({"install", "upgrade", "reinstall", "update", "bundle", "fetch"})});
    add({"carthage"}, {"Carthage", set({"update", "bootstrap", "build"})});
    add({"hdiutil"}, {"hdiutil", set({"create", "convert", "makehybrid", "compact"})});
    add({"ollama"}, {"Ollama", set({"pull", "create", "push"})});
    add({"terraform", "tofu"}, {"Terraform", set({"apply", "plan", "init", "destroy"})});
    add({"pulumi"}, {"Pulumi", set({"up", "preview", "destroy", "refresh"})});
    add({"helm"}, {"Helm", set({"install", "upgrade"})});
    add({"notarytool"}, {"Notarize", set({"submit"})});
    add({"xcodes"}, {"xcodes", set({"install", "download"})});
    add({"eas"}, {"EAS", set({"build", "submit", "update"})});
    // "tool" is missing from this set on purpose of the rule in classify(), which handles "uv
    // tool" before the set is consulted.
    add({"uv"}, {"uv", set({"sync", "pip", "add", "lock", "build", "python"})});
    return r;
  }();
  return rows;
}

// Copies, downloads, archives and media tools: a fixed verb and the last word as the subject.
struct SubjectRow {
  const char* tool;   // nullptr: the process name
  QString (*verb)();  // looked up at each match, so it follows the current language
  const char* symbol;
};

// Unlike the verb table this one filters nothing: a process with one of these names matches
// whatever its arguments are, and the last word gives the subject. "tar -czf out.tgz src" shows
// "src".
const QHash<QString, SubjectRow>& subjectRows() {
  static const QHash<QString, SubjectRow> rows = [] {
    QHash<QString, SubjectRow> r;
    auto add = [&r](std::initializer_list<const char*> names, SubjectRow row) {
      for (const char* n : names) r.insert(QString::fromUtf8(n), row);
    };
    // The verbs have to be lambdas without captures, since others do not convert to the plain
    // function pointer in SubjectRow.
    add({"rsync", "scp", "rclone", "ditto"},
        {nullptr, [] { return L(QStringLiteral("sao chép")); }, "arrow.left.arrow.right"});
    add({"aria2c", "yt-dlp", "wget"},
        {nullptr, [] { return L(QStringLiteral("tải xuống")); }, "arrow.down.circle.fill"});
    add({"zip", "unzip", "tar", "bsdtar", "7z", "7zz", "xz", "zstd"},
        {nullptr, [] { return L(QStringLiteral("nén / giải nén")); }, "archivebox.fill"});
    add({"magick", "convert", "mogrify"},
        {"ImageMagick", [] { return L(QStringLiteral("xử lý ảnh")); }, "photo.stack.fill"});
    add({"whisper", "whisper-cli"}, {"Whisper", [] { return L(QStringLiteral("chép lời")); }, "waveform"});
    return r;
  }();
  return rows;
}
}  // namespace

namespace DevRules {

// The exact, case-sensitive process names that admits() accepts, so a new rule in classify() needs
// its name here as well. Being listed promises no match: "cmake -S ." is admitted, but classify()
// returns nothing for it.
const QSet<QString>& names() {
  static const QSet<QString> s = set({"xcodebuild",
                                      "swift",
                                      "swift-build",
                                      "swift-test",
                                      "swift-package",
                                      "java",
                                      "dart",
                                      "dartvm",
                                      "node",
                                      "bun",
                                      "deno",
                                      "cargo",
                                      "go",
                                      "make",
                                      "gmake",
                                      "ninja",
                                      "cmake",
                                      "bazel",
                                      "bazelisk",
                                      "ruby",
                                      "pod",
                                      "fastlane",
                                      "brew",
                                      "carthage",
                                      "uv",
                                      "docker",
                                      "com.docker.cli",
                                      "podman",
                                      "git",
                                      "rsync",
                                      "scp",
                                      "ditto",
                                      "rclone",
                                      "aria2c",
                                      "yt-dlp",
                                      "wget",
                                      "curl",
                                      "zip",
                                      "unzip",
                                      "tar",
                                      "bsdtar",
                                      "7z",
                                      "7zz",
                                      "xz",
                                      "zstd",
                                      "hdiutil",
                                      "ffmpeg",
                                      "HandBrakeCLI",
                                      "blender",
                                      "Blender",
                                      "magick",
                                      "convert",
                                      "mogrify",
                                      "whisper",
                                      "whisper-cli",
                                      "ollama",
                                      "terraform",
                                      "tofu",
                                      "pulumi",
                                      "helm",
                                      "notarytool",
                                      "altool",
                                      "Unity",
                                      "dotnet",
                                      "rustup",
                                      "xcodes",
                                      "flutter",
                                      "gradle",
                                      "mvn",
                                      "eas",
                                      "expo"});
  return s;
}

// Compared as whole words, so "dev" is caught here and "dev:api" is not. script() makes up for
// that with a substring test of its own.
const QSet<QString>& endless() {
  static const QSet<QString> s = set({"dev", "start", "serve", "watch", "preview", "--watch", "-w",
                                      "storybook", "daemon", "attach", "run-server"});
  return s;
}

// A cheap test on the name alone, before the arguments matter. The prefix test takes in versioned
// interpreters such as "python3.12", which could not all be listed.
bool admits(const QString& name) {
  return names().contains(name) || name == QLatin1String("Python") ||
         name.startsWith(QLatin1String("python")) || isScriptName(name);
}

QString base(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole name. A lone "/" is left
  // alone, as it would otherwise become empty.
  if (p != QLatin1String("/")) p = p.mid(p.lastIndexOf(u'/') + 1);
  // At most one ending is removed: "tool.py.js" becomes "tool.py". No entry is a suffix of
  // another, so their order does not matter.
  for (const char* ending : {".js", ".cjs", ".mjs", ".rb", ".py", ".blend"}) {
    if (p.endsWith(QLatin1String(ending))) {
      p.chop(qsizetype(qstrlen(ending)));
      break;
    }
  }
  return p;
}

// Picks the picture by substrings of the lowercased action, and the first group that hits wins.
// "build-for-testing" contains "test" and gets the check mark, and "pub publish" gets the cloud.
// The order of the groups is therefore part of the result, and a short new word may also hit
// inside longer ones.
QString symbol(const QString& action) {
  const QString a = action.toLower();
  auto any = [&a](std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (a.contains(QLatin1String(w))) return true;
    return false;
  };
  if (any({"test", "e2e", "check", "lint", "analyze", "clippy", "vet", "typecheck"}))
    return QStringLiteral("checkmark.diamond.fill");
  if (any({"deploy", "push", "publish", "upload", "release", "submit", "apply", "export"}))
    return QStringLiteral("icloud.and.arrow.up.fill");
  if (any({"install", "ci", "add", "update", "upgrade", "sync", "get", "fetch", "pull", "resolve",
           "bootstrap", "download", "restore", "clone"}))
    return QStringLiteral("shippingbox.fill");
  return QStringLiteral("hammer.fill");
}

QString project(const QString& folder) {
  // Folder names that say which platform is built rather than which project. They are compared in
  // lower case, so "iOS" counts too.
  static const QSet<QString> platforms = set({"ios", "macos", "android", "app", "web", "linux", "windows"});
  // Platform folders are dropped from the end while at least three components remain, counting the
  // root. "/shop/ios" has 2 + 1 = 3 and gives "shop", while "/ios" has 2 and stays "ios". The
  // relative "shop/ios" also has 2 and stays "ios".
  const bool rooted = folder.startsWith(u'/');
  QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
  // The root counts as one component, as in a file URL's components.
  while (!parts.isEmpty() && platforms.contains(parts.last().toLower()) &&
         parts.size() + (rooted ? 1 : 0) >= 3)
    parts.removeLast();
  // Nothing is left when the input was made of slashes or empty, and last() may not be called
  // then.
  if (parts.isEmpty()) return rooted ? QStringLiteral("/") : QString();
  return parts.last();
}

std::optional<DevMatch> script(const QString& tool, const std::optional<QString>& name) {
  // An exact hit on an endless name is dropped before the substring tests.
  if (!name || name->isEmpty() || endless().contains(*name)) return std::nullopt;
  const QString lower = name->toLower();
  static const char* const buildWords[] = {"build",   "test",     "lint",    "check",    "type",    "e2e",
                                           "deploy",  "release",  "export",  "generate", "compile", "bundle",
                                           "package", "dist",     "ci",      "format",   "migrate", "seed",
                                           "codegen", "prebuild", "android", "ios"};
  bool buildLike = false;
  // A script's name is free text, so it has to contain a word that suggests work with an end.
  // "lint:fix" passes through "lint", while "hello" does not.
  for (const char* w : buildWords)
    if (lower.contains(QLatin1String(w))) {
      buildLike = true;
      break;
    }
  if (!buildLike) return std::nullopt;
  // This comes after the build words because it overrules them: "build:watch" contains "build" but
  // keeps running, so it gives no match.
  for (const char* w : {"dev", "start", "serve", "watch"})
    if (lower.contains(QLatin1String(w))) return std::nullopt;
  return make(tool, QStringLiteral("run ") + *name, symbol(*name));
}

// Tries the interpreters and scripts first, then the two tables, then one branch per tool. `name`
// is the process name and decides the rule, while argv supplies the arguments.
std::optional<DevMatch> classify(const QString& name, const QStringList& argv) {
  Line l;
  // argv[0] is the program itself and is left out. An empty argv gives an empty line instead of
  // reading past the end.
  l.args = argv.size() > 1 ? argv.mid(1) : QStringList();
  l.words = wordsOf(l.args);

  if (name == QLatin1String("Python") || name.startsWith(QLatin1String("python"))) return python(l.args);
  // Both tests must hold. A process that merely bears a script's name goes on to the rules below,
  // and shebang() gets the full argv with the program name still in it.
  if (isScriptName(name) && isScriptRun(name, argv)) return shebang(name, argv);

  if (auto row = verbRows().constFind(name); row != verbRows().cend()) {
    // "uv tool" needs its second word checked, which the verb rule does not do. "uv tool install
    // ruff" is shown as "tool install", and "uv tool run" gives nothing.
    if (name == QLatin1String("uv") && !l.words.isEmpty() && l.words.first() == QLatin1String("tool")) {
      if (l.words.size() > 1 &&
          (l.words[1] == QLatin1String("install") || l.words[1] == QLatin1String("upgrade")))
        return make(QStringLiteral("uv"), QStringLiteral("tool install"), QStringLiteral("shippingbox.fill"));
      return std::nullopt;
    }
    return l.verb(row->allowed, QString::fromUtf8(row->tool));
  }
  if (auto row = subjectRows().constFind(name); row != subjectRows().cend()) {
    // Rows without a tool name show the process name, so rsync and scp stay apart although they
    // share a row.
    const QString tool = row->tool ? QString::fromUtf8(row->tool) : name;
    return make(tool, row->verb(), QString::fromUtf8(row->symbol), baseOfLast(l.words));
  }

  if (name == QLatin1String("xcodebuild")) return xcodebuild(l);
  if (name == QLatin1String("swift-build") || name == QLatin1String("swift-test") ||
      name == QLatin1String("swift-package"))
    return swiftTool(name, l);
  if (name == QLatin1String("java")) return java(l);
  if (name == QLatin1String("dart") || name == QLatin1String("dartvm")) return dart(l);
  if (name == QLatin1String("bun")) return bun(l);
  if (name == QLatin1String("make") || name == QLatin1String("gmake")) {
    // With -n make prints the commands and with -q it just answers whether the target is up to
    // date, so neither builds.
    if (l.has({"-n", "-q"})) return std::nullopt;
    const QString action = l.words.isEmpty() ? QStringLiteral("build") : firstTwo(l.words);
    return make(QStringLiteral("make"), action, symbol(action));
  }
  if (name == QLatin1String("ninja"))
    return make(QStringLiteral("ninja"), l.words.isEmpty() ? QStringLiteral("build") : l.words.first(),
                QStringLiteral("hammer.fill"));
  if (name == QLatin1String("cmake")) {
    // Configuring a project uses neither option and is not reported. When both are present,
    // "install" is shown.
    if (!l.has({"--build", "--install"})) return std::nullopt;
    return make(QStringLiteral("CMake"),
                l.has({"--install"}) ? QStringLiteral("install") : QStringLiteral("build"),
                QStringLiteral("hammer.fill"));
  }
  if (name == QLatin1String("fastlane")) {
    // The words name the lane to run, as in "ios beta". Without them there is no action to show.
    if (l.words.isEmpty()) return std::nullopt;
    return make(QStringLiteral("fastlane"), firstTwo(l.words), QStringLiteral("airplane"));
  }
  if (name == QLatin1String("docker") || name == QLatin1String("com.docker.cli") ||
      name == QLatin1String("podman"))
    return docker(name, l);
  if (name == QLatin1String("git")) return git(l);
  if (name == QLatin1String("curl")) return curl(l);
  if (name == QLatin1String("ffmpeg")) return ffmpeg(l);
  if (name == QLatin1String("HandBrakeCLI")) {
    // The input is optional for the match: without it the row still appears, but has no subject.
    auto in = l.opt({"-i", "--input"});
    return make(QStringLiteral("HandBrake"), QStringLiteral("encode"), QStringLiteral("film.stack"),
                in ? std::optional<QString>(base(*in)) : std::nullopt);
  }
  if (name == QLatin1String("blender") || name == QLatin1String("Blender")) return blender(l);
  if (name == QLatin1String("altool"))
    return make(QStringLiteral("App Store"), QStringLiteral("upload"),
                QStringLiteral("icloud.and.arrow.up.fill"));
  if (name == QLatin1String("Unity")) return unity(l);
  // The rules for node and ruby get the arguments without the program name and with options kept,
  // as python() does above.
  if (name == QLatin1String("node")) return node(l.args);
  if (name == QLatin1String("ruby")) return ruby(l.args);
  // Reached by names with no branch of their own. Some of these are in names(), such as "gradle"
  // and "mvn", whose work is recognised in java().
  return std::nullopt;
}

}  // namespace DevRules
