#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>

namespace {
// Runs a tool on the desktop program; its standard output.
QString run(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

// The libraries only some paths need are opened on first use: neither the desktop program nor
// anything it loads at start names them, so they cost nothing until used. Qt Multimedia (with the
// sound server's library and its codecs) lives in the media module beside the program.
TEST(LinkedLibraries, TheDesktopProgramLoadsNoLazyLibraryAtStart) {
  const QString app = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren-app";
  const QString dynamic = run("readelf", {"--dynamic", "--wide", app});
  QStringList needed;
  for (const auto& m :
       QRegularExpression(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])").globalMatch(dynamic))
    needed << m.captured(1);
  ASSERT_TRUE(needed.contains("libQt6Core.so.6")) << dynamic.toStdString();
  // Everything loaded before main, with the libraries those pull in.
  const QString loaded = run("ldd", {app});
  ASSERT_TRUE(loaded.contains("libQt6Core.so.6")) << loaded.toStdString();

  for (const char* lazy : {"libsecret-1.so", "libgio-2.0.so", "libsqlite3.so", "libical.so", "libqrencode.so",
                           "libcrypto.so", "libQt6Multimedia.so", "libpulse.so", "libsndfile.so"}) {
    SCOPED_TRACE(lazy);
    EXPECT_FALSE(needed.join(' ').contains(lazy)) << needed.join(' ').toStdString();
    EXPECT_FALSE(loaded.contains(lazy)) << loaded.toStdString();
  }
  const QString media = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren-media.so";
  EXPECT_TRUE(run("readelf", {"--dynamic", "--wide", media}).contains("[libQt6Multimedia.so.6]"));
}
