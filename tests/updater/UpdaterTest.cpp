// The updater in this process against releases served from 127.0.0.1: checks, offers and their
// announcement, the footer's states, and every refused release leaving the disk as it was.
#include "UpdateTestSupport.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "support/FakeHttpServer.h"
#include "support/TempHome.h"
#include "updater/UpdateInstall.h"
#include "updater/Updater.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QStandardPaths>

using namespace UpdateTest;
using K = UpdateError::Kind;

namespace {
bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class UpdaterTest : public ::testing::Test {
 protected:
  TempHome home;
  QTemporaryDir prefix;
  QTemporaryDir temp;  // TMPDIR: downloads and swap folders must not be left here
  FakeHttpServer server;
  Key key;
  QString folder;
  QByteArray oldTmp = qgetenv("TMPDIR");

  void SetUp() override {
    if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl is not installed";
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    folder = prefix.path() + "/lib/quillmaren";
    fakeInstallation(folder, 3);
    Prefs::standard().set("updateFeed", QString(server.base().toString() + "version.json"));
  }
  void TearDown() override { qputenv("TMPDIR", oldTmp); }

  std::unique_ptr<Updater> updater(QByteArray publicKey = {}) {
    return std::make_unique<Updater>(
        Updater::Config{folder, publicKey.isEmpty() ? key.publicRaw : publicKey, qint64(3)});
  }
  QString url(const char* name) const { return server.base().toString() + name; }

  Updater::CheckResult check(Updater& u) {
    std::optional<Updater::CheckResult> result;
    u.checkForUpdate([&](const Updater::CheckResult& r) { result = r; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result.value_or(Updater::CheckResult{UpdateError{}});
  }
  std::optional<UpdateError> install(Updater& u, const UpdateManifest& m, QStringList* lines = nullptr) {
    bool done = false;
    std::optional<UpdateError> error;
    u.install(
        m,
        [&](const QString& l) {
          if (lines) *lines << l;
        },
        [&](std::optional<UpdateError> e) {
          error = e;
          done = true;
        });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return error;
  }
};
}  // namespace

TEST_F(UpdaterTest, ChecksOfferNewerBuildsAnnounceEachOnceAndDriveTheFooter) {
  auto u = updater();
  QList<bool> pending;
  QStringList announced;
  u->pendingChanged = [&](bool p) { pending << p; };
  u->announce = [&](const UpdateManifest& m) { announced << m.version; };

  server.answer("version.json", manifest("2.0", 5, url("q.tar.gz"), QString(64, u'b')));
  u->check(true);
  EXPECT_EQ(u->footerState(), Updater::FooterState::checking);
  u->check(true);  // turned away while the first runs
  ASSERT_TRUE(waitUntil([&] { return !u->checking(); }));
  ASSERT_TRUE(u->offered());
  EXPECT_EQ(u->offered()->build, 5);
  EXPECT_EQ(u->footerState(), Updater::FooterState::available);
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].headers.value("cache-control"), "no-cache");
  EXPECT_TRUE(u->lastCheck());

  // The same build again, even from another updater (another launch), is not announced again.
  check(*u);
  auto second = updater();
  second->announce = [&](const UpdateManifest& m) { announced << m.version; };
  check(*second);
  EXPECT_EQ(announced, QStringList{"2.0"});
  EXPECT_EQ(Prefs::standard().number("updateAnnouncedBuild"), 5.0);

  // A failed manual check keeps the offer and says the check failed: the footer says failed.
  server.answer("version.json", FakeHttpServer::Answer{500, "no"});
  u->check(true);
  ASSERT_TRUE(waitUntil([&] { return !u->checking(); }));
  EXPECT_TRUE(u->offered());
  EXPECT_EQ(u->error(), L("Không kiểm tra được bản cập nhật."));
  EXPECT_EQ(u->footerState(), Updater::FooterState::failed);

  // The running build itself, or a newer system required, clears the offer.
  for (const QByteArray& m : {manifest("1.9", 3, url("q.tar.gz"), QString(64, u'b')),
                              manifest("2.0", 5, url("q.tar.gz"), QString(64, u'b'), "999.0")}) {
    server.answer("version.json", m);
    pending.clear();
    u->check(true);
    ASSERT_TRUE(waitUntil([&] { return !u->checking(); }));
    EXPECT_FALSE(u->offered());
    EXPECT_EQ(pending, QList<bool>{false});
    EXPECT_EQ(u->footerState(), Updater::FooterState::upToDate);
  }

  // An automatic check that fails says nothing; a manual one without an offer leaves the footer idle.
  server.answer("version.json", FakeHttpServer::Answer{404, "gone"});
  u->check(false);
  ASSERT_TRUE(waitUntil([&] { return !u->checking(); }));
  EXPECT_FALSE(u->error());
  u->check(true);
  ASSERT_TRUE(waitUntil([&] { return !u->checking(); }));
  EXPECT_TRUE(u->error());
  EXPECT_EQ(u->footerState(), Updater::FooterState::idle);
}

TEST_F(UpdaterTest, FeedOffLoopbackFallsBackAndManifestsPointingOffLoopbackAreRefused) {
  auto u = updater();
  Prefs::standard().set("updateFeed", "http://example.com/version.json");
  EXPECT_EQ(u->feed(), Updater::defaultFeed());
  Prefs::standard().set("updateFeed", "not an address at all");
  EXPECT_EQ(u->feed(), Updater::defaultFeed());
  Prefs::standard().set("updateFeed", QString(url("version.json")));
  EXPECT_EQ(u->feed(), QUrl(url("version.json")));

  server.answer("version.json", manifest("2.0", 5, "http://example.com/q.tar.gz", QString(64, u'b')));
  const auto r = check(*u);
  ASSERT_TRUE(std::holds_alternative<UpdateError>(r));
  EXPECT_EQ(std::get<UpdateError>(r).kind, K::invalidManifest);
  EXPECT_FALSE(u->offered());
  EXPECT_FALSE(u->lastCheck());
}

TEST_F(UpdaterTest, RefusedReleasesLeaveTheDiskAsItWas) {
  // The good release, and variations of it that must each be refused.
  QTemporaryDir work;
  fakeInstallation(work.path() + "/good/quillmaren", 5);
  const QByteArray good = archive(work.path() + "/good", "quillmaren");
  fakeInstallation(work.path() + "/same/quillmaren", 3);
  const QByteArray sameBuild = archive(work.path() + "/same", "quillmaren");
  fakeInstallation(work.path() + "/other/elsewhere", 5);
  const QByteArray otherTop = archive(work.path() + "/other", "elsewhere");
  fakeInstallation(work.path() + "/nohook/quillmaren", 5);
  QFile::remove(work.path() + "/nohook/quillmaren/quillmaren-hook");
  const QByteArray noHook = archive(work.path() + "/nohook", "quillmaren");
  writeFile(work.path() + "/good.bin", good);
  const QByteArray goodSignature = key.sign(work.path() + "/good.bin");
  Key stranger;
  const QByteArray strangerSignature = stranger.sign(work.path() + "/good.bin");
  QByteArray tampered = good;
  tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x5a);
  auto signedBy = [&](const QByteArray& bytes) {
    writeFile(work.path() + "/x.bin", bytes);
    return key.sign(work.path() + "/x.bin");
  };

  const struct {
    const char* name;
    QByteArray archive;
    QString sha;
    QByteArray signature;
    K expected;
  } cases[] = {
      {"wrong digest", good, sha256("something else"), goodSignature, K::hash},
      {"tampered archive", tampered, sha256(tampered), goodSignature, K::signature},
      {"wrong signature", good, sha256(good), strangerSignature, K::signature},
      {"unsigned", good, sha256(good), QByteArray("bm90IGEgc2lnbmF0dXJl"), K::signature},
      {"not newer", sameBuild, sha256(sameBuild), signedBy(sameBuild), K::oldBuild},
      {"other top folder", otherTop, sha256(otherTop), signedBy(otherTop), K::image},
      {"no hook program", noHook, sha256(noHook), signedBy(noHook), K::image},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer("q.tar.gz", FakeHttpServer::Answer{200, c.archive});
    server.answer("q.tar.gz.sig", FakeHttpServer::Answer{200, c.signature});
    const QStringList before = tree(prefix.path());
    const QStringList tempBefore = tree(temp.path());  // this test's own fixtures live there too
    auto u = updater();
    UpdateManifest m;
    m.version = "2.0";
    m.build = 5;
    m.url = QUrl(url("q.tar.gz"));
    m.sha256 = c.sha;
    QStringList lines;
    const auto error = install(*u, m, &lines);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.expected) << error->text().toStdString();
    EXPECT_EQ(lines.value(0), "downloaded");
    // Nothing unpacked, staged or moved; no lock left held; no download left behind.
    QStringList expected = before;  // the lock file stays, empty
    if (!expected.contains("/lib/quillmaren.lock 0")) expected << "/lib/quillmaren.lock 0";
    expected.sort();
    EXPECT_EQ(tree(prefix.path()), expected);
    EXPECT_EQ(tree(temp.path()), tempBefore);
    EXPECT_EQ(InstallLock(InstallPaths::of(folder)).outcome(), InstallLock::Outcome::taken);
  }
}

// A body that never ends (here one chunk claiming 1 GiB) is written as it comes into a file beside the
// installation, never into the temp folder (often memory), and refused once past the cap, long before
// the body's end. What leaves the server beyond the cap is what the socket buffers and Qt's network
// thread took in meanwhile: tens of MB on loopback while a loaded machine is slow to write.
TEST_F(UpdaterTest, AnEndlessDownloadIsStreamedToTheInstallationsDiskAndCutAtTheCap) {
  constexpr qint64 cap = 4 << 20;
  server.answer("big.tar.gz", FakeHttpServer::Answer{.stream = qint64(1) << 30});
  QStringList tempDuring, prefixDuring;
  server.onStreamed = [&](qint64 sent) {
    if (sent < (2 << 20) || !tempDuring.isEmpty() || !prefixDuring.isEmpty()) return;
    tempDuring = tree(temp.path());
    prefixDuring = tree(prefix.path());
    if (tempDuring.isEmpty()) tempDuring << "(empty)";
  };
  const QStringList tempBefore = tree(temp.path());
  const QStringList before = tree(prefix.path());
  Updater u(Updater::Config{folder, key.publicRaw, qint64(3), cap});
  UpdateManifest m;
  m.version = "2.0";
  m.build = 5;
  m.url = QUrl(url("big.tar.gz"));
  m.sha256 = sha256("x");
  const auto error = install(u, m);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, K::other);
  EXPECT_TRUE(error->text().contains("too large")) << error->text().toStdString();
  EXPECT_LT(server.streamed(), cap + (256 << 20));
  EXPECT_EQ(tempDuring, tempBefore.isEmpty() ? QStringList{"(empty)"} : tempBefore);
  bool partBesideInstall = false;
  for (const QString& line : prefixDuring) partBesideInstall |= line.contains("/lib/.quillmaren-download-");
  EXPECT_TRUE(partBesideInstall) << prefixDuring.join("\n").toStdString();
  QStringList expected = before;
  if (!expected.contains("/lib/quillmaren.lock 0")) expected << "/lib/quillmaren.lock 0";
  expected.sort();
  EXPECT_EQ(tree(prefix.path()), expected);  // nothing left behind
}

TEST_F(UpdaterTest, OneInstallAtATimeAndUnwritableInstallationsNameTheirFolder) {
  auto u = updater();
  UpdateManifest m;
  m.version = "2.0";
  m.build = 5;
  m.url = QUrl(url("q.tar.gz"));
  m.sha256 = QString(64, u'a');
  {
    InstallLock other(InstallPaths::of(folder));  // another process installs
    ASSERT_EQ(other.outcome(), InstallLock::Outcome::taken);
    EXPECT_EQ(install(*u, m)->kind, K::pending);
  }
  server.answer("q.tar.gz", FakeHttpServer::Answer{200, {}, true});  // hangs: the first stays busy
  bool firstDone = false;
  u->install(m, {}, [&](std::optional<UpdateError>) { firstDone = true; });
  EXPECT_TRUE(u->installing());
  EXPECT_EQ(install(*u, m)->kind, K::pending);
  EXPECT_FALSE(firstDone);

  // A lock that cannot be made (a folder in its place) stands for a folder the user cannot write.
  QTemporaryDir other;
  const QString elsewhere = other.path() + "/quillmaren";
  fakeInstallation(elsewhere, 3);
  QDir().mkpath(other.path() + "/quillmaren.lock");
  Updater blocked(Updater::Config{elsewhere, key.publicRaw, qint64(3)});
  const auto error = install(blocked, m);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, K::unwritable);
  EXPECT_TRUE(error->text().contains(elsewhere));
}

// The application's checks run in a process of their own (its network and TLS libraries leave with
// it): the same offers and refusals come back, and a child that cannot start, hangs or says too
// much is a failed check, never a wait without end.
TEST_F(UpdaterTest, ChecksFetchedApartGiveTheSameAnswers) {
  struct Case {
    const char* what;
    FakeHttpServer::Answer answer;
    QString program = QStringLiteral(QM_TEST_APP);
    std::optional<qint64> offered;
    std::optional<K> error;
  };
  const QByteArray good = manifest("2.0", 5, url("q.tar.gz"), QString(64, u'b'));
  const QList<Case> cases = {
      {"a newer build", {200, good}, QStringLiteral(QM_TEST_APP), 5},
      {"the running build", {200, manifest("1.0", 3, url("q.tar.gz"), QString(64, u'b'))}},
      {"a server error", {500, "no"}, QStringLiteral(QM_TEST_APP), {}, K::download},
      {"an answer past the cap",
       {200, QByteArray((1 << 20) + 1, 'x')},
       QStringLiteral(QM_TEST_APP),
       {},
       K::other},
      {"a manifest without a digest",
       {200, manifest("2.0", 5, url("q.tar.gz"), QStringLiteral("zz"))},
       QStringLiteral(QM_TEST_APP),
       {},
       K::invalidManifest},
      {"a server that never answers", {200, {}, true}, QStringLiteral(QM_TEST_APP), {}, K::other},
      {"no fetching program", {200, good}, QStringLiteral("/nonexistent/quillmaren-app"), {}, K::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.answer("version.json", c.answer);
    Updater u(Updater::Config{folder, key.publicRaw, qint64(3), 0, c.program});
    const Updater::CheckResult r = check(u);
    if (c.error) {
      ASSERT_TRUE(std::holds_alternative<UpdateError>(r));
      EXPECT_EQ(std::get<UpdateError>(r).kind, *c.error);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::optional<UpdateManifest>>(r))
        << std::get<UpdateError>(r).text().toStdString();
    const auto& offered = std::get<std::optional<UpdateManifest>>(r);
    EXPECT_EQ(offered ? std::optional<qint64>(offered->build) : std::nullopt, c.offered);
  }
}
