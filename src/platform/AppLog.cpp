#include "platform/AppLog.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <sys/stat.h>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTime>

namespace {
// The locale's standard time of day with seconds, without a date or a time zone.
QString timeOfDay() {
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QRegularExpression("\\s*t+\\s*"));
  if (format.isEmpty()) format = "HH:mm:ss";
  return QLocale::system().toString(QTime::currentTime(), format).trimmed();
}

struct Burst {
  double start = 0;
  int written = 0;
  int skipped = 0;
};

// Sources are forgotten in bulk once there are this many, so a flood of new peers stays bounded too.
constexpr int kMaxSources = 4096;

QMutex& logMutex() {
  static QMutex m;
  return m;
}

QHash<QString, Burst>& bursts() {
  static QHash<QString, Burst> b;
  return b;
}

// A file at its cap becomes the one old copy.
void rotateIfFull(const QString& path) {
  struct stat st {};
  const QByteArray p = QFile::encodeName(path);
  if (::lstat(p.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kAppLogMaxBytes) return;
  ::rename(p.constData(), QFile::encodeName(path + QStringLiteral(".1")).constData());
}
}  // namespace

void appLog(const QString& file, const QString& message, const QString& peer) {
  QMutexLocker lock(&logMutex());
  const QString folder = Paths::logFolder();
  const QString path = folder + u'/' + file;
  const QString key = path + u'\n' + (peer.isEmpty() ? message : peer);
  const double now = Clock::instance().uptime();
  QHash<QString, Burst>& all = bursts();
  if (all.size() >= kMaxSources && !all.contains(key)) all.clear();
  Burst& burst = all[key];
  QString lead;
  if (burst.written == 0 || now - burst.start >= kAppLogWindowSeconds) {
    if (burst.skipped > 0)
      lead = QStringLiteral("%1 more like the next line were left out").arg(burst.skipped);
    burst = Burst{now, 0, 0};
  }
  if (burst.written >= kAppLogBurst) {
    ++burst.skipped;
    return;
  }
  ++burst.written;

  if (!Paths::ensureDir(folder, 0700)) return;  // not the user's own folder: nothing goes there
  rotateIfFull(path);
  QString text;
  const QString time = timeOfDay();
  if (!lead.isEmpty()) text += time + u' ' + lead + u'\n';
  text += time + u' ' + message + u'\n';
  appendToFile(path, text.toUtf8());
}
