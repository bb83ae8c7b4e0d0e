#include "app/Entry.h"

#include "app/AppDelegate.h"

#include "app/SingleInstance.h"
#include "app/StartTrace.h"
#include "platform/AppLock.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"
#include "selftest/SelfTest.h"
#include "store/Dump.h"
#include "store/RealSources.h"
#include "updater/Updater.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#ifdef QM_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "agents/HookProcess.h"

namespace Entry {

bool knownOption(const QString& arg) {
  static const QStringList known{"--hook", "--selftest", "--update-check", "--update-install",   "--dump",
                                 "--demo", "--help",     "--version",      "--fetch-update-feed"};
  return known.contains(arg);
}

QString usage() {
  return QStringLiteral(
      "usage: quillmaren [--demo] [FILE.notchsounds…] | --hook AGENT | --selftest | --update-check | "
      "--update-install | --dump | --version | --help");
}

QString versionLine() {
  return QStringLiteral("Quillmaren %1 (%2)").arg(Updater::shortVersion()).arg(Updater::currentBuild());
}

EntryMode chooseMode(const QStringList& args) {
  auto has = [&](const char* word) { return args.contains(QString::fromLatin1(word)); };
  if (has("--hook")) return EntryMode::Hook;
  if (has("--fetch-update-feed")) return EntryMode::FetchFeed;
  if (has("--help")) return EntryMode::Help;
  if (has("--version")) return EntryMode::Version;
  // Options start with "-"; everything else after the program is a file to open.
  for (qsizetype i = 1; i < args.size(); ++i)
    if (args[i].startsWith(u'-') && !knownOption(args[i])) return EntryMode::Unknown;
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

int runHookMode(const QStringList& args) {
  return runHook(hookAgent(args));
}

bool hasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The display's first connection, held until the application object has its own: an X server
// with no other client (a headless one) resets when its last client leaves, and the next client
// then waits while it sets up again (its keymap compiled anew), tens of milliseconds.
class DisplayProbe {
 public:
  DisplayProbe() = default;
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;
  ~DisplayProbe() { release(); }
#ifdef QM_HAVE_XCB
  void hold(xcb_connection_t* c) {
    connection_ = c;
  }
  void release() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
  }

 private:
  xcb_connection_t* connection_ = nullptr;
#else
  void release() {}
#endif
};

// The windows need an X server (Wayland sessions through XWayland) unless a Qt platform is named.
// Asked before any GUI object exists, so that a missing display is one line and status 1, not an
// abort inside Qt.
std::optional<QString> displayMissing([[maybe_unused]] DisplayProbe& probe) {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))) return std::nullopt;
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty())
    return QStringLiteral(
        "quillmaren: no display (DISPLAY is not set); the island needs an X or XWayland display");
#ifdef QM_HAVE_XCB
  xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
  const bool ok = c && !xcb_connection_has_error(c);
  if (ok) {
    probe.hold(c);
  } else {
    if (c) xcb_disconnect(c);
    return QStringLiteral("quillmaren: cannot open the display %1").arg(QString::fromLocal8Bit(display));
  }
#endif
  return std::nullopt;
}

void say(const QString& line) {
  std::fputs(qPrintable(line + u'\n'), stdout);
  std::fflush(stdout);
}

QString updateOutcomeLine(const SingleInstance::UpdateOutcome& outcome) {
  if (outcome.kind == QLatin1String("installed"))
    return QStringLiteral("installed by the running application");
  if (outcome.kind == QLatin1String("none"))
    return QStringLiteral("none: the running application found nothing newer");
  return QStringLiteral("refused by the running application: %1").arg(outcome.text);
}

// `--update-check` and `--update-install`: a fresh updater that is never started.
int runUpdateCommand(int argc, char** argv, bool install) {
  QCoreApplication app(argc, argv);
  Updater updater;
  auto finish = [](int status) { QCoreApplication::exit(status); };
  updater.checkForUpdate([&updater, install, finish](const Updater::CheckResult& r) {
    if (const auto* e = std::get_if<UpdateError>(&r)) {
      say(e->text());
      return finish(1);
    }
    const auto& offered = std::get<std::optional<UpdateManifest>>(r);
    if (!offered) {
      say(QStringLiteral("none"));
      return finish(install ? 1 : 0);
    }
    say(QStringLiteral("offered %1 (%2)").arg(offered->version).arg(offered->build));
    if (!install) return finish(0);
    // The running application installs it itself and quits for the swap; what it made of it is
    // this command's outcome.
    if (appIsRunning()) {
      if (const auto outcome = SingleInstance::installUpdate()) {
        say(updateOutcomeLine(*outcome));
        return finish(outcome->kind == QLatin1String("installed") ? 0 : 1);
      }
    }
    updater.install(*offered, say, [finish](std::optional<UpdateError> e) {
      if (e) say(e->text());
      finish(e ? 1 : 0);
    });
  });
  return QCoreApplication::exec();
}
}  // namespace

int run(int argc, char** argv) {
  StartTrace::mark("entry");
  const QStringList args = arguments(argc, argv);
  const EntryMode mode = chooseMode(args);
  // The hook runs for every tool call of an agent: nothing else of the application, not even the
  // preferences migration, happens for it.
  if (mode == EntryMode::Hook) return runHookMode(args);

  switch (mode) {
    case EntryMode::Help:
      say(usage());
      return 0;
    case EntryMode::Version:
      say(versionLine());
      return 0;
    case EntryMode::FetchFeed: {
      // The application's update check, in a process of its own: nothing else happens here.
      QCoreApplication app(argc, argv);
      const qsizetype at = args.indexOf(QStringLiteral("--fetch-update-feed"));
      return Updater::fetchFeedMain(at + 1 < args.size() ? args.at(at + 1) : QString());
    }
    case EntryMode::Unknown: {
      QString option;
      for (qsizetype i = 1; i < args.size() && option.isEmpty(); ++i)
        if (args[i].startsWith(u'-') && !knownOption(args[i])) option = args[i];
      std::fprintf(stderr, "quillmaren: unknown option %s\n%s\n", qPrintable(option), qPrintable(usage()));
      return 2;
    }
    default:
      break;
  }

  migratePreferences(QString::fromLatin1(Prefs::kAppDomain));

  switch (mode) {
    case EntryMode::SelfTest:
      return SelfCheck::run(argc, argv);
    case EntryMode::UpdateCheck:
      return runUpdateCommand(argc, argv, false);
    case EntryMode::UpdateInstall:
      return runUpdateCommand(argc, argv, true);
    case EntryMode::Dump: {
      if (!hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
      QGuiApplication app(argc, argv);
      QTextStream out(stdout);
      return runDump(out, 10.0, realSources());
    }
    default:
      break;
  }
  if (const std::optional<int> refused = AppDelegateRun::refuseWithoutX11(argc, argv)) return *refused;
  DisplayProbe probe;
  if (const auto missing = displayMissing(probe)) {
    std::fprintf(stderr, "%s\n", qPrintable(*missing));
    return 1;
  }
  StartTrace::mark("display checked");
  // The application converts to local time many times a second, for as long as it runs.
  Clock::readSystemZoneOnce();
  return AppDelegateRun::run(argc, argv, [&probe] { probe.release(); });
}

}  // namespace Entry
