#include "platform/AppLog.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <QLocale>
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
}  // namespace

void appLog(const QString& file, const QString& message) {
  const QString folder = Paths::logFolder();
  Paths::ensureDir(folder, 0700);
  const QByteArray line = (timeOfDay() + " " + message + "\n").toUtf8();
  appendToFile(folder + "/" + file, line);
}
