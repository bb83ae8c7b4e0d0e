/*
 * Pins how a process name and its argument vector become a DevMatch, or nothing when the process
 * is no development work worth showing. The table tests hand rows of name, space-separated
 * arguments and expected match to one shared helper, which calls DevRules::classify and also
 * compares the row's icon with the per-tool lookup. Text helpers, the name gate and the icon
 * lookups are called directly. One test starts real scripts, reads their names and arguments back
 * through Proc, and classifies those. The fixture switches L10n::testing on around each test, so
 * expected actions compare equal as written.
 */
#include "l10n/L10n.h"
#include "platform/ProcessTable.h"
#include "watchers/DevRules.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds this through argument-dependent lookup when a comparison fails, so it has to
// stay in DevMatch's own namespace, outside the unnamed one below. A missing icon or subject
// prints as "-", while an empty subject prints as nothing, which keeps the two apart in a failure
// message.
void PrintTo(const DevMatch& m, std::ostream* os) {
  *os << "{" << m.tool.toStdString() << " | " << m.action.toStdString() << " | " << m.symbol.toStdString()
      << " | " << m.icon.value_or("-").toStdString() << " | " << m.subject.value_or("-").toStdString()
      << " | " << (m.busyOnly ? "busy-only" : "") << "}";
}

namespace {
// The texts stay in the source language so that the looked-up actions read as written here.
class DevRulesTest : public ::testing::Test {
 protected:
  // The flag is shared by the whole test process, so TearDown has to switch it off again or later
  // tests would run with it. GoogleTest calls TearDown even when a body stops early at a failed
  // ASSERT.
  void SetUp() override { L10n::testing = true; }
  void TearDown() override { L10n::testing = false; }
};

// An argument vector written with spaces between its elements.
QStringList line(const char* text) {
  // Runs of spaces give no empty elements. An argument that is empty or holds a space therefore
  // cannot be written this way; a test that needs one builds the list itself.
  return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// Builds an expected match. A null icon or subject stays nullopt, which is not equal to an empty
// string: "ffmpeg" without arguments expects a subject that is present but empty, so its row
// passes "" and not nullptr.
DevMatch m(const char* tool, const char* action, const char* symbol, const char* icon = nullptr,
           const char* subject = nullptr, bool busyOnly = false) {
  // The values are positional and must follow DevMatch's order: tool, action, symbol, icon,
  // subject, busyOnly. Icon and subject start out absent and are filled in below only when given.
  DevMatch d{QString::fromUtf8(tool),
             QString::fromUtf8(action),
             QString::fromUtf8(symbol),
             std::nullopt,
             std::nullopt,
             busyOnly};
  if (icon) d.icon = QString::fromUtf8(icon);
  if (subject) d.subject = QString::fromUtf8(subject);
  return d;
}

struct Case {
  const char* name;  // process name
  // The whole vector, argument 0 included; for a script started by its "#!" line that is the
  // interpreter's path, not the tool's name.
  const char* argv;
  // nullopt means that classify has to refuse the process.
  std::optional<DevMatch> want;
};

// Uses EXPECT and not ASSERT, so a failing row does not hide those after it; the trace names the
// row by its process name and arguments.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.argv);
    EXPECT_EQ(DevRules::classify(QString::fromUtf8(c.name), line(c.argv)), c.want);
    // A match's picture is always its tool's, so the build-tools box shows the same one.
    if (c.want) {
      // Looks at the expected match and not at classify's result, so a row written with the wrong
      // icon fails here by itself.
      EXPECT_EQ(c.want->icon, DevRules::appIcon(c.want->tool));
    }
  }
}

// Desktop-file ids as the applications' Linux packages install them; Xcode has none on Linux.
constexpr const char* kXcode = nullptr;
// Passed as the icon argument of m(). Podman's rows use the Docker id too, as DevRules gives both
// tools the same icon.
constexpr const char* kStudio = "jetbrains-studio";
constexpr const char* kDocker = "docker-desktop";
// Symbols shared by many tools. DevRules::symbol picks one from the words of the action, with the
// hammer for an empty action; other tools bring a symbol of their own, such as fastlane's
// airplane.
constexpr const char* kHammer = "hammer.fill";
constexpr const char* kCheck = "checkmark.diamond.fill";
constexpr const char* kUp = "icloud.and.arrow.up.fill";
constexpr const char* kBox = "shippingbox.fill";
}  // namespace

// Options that only ask or rehearse, such as -list, -showBuildSettings or make's -n and -q, refuse
// the match even when a build word follows. Having no words at all means "build" for xcodebuild,
// make and ninja, but no match for cargo and fastlane.
TEST_F(DevRulesTest, CompiledToolsAndPackageManagers) {
  // The first row's workspace lies in /b/mobile-app/ios; the platform folder is passed over, so
  // the subject is "mobile-app". Options are dropped but their separate values stay as words:
  // "swift build -c release" gives "build release", and "release" brings the upload symbol, while
  // "cargo build --release" leaves just "build" and the hammer.
  check({
      {"xcodebuild", "xcodebuild -workspace /b/mobile-app/ios/Runner.xcworkspace -scheme Runner archive",
       m("Xcode", "archive · Runner", kHammer, kXcode, "mobile-app")},
      {"xcodebuild", "xcodebuild -project /w/Shop/Shop.xcodeproj test",
       m("Xcode", "test", kCheck, kXcode, "Shop")},
      {"xcodebuild", "xcodebuild -exportArchive -archivePath a", m("Xcode", "export", kUp, kXcode)},
      {"xcodebuild", "xcodebuild -resolvePackageDependencies", m("Xcode", "resolve packages", kBox, kXcode)},
      {"xcodebuild", "xcodebuild", m("Xcode", "build", kHammer, kXcode)},
      {"xcodebuild", "xcodebuild -list", std::nullopt},
      {"xcodebuild", "xcodebuild -showBuildSettings build", std::nullopt},
      {"swift", "swift build", m("SwiftPM", "build", kHammer, kXcode)},
      {"swift", "swift build -c release",
       m("SwiftPM", "build release", kUp, kXcode)},  // option values are words
      {"swift", "swift run", std::nullopt},
      {"swift-test", "swift-test", m("SwiftPM", "test", kCheck, kXcode)},
      {"swift-package", "swift-package resolve", m("SwiftPM", "resolve", kBox, kXcode)},
      {"swift-package", "swift-package", std::nullopt},  // "package" is not one of the accepted words
      {"cargo", "cargo build --release", m("Cargo", "build", kHammer)},
      {"cargo", "cargo run", std::nullopt},
      {"cargo", "cargo", std::nullopt},
      {"go", "go test ./...", m("Go", "test ./...", kCheck)},
      {"make", "make -n", std::nullopt},
      {"make", "make -q all", std::nullopt},
      {"make", "make", m("make", "build", kHammer)},
      {"gmake", "gmake -j8 install prefix", m("make", "install prefix", kBox)},
      {"ninja", "ninja", m("ninja", "build", kHammer)},
      {"ninja", "ninja test", m("ninja", "test", kHammer)},  // always the hammer
      {"cmake", "cmake --build build", m("CMake", "build", kHammer)},
      {"cmake", "cmake --install build", m("CMake", "install", kHammer)},
      {"cmake", "cmake -S . -B build", std::nullopt},
      {"fastlane", "fastlane ios beta", m("fastlane", "ios beta", "airplane")},
      {"fastlane", "fastlane", std::nullopt},
      {"uv", "uv sync", m("uv", "sync", kBox)},
      {"uv", "uv tool upgrade ruff", m("uv", "tool install", kBox)},
      {"uv", "uv tool uvx mcp-server", std::nullopt},
      {"bun", "bun install", m("bun", "install", kBox)},
      {"bun", "bun run build:ios", m("bun", "run build:ios", kHammer)},
      {"bun", "bun run dev", std::nullopt},
      {"bun", "bun x thing", std::nullopt},
      {"terraform", "terraform apply -auto-approve", m("Terraform", "apply", kUp)},
      {"ollama", "ollama pull llama3", m("Ollama", "pull llama3", kBox, nullptr)},
      {"altool", "altool", m("App Store", "upload", kUp, kXcode)},
      {"Unity", "Unity -batchmode -buildTarget iOS", m("Unity", "build iOS", kHammer, "unityhub")},
      {"Unity", "Unity -batchmode", m("Unity", "batch", kHammer, "unityhub")},
      {"Unity", "Unity -projectPath p", std::nullopt},
      // Wrappers pass the gate but are recognised in the processes they start.
      {"flutter", "flutter build ios", std::nullopt},
      {"gradle", "gradle assemble", std::nullopt},
      {"mvn", "mvn package", std::nullopt},
      {"expo", "expo export", std::nullopt},
      {"rustc", "rustc main.rs", std::nullopt},
  });
}

// Java is recognised by the main class among its arguments, and the words after it form the
// action: GradleWrapperMain with nothing after it reads as "build". The daemon's row is the one
// here that expects busyOnly, since a Gradle daemon lives on between builds and its presence alone
// does not prove work.
TEST_F(DevRulesTest, JavaDartDockerAndGit) {
  // A clone's subject is the repository's last path part without ".git", so git@h:team/app.git
  // gives "app". A push keeps just its verb: "origin main" appears in neither action nor subject.
  check({
      {"java", "java -Xmx2g org.gradle.wrapper.GradleWrapperMain assembleRelease",
       m("Gradle", "assembleRelease", kUp, kStudio)},
      {"java", "java -cp w.jar org.gradle.wrapper.GradleWrapperMain", m("Gradle", "build", kHammer, kStudio)},
      {"java", "java org.gradle.wrapper.GradleWrapperMain test --continuous", std::nullopt},
      {"java", "java org.gradle.launcher.GradleMain watch", std::nullopt},
      {"java", "java org.gradle.launcher.daemon.bootstrap.GradleDaemon 8.7",
       m("Gradle", "build (Android Studio)", kHammer, kStudio, nullptr, true)},
      {"java", "java -cp m.jar org.codehaus.plexus.classworlds.launcher.Launcher clean install",
       m("Maven", "clean install", kBox)},
      {"java", "java -jar app.jar", std::nullopt},
      {"dart", "dart /f/flutter_tools.snapshot build ios --release", m("Flutter", "build ios", kHammer)},
      {"dart", "dart /f/flutter_tools.snapshot run", std::nullopt},
      {"dartvm", "dartvm x/build_runner.dart build", m("build_runner", "build", kHammer)},
      {"dart", "dart run build_runner watch", std::nullopt},  // falls to the Dart words: "run" is not one
      {"dart", "dart test", m("Dart", "test", kCheck)},
      {"docker", "docker compose build", m("Docker", "compose build", kHammer, kDocker)},
      {"docker", "docker compose up", std::nullopt},  // no second try with the plain words
      {"docker", "docker buildx bake", m("Docker", "buildx bake", kHammer, kDocker)},
      {"com.docker.cli", "docker pull alpine", m("Docker", "pull alpine", kBox, kDocker)},
      {"podman", "podman build .", m("Podman", "build .", kHammer, kDocker)},
      {"docker", "docker run alpine", std::nullopt},
      {"git", "git clone git@h:team/app.git", m("Git", "clone", kBox, nullptr, "app")},
      {"git", "git push origin main", m("Git", "push", kUp)},
      {"git", "git", std::nullopt},
      {"git", "git status", std::nullopt},
  });
}

// Curl matches only when it writes to a file: the name comes from -o or --output, or from the
// address when O is among the short options, as in -LO. Blender needs its background option, so an
// open editor window is no match.
TEST_F(DevRulesTest, TransfersMediaAndTheirSubjects) {
  // Ffmpeg's subject joins the base names of input and output, "in.mov → out.mp4". In the lavfi
  // row the input is a generated source and not a file, so the output stands alone as
  // "silence.wav".
  check({
      {"curl", "curl -s https://example.com", std::nullopt},
      {"curl", "curl -L -o /t/a.zip u", m("curl", "tải xuống", "arrow.down.circle.fill", nullptr, "a.zip")},
      {"curl", "curl --output /t/b.tar.gz u",
       m("curl", "tải xuống", "arrow.down.circle.fill", nullptr, "b.tar.gz")},
      {"curl", "curl -LO https://h/x/c.dmg",
       m("curl", "tải xuống", "arrow.down.circle.fill", nullptr, "c.dmg")},
      {"wget", "wget https://h/f/big.iso",
       m("wget", "tải xuống", "arrow.down.circle.fill", nullptr, "big.iso")},
      {"rsync", "rsync -a src/ host:/dst/", m("rsync", "sao chép", "arrow.left.arrow.right", nullptr, "dst")},
      {"scp", "scp", m("scp", "sao chép", "arrow.left.arrow.right")},
      {"tar", "tar -xzf /d/pkg.tar.gz", m("tar", "nén / giải nén", "archivebox.fill", nullptr, "pkg.tar.gz")},
      {"ffmpeg", "ffmpeg -i /v/in.mov -c:v h264 /v/out.mp4",
       m("ffmpeg", "xử lý video", "film.stack", nullptr, "in.mov → out.mp4")},
      {"ffmpeg", "ffmpeg -f lavfi -i anullsrc=r=44100 /v/silence.wav",
       m("ffmpeg", "xử lý video", "film.stack", nullptr, "silence.wav")},
      {"ffmpeg", "ffmpeg", m("ffmpeg", "xử lý video", "film.stack", nullptr, "")},
      {"HandBrakeCLI", "HandBrakeCLI -i /m/a.mkv -o b.mp4",
       m("HandBrake", "encode", "film.stack", "fr.handbrake.ghb", "a.mkv")},
      {"blender", "blender scene.blend", std::nullopt},
      {"blender", "blender -b /p/shot.blend -a",
       m("Blender", "render animation", "cube.transparent.fill", "blender", "shot")},
      {"Blender", "Blender --background -f 1", m("Blender", "render", "cube.transparent.fill", "blender")},
      {"magick", "magick a.png b.jpg", m("ImageMagick", "xử lý ảnh", "photo.stack.fill", nullptr, "b.jpg")},
      {"whisper-cli", "whisper-cli -m m.bin talk.wav",
       m("Whisper", "chép lời", "waveform", nullptr, "talk.wav")},
  });
}

// The tool is the package after the last node_modules in the script's path, so jest nested inside
// lerna is jest. A scoped package keeps both parts, as in "@angular/cli", unless it has a display
// name such as Playwright.
TEST_F(DevRulesTest, NodeScriptsByPackage) {
  // What a bare call means depends on the package: yarn installs, jest tests and vercel deploys,
  // while npm, vite and vitest give no match. Watch options (--watch, -w) and "dev" refuse the
  // match too, because such processes run until stopped.
  check({
      {"node", "node /n/lib/node_modules/npm/bin/npm-cli.js run build", m("npm", "run build", kHammer)},
      {"node", "node /p/node_modules/next/dist/bin/next dev", std::nullopt},
      {"node", "node /p/node_modules/next/dist/bin/next build", m("next", "build", kHammer)},
      {"node", "node /p/node_modules/.bin/vite", std::nullopt},
      {"node", "node /p/node_modules/yarn/bin/yarn.js", m("yarn", "install", kBox)},
      {"node", "node /p/node_modules/npm/bin/npm-cli.js", std::nullopt},
      {"node", "node /p/node_modules/pnpm/bin/pnpm.cjs test", m("pnpm", "test", kCheck)},
      {"node", "node /p/node_modules/pnpm/bin/pnpm.cjs run dev", std::nullopt},
      {"node", "node /p/node_modules/pnpm/bin/pnpm.cjs build:prod", m("pnpm", "run build:prod", kHammer)},
      {"node", "node /p/node_modules/webpack/bin/webpack.js --watch", std::nullopt},
      {"node", "node /p/node_modules/tsup/dist/cli.js -w", std::nullopt},
      {"node", "node /p/node_modules/typescript/bin/tsc --noEmit", m("tsc", "build", kHammer)},
      {"node", "node /p/node_modules/eslint/bin/eslint.js src", m("eslint", "src", kCheck)},
      {"node", "node /p/node_modules/jest/bin/jest.js", m("jest", "test", kCheck)},
      {"node", "node /p/node_modules/vitest/vitest.mjs", std::nullopt},
      {"node", "node /p/node_modules/vitest/vitest.mjs run", m("vitest", "test", kCheck)},
      {"node", "node /p/node_modules/@playwright/test/cli.js test", m("Playwright", "test", kCheck)},
      {"node", "node /p/node_modules/vercel/dist/index.js", m("vercel", "deploy", kUp)},
      {"node", "node /p/node_modules/wrangler/bin/wrangler.js dev", std::nullopt},
      {"node", "node /p/node_modules/firebase-tools/lib/bin/firebase.js", std::nullopt},
      {"node", "node /p/node_modules/@angular/cli/bin/ng.js build", m("@angular/cli", "build", kHammer)},
      {"node", "node /p/node_modules/lerna/node_modules/jest/bin/jest.js", m("jest", "test", kCheck)},
      {"node", "node /p/node_modules/prisma/build/index.js migrate deploy",
       m("Prisma", "migrate deploy", kHammer)},
      {"node", "node /p/node_modules/eas-cli/bin/run build", m("EAS", "build", kHammer)},
      {"node", "node server.js", std::nullopt},
  });
}

// The one-element list is built by hand because line() would split the title at its spaces and
// turn it into arguments.
TEST_F(DevRulesTest, ProcessTitleWithoutArgumentsIsNoMatch) {
  // A tool that rewrote its title holds it in one element: there are no arguments at all.
  EXPECT_EQ(DevRules::classify("node", {QStringLiteral("npm exec vite build")}), std::nullopt);
  EXPECT_EQ(DevRules::classify("node", {}), std::nullopt);
  // Classify has to cope with a vector that lacks even argument 0. Make still matches by its name
  // alone, since make without a target builds; node needs a script to be recognised.
  EXPECT_EQ(DevRules::classify("make", {}), m("make", "build", kHammer));
}

// Python names its tool either as the module after -m or as the script's base name, with
// interpreter options such as -u skipped first. A test runner's own arguments are left out: pytest
// with "-x tests" is still just "test". Bare bundle means "install", whereas "bundle exec" is
// refused.
TEST_F(DevRulesTest, PythonAndRubyScripts) {
  check({
      {"python3.12", "python3 -m pip install torch", m("pip", "install", kBox)},
      {"Python", "Python manage.py test", m("Django", "test", kCheck)},
      {"python3", "python3 manage.py runserver", std::nullopt},
      {"python", "python -m build", m("python", "build", kHammer)},
      {"python3", "python3 -u /v/bin/pytest -x tests", m("pytest", "test", kCheck)},
      {"python3", "python3 /v/bin/hf download org/model", m("Hugging Face", "download", kBox)},
      {"python3", "python3 -m tox", m("tox", "test", kCheck)},
      {"python3", "python3 -m", std::nullopt},  // "-m" last: the script form, which finds nothing
      {"python3", "python3 train.py", std::nullopt},
      {"ruby", "ruby /opt/homebrew/bin/pod install", m("CocoaPods", "install", kBox)},
      {"ruby", "ruby bin/bundle exec rake", std::nullopt},
      {"ruby", "ruby bin/bundle", m("Bundler", "install", kBox)},
      {"ruby", "ruby -S rspec models_test.rb", m("RSpec", "test", kCheck)},
      {"ruby", "ruby app.rb", std::nullopt},
  });
}

TEST_F(DevRulesTest, TextHelpers) {
  // Only some endings are cut: ".blend" and ".mjs" go, but ".zip" stays because the file name is
  // what a download shows. A trailing slash does not produce an empty name.
  EXPECT_EQ(DevRules::base("/opt/homebrew/bin/pod"), "pod");
  EXPECT_EQ(DevRules::base("shot.blend"), "shot");
  EXPECT_EQ(DevRules::base("a.zip"), "a.zip");
  EXPECT_EQ(DevRules::base("/p/lib/cli.mjs"), "cli");
  EXPECT_EQ(DevRules::base("host:/dst/"), "dst");

  // Words are looked for anywhere inside the action, whatever their case. Matching whole words
  // only would break the first two rows.
  const std::pair<const char*, const char*> symbols[] = {
      {"assembleRelease", kUp},  // "release" inside
      {"precision", kBox},       // "ci" inside
      {"lint", kCheck},         {"typecheck", kCheck}, {"compile", kHammer}, {"", kHammer},
  };
  for (auto [action, symbol] : symbols) EXPECT_EQ(DevRules::symbol(action), symbol) << action;

  // Platform folders are climbed out of until a telling name is found: /w/shop/App/Android passes
  // Android and then App to reach "shop". With nothing above it, as in "/ios", the folder keeps
  // its own name.
  const std::pair<const char*, const char*> projects[] = {
      {"/b/mobile-app/ios", "mobile-app"}, {"/ios", "ios"},      {"/w/shop/web", "shop"},
      {"/w/shop/App/Android", "shop"},     {"/w/shop/", "shop"},
  };
  for (auto [folder, name] : projects) EXPECT_EQ(DevRules::project(folder), name) << folder;

  EXPECT_EQ(DevRules::script("npm", QStringLiteral("build:ios")), m("npm", "run build:ios", kHammer));
  // A word for something that keeps running outweighs a build or test word, so "dev:build" and
  // "watch-test" are refused. "hello" holds no known word, and an empty or absent script name
  // gives nothing.
  for (const char* no : {"dev:build", "watch-test", "start", "lint-serve", "hello", ""})
    EXPECT_EQ(DevRules::script("npm", QString::fromUtf8(no)), std::nullopt) << no;
  EXPECT_EQ(DevRules::script("npm", std::nullopt), std::nullopt);

  // The gate sees the process name alone, so a versioned interpreter has to pass it. "bash" does
  // not, yet brew run by bash does get through, because the process then carries the script's
  // name.
  EXPECT_TRUE(DevRules::admits("python3.12"));
  EXPECT_TRUE(DevRules::admits("Python"));
  EXPECT_TRUE(DevRules::admits("cargo"));
  EXPECT_FALSE(DevRules::admits("bash"));
  // Plain counts, so a name added or lost by accident shows up here; change them together with the
  // lists.
  EXPECT_EQ(DevRules::names().size(), 71);
  EXPECT_EQ(DevRules::endless().size(), 11);
}

// These symbols are looked up by tool alone, with no action known, and can differ from those in a
// match: ImageMagick has the hammer here, but its conversions above carry "photo.stack.fill".
TEST_F(DevRulesTest, ToolIconsAndDefaultSymbols) {
  struct Row {
    const char* tool;
    std::optional<QString> icon;
    const char* symbol;
  };
  const Row rows[] = {
      {"Xcode", std::nullopt, kHammer},
      {"xcodes", std::nullopt, kHammer},
      {"xcode", std::nullopt, kHammer},
      {"Gradle", QString(kStudio), kHammer},
      {"Docker", QString(kDocker), kHammer},
      {"Podman", QString(kDocker), kHammer},
      {"Unity", QStringLiteral("unityhub"), kHammer},
      {"Blender", QStringLiteral("blender"), kHammer},
      {"Ollama", std::nullopt, kHammer},
      {"Maven", std::nullopt, kHammer},
      {"aria2c", std::nullopt, kHammer},
      {"ImageMagick", std::nullopt, kHammer},
      {"Whisper", std::nullopt, kHammer},
      {"HandBrake", QStringLiteral("fr.handbrake.ghb"), "film.stack"},
      {"GitLab Runner", std::nullopt, "server.rack"},
      {"Tải file", std::nullopt, "arrow.down.circle.fill"},
      {"yt-dlp", std::nullopt, "arrow.down.circle.fill"},
      {"Git", std::nullopt, "arrow.triangle.branch"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DevRules::appIcon(QString::fromUtf8(r.tool)), r.icon) << r.tool;
    EXPECT_EQ(DevRules::defaultSymbol(QString::fromUtf8(r.tool)), r.symbol) << r.tool;
  }
}

// Tools that start through their own "#!" line carry the script's name, with the interpreter first
// in their arguments; an interpreter started by name (through env) keeps the interpreter's rules.
TEST_F(DevRulesTest, ScriptsStartedThroughTheirHashBangLine) {
  // Interpreter options before the script are skipped. In poetry's row argument 0 is python, "-s"
  // is passed over, the script's base name equals the process name, and "lock" is left as the
  // action. If the script's name differs from the process name, as with other.py under "pip", or
  // the interpreter is the wrong kind, there is no match.
  check({
      {"pip3", "/usr/bin/python3 /usr/bin/pip3 install requests", m("pip", "install", kBox)},
      {"pytest-3", "/usr/bin/python3 /usr/bin/pytest-3 -q tests", m("pytest", "test", kCheck)},
      {"pip3.11", "/w/.venv/bin/python /w/.venv/bin/pip3.11 download x", m("pip", "download", kBox)},
      {"poetry", "/h/.local/pipx/venvs/poetry/bin/python -s /h/.local/bin/poetry lock",
       m("Poetry", "lock", kHammer)},
      {"conda", "/opt/conda/bin/python3.11 /opt/conda/bin/conda env list", m("Conda", "env", kHammer)},
      {"bundle", "/usr/bin/ruby3.1 /usr/bin/bundle", m("Bundler", "install", kBox)},
      {"bundle", "/usr/bin/ruby3.1 /usr/bin/bundle exec rake", std::nullopt},
      {"rspec", "/usr/bin/ruby3.1 /usr/bin/rspec test/cart_test.rb", m("RSpec", "test", kCheck)},
      {"fastlane", "/usr/bin/ruby3.1 /usr/local/bin/fastlane ios beta",
       m("fastlane", "ios beta", "airplane")},
      {"brew", "/bin/bash /home/linuxbrew/.linuxbrew/bin/brew install wget",
       m("Homebrew", "install wget", kBox)},
      {"brew", "/bin/bash /home/linuxbrew/.linuxbrew/bin/brew list", std::nullopt},
      {"pod", "/usr/bin/ruby3.1 /var/lib/gems/bin/pod install", m("CocoaPods", "install", kBox)},
      // Started by name, as before: the name is the tool's, and so is argument 0.
      {"brew", "brew install wget", m("Homebrew", "install wget", kBox)},
      {"python3", "python3 /w/manage.py test", m("Django", "test", kCheck)},
      // A script under another name, or a tool run by an interpreter that is not one.
      {"pip", "/usr/bin/python3 /w/other.py install x", std::nullopt},
      {"brew", "/usr/bin/perl /home/linuxbrew/.linuxbrew/bin/brew install wget", std::nullopt},
  });
  // A version may follow the name, as in pip3.12 or pytest-3, but a shared beginning is not
  // enough: pipewire starts with "pip" and must stay out.
  for (const char* name : {"pip3", "pytest-3", "poetry", "conda", "bundle", "rspec", "manage.py", "pip3.12"})
    EXPECT_TRUE(DevRules::admits(QString::fromUtf8(name))) << name;
  for (const char* name : {"pipewire", "bundler-x", "sh"})
    EXPECT_FALSE(DevRules::admits(QString::fromUtf8(name))) << name;
}

// The same shapes started for real: the kernel's process name and argument layout, read from /proc
// as the scanner reads them. Ruby is stood in for by Python under a Ruby interpreter's name (only
// the name and the layout matter), so the test needs Python 3 and a shell alone.
TEST_F(DevRulesTest, RealHashBangScriptsAreRecognisedWithoutTheirPath) {
  const QString python = QStringLiteral("/usr/bin/python3");
  if (!QFileInfo(python).isExecutable() || !QFileInfo(QStringLiteral("/bin/bash")).isExecutable()) {
    std::printf("SKIPPED: no /usr/bin/python3 or /bin/bash\n");
    GTEST_SKIP();
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  ASSERT_TRUE(QDir().mkpath(root + "/venv/bin") && QDir().mkpath(root + "/ruby/bin") &&
              QDir().mkpath(root + "/bin"));
  // The kernel passes on the interpreter's path as the "#!" line spells it, without resolving the
  // link, so argument 0 ends in "ruby3.1" although Python is what runs.
  ASSERT_TRUE(QFile::link(python, root + "/venv/bin/python"));
  ASSERT_TRUE(QFile::link(python, root + "/ruby/bin/ruby3.1"));
  // The scripts only have to stay alive long enough to be read from /proc.
  const QByteArray pythonBody = "import time\ntime.sleep(60)\n";
  // With a command after it, sleep is not the last one, so the shell has to stay and wait. A shell
  // that replaced itself with sleep would lose the name and arguments under test.
  const QByteArray shellBody = "sleep 60\ntrue\n";
  struct Shape {
    const char* file;
    // Linux hands whatever follows the interpreter to it as one argument, so the "-s" in poetry's
    // line arrives ahead of the script's path.
    QByteArray hashBang;
    QByteArray body;
    QStringList args;
    DevMatch want;
  };
  const Shape shapes[] = {
      {"pip3", "#! /usr/bin/python3", pythonBody, {"install", "requests"}, m("pip", "install", kBox)},
      {"pytest-3", "#! /usr/bin/python3", pythonBody, {"-q", "tests"}, m("pytest", "test", kCheck)},
      {"pip",
       "#!" + (root + "/venv/bin/python").toUtf8(),
       pythonBody,
       {"install", "-r", "r.txt"},
       m("pip", "install", kBox)},
      {"poetry",
       "#!" + (root + "/venv/bin/python").toUtf8() + " -s",
       pythonBody,
       {"install"},
       m("Poetry", "install", kBox)},
      {"conda", "#!/usr/bin/python3", pythonBody, {"create", "-n", "x"}, m("Conda", "create", kHammer)},
      {"bundle",
       "#!" + (root + "/ruby/bin/ruby3.1").toUtf8(),
       pythonBody,
       {"install"},
       m("Bundler", "install", kBox)},
      {"rspec",
       "#!" + (root + "/ruby/bin/ruby3.1").toUtf8(),
       pythonBody,
       {"test/cart_test.rb"},
       m("RSpec", "test", kCheck)},
      {"fastlane",
       "#!" + (root + "/ruby/bin/ruby3.1").toUtf8(),
       pythonBody,
       {"ios", "beta"},
       m("fastlane", "ios beta", "airplane")},
      {"brew", "#!/bin/bash", shellBody, {"install", "wget"}, m("Homebrew", "install wget", kBox)},
  };
  // Declared after dir, so if an ASSERT leaves the test early these go first: QProcess's
  // destructor kills its process and waits for it before the folder is removed.
  std::vector<std::unique_ptr<QProcess>> running;
  for (const Shape& s : shapes) {
    // The file name becomes the process name. Linux keeps at most 15 bytes of it, and the names
    // used here are shorter.
    const QString path = root + "/bin/" + QString::fromUtf8(s.file);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(s.hashBang + '\n' + s.body);
    // Closing writes out the buffer and must come before the start: Linux refuses to execute a
    // file that is still open for writing.
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                 QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    auto p = std::make_unique<QProcess>();
    p->start(path, s.args);
    ASSERT_TRUE(p->waitForStarted(10000)) << s.file;
    running.push_back(std::move(p));
  }
  // running[i] belongs to shapes[i], because the loop above adds exactly one process per shape or
  // leaves the test.
  for (size_t i = 0; i < running.size(); ++i) {
    const Shape& s = shapes[i];
    const qint32 pid = qint32(running[i]->processId());
    // The process is ours once the kernel has named it after the script.
    QString name;
    QStringList argv;
    // Until the exec is complete, the child can still show the test program's name and arguments,
    // so name and vector are read again until both fit or 30 seconds have passed.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      for (const PInfo& p : Proc::all())
        if (p.pid == pid) name = p.name;
      argv = Proc::procArgs(pid).strings;
      if (name == QString::fromUtf8(s.file) && argv.size() > 1) break;
      QThread::msleep(20);
    }
    SCOPED_TRACE(std::string(s.file) + ": " + argv.join(' ').toStdString());
    ASSERT_EQ(name, QString::fromUtf8(s.file));
    EXPECT_TRUE(DevRules::admits(name));
    const auto got = DevRules::classify(name, argv);
    EXPECT_EQ(got, s.want);
    if (got) {
      // The script's path is an argument as well; counted as a word, it would put the temporary
      // folder into the action.
      EXPECT_FALSE(got->action.contains(root)) << "the script's path is not the action";
    }
  }
  for (auto& p : running) {
    // The scripts would otherwise sleep on for up to a minute; waiting after the kill collects the
    // ended child before its QProcess is destroyed.
    p->kill();
    p->waitForFinished(10000);
  }
}
