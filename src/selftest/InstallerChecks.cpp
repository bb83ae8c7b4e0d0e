// Hook installers on temporary settings files, the phone pairing link, and the screen locker's
// journal lines.
#include "selftest/Check.h"
#include "selftest/SelfTest.h"

#include "agents/HookInstaller.h"
#include "sync/SyncHub.h"
#include "watchers/AuthWatch.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <unistd.h>

namespace SelfCheck {

namespace {
// Runs fixed samples through the journal classifier, the hook installers and the pairing link, and
// stops the process at the first result that differs. The hook check writes a temporary settings
// file, lets AgentAsks change it on disk, reads it back and then undoes the change. Three agents
// take turns on that one path, so each turn first overwrites what the last one left. The helpers
// report no errors of their own: a failed write is silent, and a failed read comes back as an
// empty optional or -1 for the checks to judge.
QByteArray journalLine(const char* identifier, const QString& message) {
  // Linux keeps 15 characters of a process name, so _COMM is cut to match: "gdm-fingerprint]" has
  // 16 and loses its bracket, while "gdm-password]" has 13 and stays whole.
  const QJsonObject entry{{"SYSLOG_IDENTIFIER", QString::fromLatin1(identifier)},
                          {"_COMM", QString::fromLatin1(identifier).left(15)},
                          {"MESSAGE", message}};
  return QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

void writeText(const QString& path, const QByteArray& text) {
  // QSaveFile replaces the target only on commit, so a failed write leaves the earlier content in
  // place.
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(text);
    f.commit();
  }
}

std::optional<QJsonObject> readObject(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

qsizetype hookCount(const std::optional<QJsonObject>& root, const char* event) {
  if (!root) return -1;
  // A missing "hooks" object reads as an empty one, so a missing event gives -1 while an empty
  // list gives 0.
  const QJsonValue list = root->value("hooks").toObject().value(QLatin1String(event));
  return list.isArray() ? list.toArray().size() : -1;
}
}  // namespace

void unlockLog() {
  struct Step {
    bool reset;
    QByteArray line;
    std::optional<AuthEvent> expected;
  };
  const QString failure = fixture(
      "unlock-log",
      QStringLiteral("pam_unix(gdm-password:auth): authentication failure; logname= uid=0 euid=0 tty=/dev/tty2 ruser= rhost=  user=alice"));
  // Used in two steps running, with no reset between: the first must count as a failure, the
  // repeat must give nothing.
  const QByteArray counted = journalLine("xscreensaver", QStringLiteral(R"(FAILED LOGINS 2 ON DISPLAY ":0.0", FOR "alice")"));
  const QList<Step> steps = {
      {true, journalLine("gdm-password]", failure), AuthEvent::failed(false)},
      {false, journalLine("gdm-password]", QStringLiteral("pam_unix(gdm-password:session): session opened for user alice")),
       std::nullopt},
      {true, journalLine("gdm-password]", QStringLiteral("gkr-pam: unlocked login keyring")), AuthEvent::success()},
      {false, journalLine("gdm-fingerprint]", QStringLiteral("pam_fprintd(gdm-fingerprint:auth): verify result: verify-no-match")),
       AuthEvent::failed(true)},
      {false, journalLine("xscreensaver", QStringLiteral(R"(FAILED LOGINS 0 ON DISPLAY ":0.0", FOR "alice")")), std::nullopt},
      {false, counted, AuthEvent::failed(false)},
      {false, counted, std::nullopt},
  };
  // Lives outside the loop so that what classify leaves in it reaches the next step.
  int failedSoFar = 0;
  for (const Step& s : steps) {
    if (s.reset) failedSoFar = 0;
    QM_CHECK(AuthWatch::classify(s.line, failedSoFar) == s.expected);
  }
}

void hookInstallers() {
  // The process id keeps two runs on one machine from sharing files.
  const QString pid = QString::number(::getpid());
  const QString settings = QDir::tempPath() + QStringLiteral("/quillmaren-hooks-") + pid + QStringLiteral(".json");

  writeText(settings, fixture("claude-settings",
                              QStringLiteral(R"({"model":"opus","hooks":{"PermissionRequest":[{"matcher":"Bash","hooks":[{"type":"command","command":"other"}]}]}})"))
                          .toUtf8());
  AgentAsks::setInstalled(true, AgentKind::claude, settings);
  // Installing twice must add one entry: the foreign hook plus ours makes 2, not 3.
  AgentAsks::setInstalled(true, AgentKind::claude, settings);
  auto root = readObject(settings);
  QM_CHECK(AgentAsks::installed(AgentKind::claude, settings));
  QM_CHECK(hookCount(root, "PermissionRequest") == 2);
  QM_CHECK(root && root->value("model").toString() == QLatin1String("opus"));
  AgentAsks::setInstalled(false, AgentKind::claude, settings);
  root = readObject(settings);
  QM_CHECK(!AgentAsks::installed(AgentKind::claude, settings));
  // Removal takes out our entry alone, so the foreign "Bash" matcher is the one left.
  QM_CHECK(hookCount(root, "PermissionRequest") == 1);

  writeText(settings, R"({"version":1,"hooks":{"beforeShellExecution":[{"command":"mine.sh"}]}})");
  AgentAsks::setInstalled(true, AgentKind::cursor, settings);
  QM_CHECK(AgentAsks::installed(AgentKind::cursor, settings));
  QM_CHECK(hookCount(readObject(settings), "beforeShellExecution") == 2);
  AgentAsks::setInstalled(false, AgentKind::cursor, settings);
  QM_CHECK(!AgentAsks::installed(AgentKind::cursor, settings));

  // The OpenCode plugin follows OpenCode's permission events on its bus.
  const QString plugin = QDir::tempPath() + QStringLiteral("/quillmaren-plugin-") + pid + QStringLiteral(".js");
  AgentAsks::setInstalled(true, AgentKind::opencode, plugin);
  QM_CHECK(AgentAsks::installed(AgentKind::opencode, plugin));
  {
    // The inner scope closes the file before the uninstall below deletes it.
    QFile f(plugin);
    QM_CHECK(f.open(QIODevice::ReadOnly) && f.readAll().contains(R"("permission.asked")"));
  }
  AgentAsks::setInstalled(false, AgentKind::opencode, plugin);
  // This agent gets a whole file of its own, so uninstalling deletes it instead of editing it.
  QM_CHECK(!QFile::exists(plugin));

  writeText(settings, R"({"lint":{"PostToolUse":[]}})");
  AgentAsks::setInstalled(true, AgentKind::antigravity, settings);
  root = readObject(settings);
  QM_CHECK(AgentAsks::installed(AgentKind::antigravity, settings));
  // Here hooks sit in named groups at the top level, so the foreign "lint" group must survive
  // beside ours.
  QM_CHECK(root && root->contains("lint") && root->value("quillmaren").toObject().contains("PreToolUse"));
  AgentAsks::setInstalled(false, AgentKind::antigravity, settings);
  QM_CHECK(!AgentAsks::installed(AgentKind::antigravity, settings));

  QFile::remove(settings);
  // The installer's backup sits next to the settings file. Removing a file that isn't there just
  // returns false.
  QFile::remove(settings + QLatin1String(AgentAsks::kBackupSuffix));
}

void pairingLink() {
  // Placeholders in the shape of a pairing text, not a real pairing.
  const QString text = fixture(
      "pairing-text", QStringLiteral(R"({"v":1,"g":"abcdefgh012345678","k":"abcdefghij0123456789klmnopqrstu0123","n":"Mac"})"));
  // Compares the text itself, so key order and spacing must survive the round trip as well as the
  // values.
  QM_CHECK(SyncHub::pairingText(SyncHub::pairURL(text)) == text);
}

}  // namespace SelfCheck
