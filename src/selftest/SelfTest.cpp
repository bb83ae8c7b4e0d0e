#include "selftest/SelfTest.h"

#include "selftest/Check.h"

#include "fans/FanControl.h"
#include "fans/FanNotch.h"
#include "l10n/L10n.h"
#include "sensors/Thermals.h"
#include "settings/Requirement.h"
#include "smc/Fans.h"
#include "smc/Smc.h"
#include "sync/SyncHub.h"
#include "updater/Updater.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace SelfCheck {

namespace {
// The private home of this run: the checks never see the user's files.
QByteArray privateHome;

void removePrivateHome() {
  if (privateHome.isEmpty()) return;
  QDir(QString::fromLocal8Bit(privateHome)).removeRecursively();
  privateHome.clear();
}

void usePrivateHome() {
  QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/quillmaren-home-XXXXXX";
  if (!::mkdtemp(pattern.data())) return;  // the checks then run against the caller's folders
  privateHome = pattern;
  ::setenv("HOME", privateHome.constData(), 1);
  const std::pair<const char*, const char*> xdg[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                     {"XDG_DATA_HOME", "/.local/share"},
                                                     {"XDG_STATE_HOME", "/.local/state"},
                                                     {"XDG_CACHE_HOME", "/.cache"}};
  for (const auto& [name, sub] : xdg) ::setenv(name, QByteArray(privateHome + sub).constData(), 1);
  // The sound checks' audio client leaves its folder in the runtime folder: a private one too.
  const QByteArray runtime = privateHome + "/run";
  if (::mkdir(runtime.constData(), 0700) == 0) ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
}

}  // namespace

void fail(const char* file, int line) {
#ifdef QM_TEST_SEAMS
  if (qEnvironmentVariableIsSet("QUILLMAREN_SELFTEST_WHERE"))
    std::fprintf(stderr, "selftest: %s:%d\n", file, line);
#else
  Q_UNUSED(file);
  Q_UNUSED(line);
#endif
  std::fflush(stdout);
  removePrivateHome();
  std::abort();
}

bool broken(const char* fixture) {
#ifdef QM_TEST_SEAMS
  return qEnvironmentVariable("QUILLMAREN_SELFTEST_BREAK") == QLatin1String(fixture);
#else
  Q_UNUSED(fixture);
  return false;
#endif
}

QString fixture(const char* name, const QString& text) {
  // Spoilt as a whole: a reader that skips a bad line would pass a text with only its end spoilt.
  return broken(name) ? QStringLiteral("\u0001broken") : text;
}

QString tempFolder() {
  return QDir::tempPath() + QStringLiteral("/quillmaren-selftest-") + QString::number(::getpid());
}

int run(int argc, char** argv) {
  usePrivateHome();
  // Icon-theme and picture checks need a GUI application object; nothing is shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  L10n::testing = true;

  QM_CHECK(!Thermals::selfTestFailure());
  QM_CHECK(!SMC::selfTestFailure());
  QM_CHECK(!Fans::selfTestFailure());
  QM_CHECK(!FanNotch::selfTestFailure());
  permissionRows();
  permissionChecksInFlight();
  nextStepRules();
  limitBadges();
  QM_CHECK(!FanControl::selfTestFailure());
  Updater::selfTest();
  QM_CHECK(!Requirement::selfTestFailure());
  selfTest();

  removePrivateHome();
  return 0;
}

void selfTest() {
  agentSessions();
  ciChecks();
  playerAnswers();
  durationsAndLinks();
  bluetoothDevices();
  jobAlerts();
  buildRules();
  watchItems();
  claudeUsage();
  badges();
  spritesAndSymbols();
  systemLoad();
  calendarEvents();
  deviceArt();
  browserTabs();
  sensorsAndLevels();
  soundPackAndGroups();
  unlockLog();
  processTable();
  agentPrompts();
  antigravityChecks();
  agentModes();
  localModels();
  openCodePrompts();
  codexQuestion();
  hookInstallers();
  pairingLink();
  QM_CHECK(SyncHub::selfTest(transcripts));

  std::fputs("selftest ok\n", stdout);
  std::fflush(stdout);
  QDir(tempFolder()).removeRecursively();
}

}  // namespace SelfCheck
