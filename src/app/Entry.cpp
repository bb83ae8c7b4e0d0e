#include "app/Entry.h"

#include "app/AppDelegate.h"

#include "platform/Prefs.h"
#include "selftest/SelfTest.h"
#include "store/Dump.h"
#include "store/RealSources.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#if __has_include("agents/HookProcess.h")
#include "agents/HookProcess.h"
#define QM_HAVE_HOOK 1
#endif

namespace Entry {

EntryMode chooseMode(const QStringList& args) {
  auto has = [&](const char* word) { return args.contains(QString::fromLatin1(word)); };
  if (has("--hook")) return EntryMode::Hook;
  if (has("--selftest")) return EntryMode::SelfTest;
  if (has("--update-check")) return EntryMode::UpdateCheck;
  if (has("--update-install")) return EntryMode::UpdateInstall;
  if (has("--dump")) return EntryMode::Dump;
  return EntryMode::Launch;
}

QString hookAgent(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--hook"));
  if (at < 0 || at + 1 >= args.size()) return {};
  return args.at(at + 1);
}

bool migratePreferences(const QString& bundleId, const QString& oldDomain) {
  if (bundleId.isEmpty() || bundleId == oldDomain) return false;
  Prefs& own = Prefs::domain(bundleId);
  if (!own.isEmpty()) return false;
  const QVariantMap old = Prefs::domain(oldDomain).all();
  if (old.isEmpty()) return false;
  own.setAll(old);
  return true;
}

namespace {
QStringList arguments(int argc, char** argv) {
  QStringList out;
  for (int i = 0; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
  return out;
}

int notAvailable(const char* what) {
  std::fprintf(stderr, "quillmaren: %s is not available in this build yet.\n", what);
  return 1;
}

int runHookMode(const QStringList& args) {
#ifdef QM_HAVE_HOOK
  return runHook(hookAgent(args));
#else
  // The agent bridge's hook entry plugs in here once it is part of the build.
  Q_UNUSED(args);
  return notAvailable("--hook");
#endif
}

bool hasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
}  // namespace

int run(int argc, char** argv) {
  const QStringList args = arguments(argc, argv);
  const EntryMode mode = chooseMode(args);
  // The hook runs for every tool call of an agent: nothing else of the application, not even the
  // preferences migration, happens for it.
  if (mode == EntryMode::Hook) return runHookMode(args);

  migratePreferences(QString::fromLatin1(Prefs::kAppDomain));

  switch (mode) {
    case EntryMode::SelfTest:
      return SelfCheck::run(argc, argv);
    case EntryMode::UpdateCheck:
      return notAvailable("--update-check");
    case EntryMode::UpdateInstall:
      return notAvailable("--update-install");
    case EntryMode::Dump: {
      if (!hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
      QGuiApplication app(argc, argv);
      QTextStream out(stdout);
      return runDump(out, 10.0, realSources());
    }
    case EntryMode::Launch:
    case EntryMode::Hook:
      break;
  }
  return AppDelegateRun::run(argc, argv);
}

}  // namespace Entry
