// The writers of stored files killed at random moments (SIGKILL, nothing flushed or cleaned up) and
// starved of disk space: every stored file still parses and holds either the value before or the
// value after the write that was cut short.
#include "agents/AgentAsks.h"
#include "agents/HookProcess.h"
#include "model/AgentAsk.h"
#include "model/WatchItem.h"
#include "platform/AppLock.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <memory>

namespace {
QString executable() {
  return qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/src/quillmaren");
}

// Polls `done` (running events between polls) until it holds or `ms` pass.
template <class F>
bool waitFor(F done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

struct Child {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  void kill() {
    if (process->state() == QProcess::NotRunning) return;
    ::kill(pid_t(process->processId()), SIGKILL);
    process->waitForFinished(10000);
  }
  ~Child() { kill(); }
};

void startHook(Child& hook, const QByteArray& payload, int deadline = 20) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(AgentAsks::kDeadlineVariable), QString::number(deadline));
  hook.process->setProcessEnvironment(env);
  hook.process->start(executable(), {QStringLiteral("--hook"), QStringLiteral("claude")});
  ASSERT_TRUE(hook.process->waitForStarted(10000));
  hook.process->write(payload);
  hook.process->closeWriteChannel();
}

QByteArray payload(int n) {
  return QStringLiteral(R"({"hook_event_name":"PermissionRequest","session_id":"s","cwd":"/tmp/proj",)"
                        R"("tool_name":"Bash","tool_input":{"command":"make test %1","description":"%2"}})")
      .arg(n)
      .arg(QString(n * 40, QLatin1Char('x')))
      .toUtf8();
}

// Every file in the ask folder is a whole ask or a whole reply; the atomic writer's own temporary
// files (never read by anyone) are the only other names allowed.
void expectWholeAskFiles() {
  const QDir dir(AgentAsks::dir());
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
    const std::optional<QByteArray> bytes = readRegularFile(f.filePath(), 1 << 20);
    ASSERT_TRUE(bytes) << f.filePath().toStdString();
    if (f.suffix() == QLatin1String("json")) {
      EXPECT_TRUE(AgentAsk::decode(*bytes)) << f.fileName().toStdString() << ": " << bytes->toStdString();
    } else if (f.suffix() == QLatin1String("reply")) {
      EXPECT_TRUE(AskReply::decode(*bytes)) << f.fileName().toStdString() << ": " << bytes->toStdString();
    } else {
      EXPECT_FALSE(isUpperUuidText(f.completeBaseName())) << "unknown file " << f.fileName().toStdString();
    }
  }
}

WatchItem item(const QString& name) {
  WatchItem w;
  w.name = name;
  w.process = name;
  return w;
}

QList<WatchItem> storedItems(const QVariantMap& values) {
  const QByteArray data = values.value(QStringLiteral("items")).toByteArray();
  const auto array = parseJsonArray(data);
  if (!array) return {};
  return WatchItem::fromJsonArray(*array).value_or(QList<WatchItem>());
}

// The whole stored preference document, read as the application reads it.
std::optional<QVariantMap> storedPrefs() {
  const auto bytes = readRegularFile(Paths::prefsFile(QString::fromLatin1(Prefs::kAppDomain)), 64 << 20);
  if (!bytes) return std::nullopt;
  return Prefs::decodeDocument(*bytes);
}
}  // namespace

// The application killed while it starts, saves its watch list and preferences and answers asks
// (through the demonstration channel): the next start finds every file whole.
TEST(CrashTest, KilledApplicationLeavesEveryStoredFileWhole) {
  ASSERT_TRUE(QFileInfo(executable()).isExecutable());
  TempHome home;
  const QList<WatchItem> before{item(QStringLiteral("cargo")), item(QStringLiteral("ninja"))};
  Prefs::standard().set(QStringLiteral("crash.sentinel"), QStringLiteral("kept"));
  Prefs::standard().set(QStringLiteral("items"), QJsonDocument(WatchItem::toJsonArray(before)).toJson());
  Prefs::resetAll();
  QRandomGenerator random(QRandomGenerator::global()->generate());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Each round the application has something to write at start: the agents it adds once.
    auto values = storedPrefs();
    ASSERT_TRUE(values);
    values->remove(QStringLiteral("addedAgents"));
    values->remove(QStringLiteral("addedLocalModels"));
    ASSERT_TRUE(writeFileAtomic(Paths::prefsFile(QString::fromLatin1(Prefs::kAppDomain)),
                                Prefs::encodeDocument(*values)));

    Child app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMAREN_DEMO"), QStringLiteral("1"));
    app.process->setProcessEnvironment(env);
    app.process->start(executable(), {});
    ASSERT_TRUE(app.process->waitForStarted(10000));
    const int killAfter = int(random.bounded(3000));
    QElapsedTimer since;
    since.start();
    // Asks keep coming (three waiting at a time) and the channel keeps answering them.
    std::vector<std::unique_ptr<Child>> hooks;
    int started = 0;
    while (since.elapsed() < killAfter && app.process->state() != QProcess::NotRunning) {
      const auto waiting = std::count_if(hooks.begin(), hooks.end(), [](const auto& h) {
        return h->process->state() != QProcess::NotRunning;
      });
      if (appIsRunning() && waiting < 3) {
        hooks.push_back(std::make_unique<Child>());
        startHook(*hooks.back(), payload(++started));
      }
      QDBusMessage scenario =
          QDBusMessage::createSignal(QStringLiteral("/local/quillmaren"),
                                     QStringLiteral("local.quillmaren.debug"), QStringLiteral("expand"));
      scenario << (random.bounded(2) ? QStringLiteral("ask-allow") : QStringLiteral("ask-deny"));
      QDBusConnection::sessionBus().send(scenario);
      waitFor([] { return false; }, int(random.bounded(60)));
    }
    app.kill();
    for (auto& hook : hooks) hook->kill();

    const auto after = storedPrefs();
    ASSERT_TRUE(after) << "the preferences no longer parse";
    EXPECT_EQ(after->value(QStringLiteral("crash.sentinel")).toString(), QStringLiteral("kept"));
    const QList<WatchItem> items = storedItems(*after);
    // The old list, or the old list with the installed agents added after it.
    ASSERT_GE(items.size(), before.size());
    EXPECT_EQ(items.mid(0, before.size()), before);
    expectWholeAskFiles();
  }
}

// `--hook` killed at any moment of writing its ask leaves a whole ask or none.
TEST(CrashTest, KilledHookLeavesWholeAskOrNone) {
  TempHome home;
  ASSERT_TRUE(holdAppLock());
  QRandomGenerator random(QRandomGenerator::global()->generate());
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Child hook;
    startHook(hook, payload(round * 7));
    waitFor([] { return false; }, int(random.bounded(400)));
    hook.kill();
    expectWholeAskFiles();
  }
  releaseAppLock();
}

// A full disk: every write fails and says so, and what was stored before stays as it was.
TEST(CrashTest, FullDiskKeepsStoredValuesAndReportsTheFailure) {
  TempHome home;
  const QString root = home.path() + QStringLiteral("/small");
  ASSERT_TRUE(QDir().mkpath(root));
  if (::mount("tmpfs", QFile::encodeName(root).constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  struct Unmount {
    QString root;
    ~Unmount() { ::umount2(QFile::encodeName(root).constData(), MNT_DETACH); }
  } unmount{root};
  qputenv("HOME", QFile::encodeName(root));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/.config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/.local/share"));
  Prefs::resetAll();

  Prefs& prefs = Prefs::standard();
  prefs.set(QStringLiteral("lang"), QStringLiteral("en"));
  ASSERT_TRUE(prefs.lastWriteOk());
  ASSERT_TRUE(AgentAsks::ensureDir());
  const QString reply = AgentAsks::replyFile(newUuidText());
  ASSERT_TRUE(writeFileAtomic(reply, AskReply::allow().encode()));

  // Fill the disk to the last byte.
  QFile filler(root + QStringLiteral("/filler"));
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
  const QByteArray block(4096, 'f');
  while (filler.write(block) == block.size() && filler.flush()) {
  }
  while (filler.write("f", 1) == 1 && filler.flush()) {
  }
  filler.close();

  prefs.set(QStringLiteral("lang"), QString(20000, QLatin1Char('v')));
  EXPECT_FALSE(prefs.lastWriteOk());
  auto stored = storedPrefs();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value(QStringLiteral("lang")).toString(), QStringLiteral("en"));

  EXPECT_FALSE(
      writeFileAtomic(reply, AskReply::withAnswers({{QString(9000, 'q'), QString(9000, 'a')}}).encode()));
  EXPECT_EQ(AskReply::decode(*readRegularFile(reply, 1 << 20)), AskReply::allow());

  // The hook cannot leave its ask: it answers at once (the agent asks in its own window).
  ASSERT_TRUE(holdAppLock());
  Child hook;
  startHook(hook, payload(200), 590);
  ASSERT_TRUE(hook.process->waitForFinished(120000)) << "the hook waits on an ask it could not leave";
  EXPECT_EQ(hook.process->exitCode(), 0);
  expectWholeAskFiles();
  releaseAppLock();

  // Once there is room again the next write goes through.
  QFile::remove(root + QStringLiteral("/filler"));
  prefs.set(QStringLiteral("lang"), QStringLiteral("de"));
  EXPECT_TRUE(prefs.lastWriteOk());
  EXPECT_EQ(storedPrefs()->value(QStringLiteral("lang")).toString(), QStringLiteral("de"));
}
