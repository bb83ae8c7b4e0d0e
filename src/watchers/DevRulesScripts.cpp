// Interpreters hide the tool that really runs: node, Python and ruby processes are recognised by
// their script path and arguments.
#include "watchers/DevRules.h"

#include <QRegularExpression>
#include <initializer_list>

namespace {
// A lone "-" or "--" counts as an option too, since only the first character is looked at.
bool isOption(const QString& s) {
  return s.startsWith(u'-');
}

// Keeps the order of the remaining words, so callers can take the first one as the sub-command:
// "--silent run build" becomes "run", "build".
QStringList nonOptions(const QStringList& args) {
  QStringList out;
  for (const QString& a : args)
    if (!isOption(a)) out << a;
  return out;
}

// Exact, case-sensitive comparison. An empty string matches none of the words used here, so
// callers may pass a missing sub-command without checking it first.
bool oneOf(const QString& s, std::initializer_list<const char*> list) {
  for (const char* i : list)
    if (s == QLatin1String(i)) return true;
  return false;
}

// For results whose symbol must not simply follow the whole action text. Icon and subject stay
// unset and busyOnly false; the values are positional, so they depend on the field order of
// DevMatch.
DevMatch match(const QString& tool, const QString& action, const QString& symbol) {
  return DevMatch{tool, action, symbol, std::nullopt, std::nullopt, false};
}

DevMatch simple(const QString& tool, const QString& action) {
  return match(tool, action, DevRules::symbol(action));
}

// Debian names its Python 3 commands "pytest-3" and "py.test-3", and a virtual environment adds
// "pip3.11" beside "pip": the name the rules know.
QString pythonScriptName(QString name) {
  // Chopping two characters removes just the "-3": "pytest-3" becomes "pytest" and "py.test-3"
  // becomes "py.test".
  if (name.endsWith(QLatin1String("-3"))) name.chop(2);
  static const QRegularExpression versioned(QStringLiteral("^pip3\\.[0-9]+$"));
  if (versioned.match(name).hasMatch()) return QStringLiteral("pip3");
  return name;
}

bool isShell(const QString& name) {
  return oneOf(name, {"sh", "bash", "dash", "zsh"});
}

// The npm package a script belongs to: the folder after the last "node_modules/", scoped names kept.
QString packageOf(const QString& script) {
  static const QString marker = QStringLiteral("node_modules/");
  QString name;
  const qsizetype at = script.lastIndexOf(marker);
  if (at >= 0) {
    const QStringList pieces = script.mid(at + marker.size()).split(u'/', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
      name = pieces.first().startsWith(u'@') && pieces.size() >= 2 ? pieces[0] + u'/' + pieces[1]
                                                                   : pieces.first();
    }
  }
  if (name.isEmpty()) name = DevRules::base(script);
  // Reached when npm's own script lies outside a "node_modules/" folder, where the name comes from
  // the file "npm-cli.js" instead of the package folder.
  if (name == QLatin1String("npm-cli")) name = QStringLiteral("npm");
  return name;
}

std::optional<DevMatch> packageManager(const QString& name, const QStringList& sub) {
  // Yarn without a sub-command installs, so it gets that verb; for the other managers the verb
  // stays empty and falls through to the last line.
  const QString verb =
      !sub.isEmpty() ? sub.first() : (name == QLatin1String("yarn") ? QStringLiteral("install") : QString());
  if (oneOf(verb, {"install", "i", "ci", "add", "update", "upgrade", "remove", "rebuild", "dedupe", "publish",
                   "pack"}))
    return simple(name, verb);
  if (oneOf(verb, {"test", "t"})) return simple(name, QStringLiteral("test"));
  // "npm run build" hands "build" to script(), while a bare "npm run" hands over no name at all.
  if (oneOf(verb, {"run", "run-script"}))
    return DevRules::script(name, sub.size() > 1 ? std::optional<QString>(sub[1]) : std::nullopt);
  // Any other word is taken as a script name, as in "yarn build" or "pnpm build".
  return DevRules::script(name, verb);
}

std::optional<DevMatch> framework(const QString& name, const QStringList& sub) {
  if (sub.isEmpty() ||
      !oneOf(sub.first(), {"build", "export", "generate", "test", "lint", "prebuild", "run-ios",
                           "run-android", "run:ios", "run:android", "bundle", "run", "run-many", "affected"}))
    return std::nullopt;
  // The action keeps up to two words, but the symbol follows the first alone: "nx run shop:test"
  // shows "run shop:test" with the symbol for "run".
  return match(name, sub.mid(0, 2).join(u' '), DevRules::symbol(sub.first()));
}

std::optional<DevMatch> buildTool(const QString& name, const QStringList& sub) {
  const bool tester = oneOf(name, {"jest", "mocha"});
  const QString tool = name == QLatin1String("typescript") ? QStringLiteral("tsc") : name;
  const QString action =
      !sub.isEmpty() ? sub.first() : (tester ? QStringLiteral("test") : QStringLiteral("build"));
  // The symbol depends on the tool's name only, so a first word that is really a path cannot
  // change the picture.
  const bool checks = oneOf(name, {"jest", "eslint", "mocha"});
  return match(tool, action, DevRules::symbol(checks ? QStringLiteral("test") : QStringLiteral("build")));
}

std::optional<DevMatch> deploy(const QString& name, const QStringList& sub) {
  QString verb;
  if (!sub.isEmpty())
    verb = sub.first();
  else if (name == QLatin1String("vercel"))
    verb = QStringLiteral("deploy");
  else
    return std::nullopt;
  if (!oneOf(verb, {"deploy", "publish", "synth", "build"})) return std::nullopt;
  return simple(name, verb);
}
}  // namespace

namespace DevRules {

// The first argument that is not an option is the script, and its package decides which helper
// reads the remaining words. Long-running work is ruled out before that, so the helpers need not
// check for it again.
std::optional<DevMatch> node(const QStringList& args) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < args.size() && at < 0; ++i)
    if (!isOption(args[i])) at = i;
  if (at < 0) return std::nullopt;
  const QString name = packageOf(args[at]);
  const QStringList sub = nonOptions(args.mid(at + 1));
  // Each word is tested, not just the first, because the telling one can come second, as "dev"
  // does in "npm run dev".
  for (const QString& w : sub)
    if (endless().contains(w)) return std::nullopt;
  // Looks through args because sub has already lost its options. This also catches a "--watch"
  // given to node itself, ahead of the script.
  if (args.contains(QLatin1String("--watch")) || args.contains(QLatin1String("-w"))) return std::nullopt;

  if (oneOf(name, {"npm", "pnpm", "yarn", "corepack"})) return packageManager(name, sub);
  if (oneOf(name, {"next", "vite", "astro", "nuxt", "nuxi", "svelte-kit", "gatsby", "remix", "parcel", "ng",
                   "react-native", "expo", "turbo", "nx", "lerna", "@expo/cli", "@angular/cli",
                   "@react-native-community/cli"}))
    return framework(name, sub);
  if (oneOf(name, {"typescript", "tsc", "webpack", "webpack-cli", "esbuild", "rollup", "tsup", "jest",
                   "eslint", "prettier", "electron-builder", "mocha"}))
    return buildTool(name, sub);
  if (name == QLatin1String("vitest")) {
    // Plain vitest can stay open watching files, so only a start that asks for a single run
    // counts. The option form "--run" is found in args, as sub holds no options.
    if (!args.contains(QLatin1String("run")) && !args.contains(QLatin1String("--run"))) return std::nullopt;
    return simple(QStringLiteral("vitest"), QStringLiteral("test"));
  }
  if (oneOf(name, {"@playwright/test", "playwright"})) {
    if (sub.isEmpty() || sub.first() != QLatin1String("test")) return std::nullopt;
    return simple(QStringLiteral("Playwright"), QStringLiteral("test"));
  }
  if (name == QLatin1String("@electron-forge/cli")) {
    if (sub.isEmpty()) return std::nullopt;
    return simple(QStringLiteral("Electron Forge"), sub.first());
  }
  if (name == QLatin1String("eas-cli")) {
    if (sub.isEmpty() || !oneOf(sub.first(), {"build", "submit", "update"})) return std::nullopt;
    return simple(QStringLiteral("EAS"), sub.first());
  }
  if (oneOf(name, {"firebase-tools", "vercel", "netlify-cli", "wrangler", "aws-cdk", "serverless"}))
    return deploy(name, sub);
  if (name == QLatin1String("prisma")) {
    if (sub.isEmpty()) return std::nullopt;
    return match(QStringLiteral("Prisma"), sub.mid(0, 2).join(u' '), symbol(sub.first()));
  }
  return std::nullopt;
}

// The tool is either the module after "-m" or the first script path, so "python3 -m pip install x"
// and "python3 /usr/bin/pip3 install x" both end as pip with the action "install".
std::optional<DevMatch> python(const QStringList& args) {
  QString name;
  QStringList rest;
  const qsizetype m = args.indexOf(QLatin1String("-m"));
  if (m >= 0 && m + 1 < args.size()) {
    name = args[m + 1];
    rest = nonOptions(args.mid(m + 2));
  } else {
    for (qsizetype i = 0; i < args.size(); ++i) {
      if (isOption(args[i])) continue;
      // The path has to go first, because the version pattern is anchored: "/usr/bin/pip3.11"
      // becomes "pip3.11", then "pip3".
      name = pythonScriptName(base(args[i]));
      rest = nonOptions(args.mid(i + 1));
      break;
    }
  }
  const QString first = rest.isEmpty() ? QString() : rest.first();

  if (oneOf(name, {"pip", "pip3"}) && oneOf(first, {"install", "download", "wheel"}))
    return simple(QStringLiteral("pip"), first);
  if (name == QLatin1String("poetry") && oneOf(first, {"install", "update", "add", "lock", "build"}))
    return simple(QStringLiteral("Poetry"), first);
  if (oneOf(name, {"conda", "mamba"}) && oneOf(first, {"install", "create", "update", "env"}))
    return simple(QStringLiteral("Conda"), first);
  if (oneOf(name, {"pytest", "py.test"})) return simple(QStringLiteral("pytest"), QStringLiteral("test"));
  // The name is "manage" and not "manage.py" because base() has removed the ending.
  if (name == QLatin1String("manage") && first == QLatin1String("test"))
    return simple(QStringLiteral("Django"), QStringLiteral("test"));
  if (name == QLatin1String("build"))
    return match(QStringLiteral("python"), QStringLiteral("build"), QStringLiteral("hammer.fill"));
  if (oneOf(name, {"hf", "huggingface-cli"}) && oneOf(first, {"download", "upload"}))
    return simple(QStringLiteral("Hugging Face"), first);
  if (oneOf(name, {"tox", "nox"})) return match(name, QStringLiteral("test"), symbol(QStringLiteral("test")));
  return std::nullopt;
}

// The loop only skips the interpreter's own options; the first other argument is the script and
// settles the result either way.
std::optional<DevMatch> ruby(const QStringList& args) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (isOption(args[i])) continue;
    const QString name = base(args[i]);
    const QStringList rest = nonOptions(args.mid(i + 1));
    // classify() expects argument 0 first, so the name is put back in front. Options are dropped
    // on the way: "pod install --verbose" arrives as "pod", "install".
    if (oneOf(name, {"pod", "fastlane", "brew"})) return classify(name, QStringList{name} + rest);
    if (name == QLatin1String("bundle")) {
      // A bare "bundle" installs. Other sub-commands, such as "bundle exec", give no match.
      if (!rest.isEmpty() && rest.first() != QLatin1String("install")) return std::nullopt;
      return simple(QStringLiteral("Bundler"), QStringLiteral("install"));
    }
    if (name == QLatin1String("rspec")) return simple(QStringLiteral("RSpec"), QStringLiteral("test"));
    return std::nullopt;
  }
  return std::nullopt;
}
// These are process names, so endings and suffixes stay on ("manage.py", "pytest-3"), unlike the
// shortened names python() compares. The kernel's cut applies as well: "huggingface-cli" just fits
// with its 15 characters, and a longer entry would have to be listed in its cut form.
const QSet<QString>& scriptNames() {
  static const QSet<QString> names = {
      QStringLiteral("pip"),
      QStringLiteral("pip3"),
      QStringLiteral("pytest"),
      QStringLiteral("pytest-3"),
      QStringLiteral("py.test"),
      QStringLiteral("py.test-3"),
      QStringLiteral("poetry"),
      QStringLiteral("conda"),
      QStringLiteral("mamba"),
      QStringLiteral("hf"),
      QStringLiteral("huggingface-cli"),
      QStringLiteral("tox"),
      QStringLiteral("nox"),
      QStringLiteral("manage.py"),
      QStringLiteral("bundle"),
      QStringLiteral("rspec"),
      QStringLiteral("pod"),
      QStringLiteral("fastlane"),
      QStringLiteral("brew"),
  };
  return names;
}

// The pattern covers any minor version, such as "pip3.11", without listing each one.
bool isScriptName(const QString& name) {
  static const QRegularExpression versionedPip(QStringLiteral("^pip3\\.[0-9]+$"));
  return scriptNames().contains(name) || versionedPip.match(name).hasMatch();
}

namespace {
// Where the script stands in a "#!" start: after the interpreter and the one option its line may
// carry ("-s", "-E"). The kernel names the process after the script, cut to 15 bytes.
std::optional<qsizetype> scriptAt(const QString& name, const QStringList& argv) {
  // The size check also protects the argv.first() below, which must not be called on an empty
  // list.
  if (name.isEmpty() || argv.size() < 2) return std::nullopt;
  // Without a slash lastIndexOf() gives -1, so the cut starts at 0 and keeps the whole string.
  const QString interpreter = argv.first().mid(argv.first().lastIndexOf(u'/') + 1);
  // Prefixes let versioned interpreters such as "python3.11" through; shells must match exactly.
  if (!interpreter.startsWith(QLatin1String("python")) && !interpreter.startsWith(QLatin1String("ruby")) &&
      !isShell(interpreter))
    return std::nullopt;
  qsizetype at = 1;
  while (at < argv.size() && isOption(argv[at])) ++at;
  if (at >= argv.size()) return std::nullopt;
  const QString file = argv[at].mid(argv[at].lastIndexOf(u'/') + 1);
  // This tells a "#!" start from an interpreter started by hand: "python3 app.py" runs under the
  // name "python3", which differs from "app.py", so it is no script run.
  if (file.left(15) != name) return std::nullopt;
  return at;
}
}  // namespace

bool isScriptRun(const QString& name, const QStringList& argv) {
  return scriptAt(name, argv).has_value();
}

std::optional<DevMatch> shebang(const QString& name, const QStringList& argv) {
  const auto at = scriptAt(name, argv);
  if (!at) return std::nullopt;
  const QString interpreter = argv.first().mid(argv.first().lastIndexOf(u'/') + 1);
  // python() and ruby() take their arguments without the program path and skip the interpreter's
  // options themselves; only the shell case below needs the script's position.
  const QStringList args = argv.mid(1);
  if (interpreter.startsWith(QLatin1String("python"))) return python(args);
  if (interpreter.startsWith(QLatin1String("ruby"))) return ruby(args);
  // A shell script: the tool as if started directly with what follows the script.
  const QString tool = base(argv[*at]);
  // A script that is itself called "bash" or "sh" names no tool, so it is not passed on.
  if (tool.isEmpty() || isShell(tool)) return std::nullopt;
  // Options are kept here: "/bin/sh /opt/bin/gradle build --info" is classified as "gradle",
  // "build", "--info".
  return classify(tool, QStringList{tool} + argv.mid(*at + 1));
}
}  // namespace DevRules
