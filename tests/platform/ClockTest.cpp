#include "platform/Clock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

namespace {
// Restores the process's TZ, and glibc's reading of it, when the test ends.
class KeptTZ {
 public:
  KeptTZ() : had_(qEnvironmentVariableIsSet("TZ")), value_(qgetenv("TZ")) {}
  ~KeptTZ() {
    if (had_)
      qputenv("TZ", value_);
    else
      qunsetenv("TZ");
    ::tzset();
  }

 private:
  bool had_;
  QByteArray value_;
};

// Puts a copy of a zone file at `path` as a new file, the way a zone change replaces the system's.
bool placeZone(const QString& zone, const QString& path) {
  const QString temp = path + QStringLiteral(".new");
  QFile::remove(temp);
  return QFile::copy(QStringLiteral("/usr/share/zoneinfo/") + zone, temp) &&
         ::rename(qPrintable(temp), qPrintable(path)) == 0;
}
}  // namespace

// A zone the user set stays. The system zone is read once; its file replaced is read again at the
// next look, a minute on, and not before.
TEST(SystemZone, IsReadOnceAndFollowedWhenItsFileIsReplaced) {
  const KeptTZ kept;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("localtime"));
  if (!placeZone(QStringLiteral("Asia/Tokyo"), path))
    GTEST_SKIP() << "no zone files under /usr/share/zoneinfo";
  FakeClock clock;

  qputenv("TZ", "UTC0");
  Clock::readSystemZoneOnce(QFile::encodeName(path));
  EXPECT_EQ(qgetenv("TZ"), QByteArray("UTC0"));

  qunsetenv("TZ");
  Clock::readSystemZoneOnce(QFile::encodeName(path));
  const QDateTime instant = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  const auto offset = [&] { return instant.toLocalTime().offsetFromUtc(); };
  EXPECT_EQ(offset(), 9 * 3600);

  ASSERT_TRUE(placeZone(QStringLiteral("America/Sao_Paulo"), path));
  clock.advance(30);
  { const Clock::Pin pin; }
  EXPECT_EQ(offset(), 9 * 3600);
  clock.advance(31);
  { const Clock::Pin pin; }
  EXPECT_EQ(offset(), -3 * 3600);
  EXPECT_EQ(qgetenv("TZ"), ':' + QFile::encodeName(path));
}
