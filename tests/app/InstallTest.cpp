// `make install` lays out a prefix with the installation folder (the command and its desktop
// program), bin/quillmaren linking into it, and the desktop entry and file type that let a file
// manager open sound packs with it.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

TEST(Install, PrefixHoldsTheCommandItsProgramAndTheDesktopFiles) {
  QTemporaryDir prefix;
  QProcess install;
  install.start("cmake", {"--install", qEnvironmentVariable("QM_BINARY_DIR"), "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  const QString p = prefix.path();
  for (const char* file :
       {"/bin/quillmaren", "/lib/quillmaren/quillmaren", "/lib/quillmaren/quillmaren-hook",
        "/lib/quillmaren/quillmaren-app", "/share/applications/quillmaren.desktop",
        "/share/mime/packages/quillmaren.xml", "/share/icons/hicolor/scalable/apps/quillmaren.svg"})
    EXPECT_TRUE(QFile::exists(p + QString::fromLatin1(file))) << file;

  EXPECT_EQ(QFile::symLinkTarget(p + "/bin/quillmaren"), p + "/lib/quillmaren/quillmaren");

  QFile desktop(p + "/share/applications/quillmaren.desktop");
  ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
  const QByteArray entry = desktop.readAll();
  const QByteArray exec = "Exec=" + QFile::encodeName(p) + "/bin/quillmaren %F";
  EXPECT_TRUE(entry.contains(exec)) << entry.constData();
  EXPECT_TRUE(entry.contains("MimeType=application/x-quillmaren-sounds;"));

  // The installed command hands every mode but the hook to the program beside it.
  QProcess run;
  run.start(p + "/bin/quillmaren", {"--version"});
  ASSERT_TRUE(run.waitForFinished(60000));
  EXPECT_TRUE(run.readAllStandardOutput().startsWith("Quillmaren ")) << "the desktop program did not answer";

  // The root-only fan helper is never part of a plain install: systemd would not read its units here.
  for (const char* file : {"/libexec/quillmaren-fanhelper", "/lib/systemd/system/quillmaren-fanhelper.socket",
                           "/lib/sysusers.d/quillmaren.conf"})
    EXPECT_FALSE(QFile::exists(p + QString::fromLatin1(file))) << file;
}

// The fan helper's own install takes every path from the prefix given to that command, whatever
// the build was configured with; staged under DESTDIR it neither adds a group nor starts a unit.
TEST(Install, FanHelperComponentFollowsTheInstallCommandsPrefix) {
  QTemporaryDir stage;
  QProcess install;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DESTDIR"), stage.path());
  install.setProcessEnvironment(env);
  install.start("cmake", {"--install", qEnvironmentVariable("QM_BINARY_DIR"), "--component", "fanhelper",
                          "--prefix", "/opt/qm-test"});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  const QString root = stage.path() + "/opt/qm-test";
  for (const char* file :
       {"/libexec/quillmaren-fanhelper", "/lib/systemd/system/quillmaren-fanhelper.socket",
        "/lib/systemd/system/quillmaren-fanhelper.service", "/lib/sysusers.d/quillmaren.conf"})
    EXPECT_TRUE(QFile::exists(root + QString::fromLatin1(file))) << file;
  QFile service(root + "/lib/systemd/system/quillmaren-fanhelper.service");
  ASSERT_TRUE(service.open(QIODevice::ReadOnly));
  EXPECT_TRUE(service.readAll().contains("ExecStart=/opt/qm-test/libexec/quillmaren-fanhelper\n"));
  EXPECT_FALSE(QFile::exists(QStringLiteral("/opt/qm-test"))) << "wrote outside the staging folder";
}
