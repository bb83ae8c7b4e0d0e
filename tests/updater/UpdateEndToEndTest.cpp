// The application installed into a temporary prefix updates itself from a feed on 127.0.0.1: the
// command-line check and install, the swap after the updating process ends, the new version
// coming up, and a release that does not start being rolled back.
#include "UpdateTestSupport.h"
#include "platform/Prefs.h"
#include "support/FakeHttpServer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <csignal>

using namespace UpdateTest;

namespace {
bool waitUntil(const std::function<bool()>& done, int ms = 90000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

// Runs the installed command while this thread serves the feed; its output and status.
struct Ran {
  QByteArray out;
  int status = -1;
};
Ran command(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  waitUntil([&] { return p.state() == QProcess::NotRunning; }, 120000);
  return {p.readAllStandardOutput(), p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1};
}

QByteArray versionOf(const QString& folder) {
  return run(folder + "/quillmaren", {"--version"}).trimmed();
}

// Neither the staged copy nor the backup is left: the swap has put a version in place and ended.
bool swapEnded(const QString& folder) {
  return !QFile::exists(folder + ".new") && !QFile::exists(folder + ".old");
}

void stopAll(const QString& exe) {
  for (qint64 pid : runningFrom(exe)) ::kill(pid_t(pid), SIGTERM);
  waitUntil([&] { return runningFrom(exe).isEmpty(); }, 20000);
  for (qint64 pid : runningFrom(exe)) ::kill(pid_t(pid), SIGKILL);
}

// A copy of the installed folder whose build number is `build` (the program carries it as text).
void release(const QString& from, const QString& to, int build) {
  run("cp", {"-a", from, to});
  QFile app(to + "/quillmaren-app");
  ASSERT_TRUE(app.open(QIODevice::ReadWrite));
  QByteArray bytes = app.readAll();
  const QByteArray mark = "QUILLMAREN-BUILD=1";
  const qsizetype at = bytes.indexOf(QByteArray(mark + '\0'));
  ASSERT_GE(at, 0) << "the build mark is not in the program";
  bytes[at + mark.size() - 1] = char('0' + build);
  app.seek(0);
  app.write(bytes);
}
}  // namespace

TEST(UpdateEndToEnd, InstalledCopyUpdatesItselfAndRollsBackAVersionThatDoesNotStart) {
  if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl is not installed";
  TempHome home;
  QTemporaryDir prefix, work;
  FakeHttpServer server;
  Key key;
  int status = -1;
  run("cmake", {"--install", qEnvironmentVariable("QM_BINARY_DIR"), "--prefix", prefix.path()}, &status);
  ASSERT_EQ(status, 0);
  const QString folder = QFileInfo(prefix.path() + "/bin/quillmaren").canonicalFilePath().section('/', 0, -2);
  ASSERT_TRUE(folder.endsWith("/quillmaren")) << folder.toStdString();
  const QString app = folder + "/quillmaren-app";
  ASSERT_EQ(versionOf(folder), "Quillmaren 1.0.0 (1)");
  struct Cleanup {
    QString exe;
    ~Cleanup() { stopAll(exe); }
  } cleanup{app};

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILLMAREN_TEST_UPDATE_KEY", QString::fromLatin1(key.publicBase64()));
  env.insert("TMPDIR", work.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  Prefs::standard().set("updateFeed", QString(server.base().toString() + "version.json"));
  const QString bin = prefix.path() + "/bin/quillmaren";
  auto serve = [&](const QString& releaseFolder, const QString& name) {
    int made = -1;
    run(qEnvironmentVariable("QM_SOURCE_DIR") + "/scripts/make-release",
        {"--key", key.pem, "--url-base", server.base().toString() + name, "--folder", releaseFolder, "--out",
         work.path() + "/" + name},
        &made);
    ASSERT_EQ(made, 0);
    const QDir out(work.path() + "/" + name);
    for (const QString& file : out.entryList(QDir::Files)) {
      QFile f(out.filePath(file));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray target =
          file == "version.json" ? QByteArray("version.json") : QString(name + "/" + file).toUtf8();
      server.answer(target, FakeHttpServer::Answer{200, f.readAll()});
    }
  };

  // Nothing newer: "none", and the install says so with status 1.
  serve(folder, "same");
  Ran r = command(bin, {"--update-check"}, env);
  EXPECT_EQ(r.out, "none\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(command(bin, {"--update-install"}, env).status, 1);

  // Build 5: offered, installed, swapped in once this process has ended, and it comes up.
  release(folder, work.path() + "/five", 5);
  serve(work.path() + "/five", "five");
  r = command(bin, {"--update-check"}, env);
  EXPECT_EQ(r.out, "offered 1.0.0 (5)\n");
  r = command(bin, {"--update-install"}, env);
  EXPECT_EQ(r.out, "offered 1.0.0 (5)\ndownloaded\nhash ok\nsignature ok\nstaged\nswap started\n");
  EXPECT_EQ(r.status, 0);
  // Asking the installed program its version while the swap waits would itself be a copy running
  // from the old folder and hold the swap back: the swap's progress is read from the folders.
  EXPECT_TRUE(waitUntil([&] { return swapEnded(folder); })) << "the swap of build 5 did not end";
  EXPECT_EQ(versionOf(folder), "Quillmaren 1.0.0 (5)");
  EXPECT_TRUE(waitUntil([&] { return !runningFrom(app).isEmpty(); }));
  // The swap's script removes its own folder as it exits, a moment after the backup.
  EXPECT_TRUE(waitUntil([&] {
    return QDir(work.path())
        .entryList({"quillmaren-update-*", "quillmaren-swap-*"}, QDir::AllEntries)
        .isEmpty();
  }));
  stopAll(app);

  // Build 7 never comes up: after its tries the swap puts build 5 back and starts it.
  run("cp", {"-a", folder, work.path() + "/seven"});
  writeFile(
      work.path() + "/seven/quillmaren-app",
      "#!/bin/sh\nif [ \"${1:-}\" = --version ]; then echo 'Quillmaren 1.1.0 (7)'; exit 0; fi\nexit 1\n",
      true);
  serve(work.path() + "/seven", "seven");
  r = command(bin, {"--update-install"}, env);
  EXPECT_EQ(r.status, 0) << r.out.toStdString();
  // Build 7 is in place while the old one waits as the backup, for at least the swap's 20 tries.
  EXPECT_TRUE(waitUntil([&] { return QFile::exists(folder + ".old") && !QFile::exists(folder + ".new"); }))
      << "build 7 was never put in place";
  EXPECT_EQ(versionOf(folder), "Quillmaren 1.1.0 (7)");
  EXPECT_TRUE(waitUntil([&] { return swapEnded(folder); })) << "build 7 was not rolled back";
  EXPECT_EQ(versionOf(folder), "Quillmaren 1.0.0 (5)");
  EXPECT_TRUE(waitUntil([&] { return !runningFrom(app).isEmpty(); }));
}
