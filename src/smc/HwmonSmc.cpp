/*
 * Answers four-character fan keys from the files of a hwmon tree, so that code written for
 * controller keys can read and drive Linux fans. The constructor and each read of FNum run scan,
 * which rebuilds the fan list; fanFor then turns the digit in a key into an index in that list,
 * and range supplies the limits used to convert between rpm and pwm duty. The enable value first
 * seen for a fan outlives rescans, because the return to automatic depends on it. Temperatures
 * come straight from the tree, without the fan list. A file that cannot be read as a number yields
 * nothing.
 */
#include "smc/HwmonSmc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Natural order: hwmon2 before hwmon10.
int numberIn(const QString& name) {
  // The first run of digits counts, so hwmon10 gives 10. A name without digits gives -1, which
  // scan uses to skip an input.
  static const QRegularExpression digits(QStringLiteral("(\\d+)"));
  const auto m = digits.match(name);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList entries(const QString& dir, const QString& pattern) {
  QStringList names =
      QDir(dir).entryList({pattern}, QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
  // entryList sorts as text, which would put hwmon10 before hwmon2 and so change which fan gets
  // which index.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return numberIn(a) < numberIn(b); });
  return names;
}
}  // namespace

QString HwmonSmc::Fan::file(const char* stem, const char* suffix) const {
  return dir + QLatin1Char('/') + QLatin1String(stem) + QString::number(n) + QLatin1String(suffix);
}

HwmonSmc::HwmonSmc(QString root) : root_(std::move(root)) {
  scan();
}

std::optional<qint64> HwmonSmc::readNumber(const QString& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the fstat below then
  // turns down whatever is not a regular file.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  char buf[64];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  bool ok = false;
  // A file holding 1200 and a newline gives 1200 once trimmed; text that is not a whole number
  // leaves ok false.
  const qint64 v = QByteArray(buf, int(n)).trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool HwmonSmc::writeNumber(const QString& path, qint64 value) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_TRUNC);
  if (fd < 0) return false;
  struct stat st;
  const QByteArray text = QByteArray::number(value) + '\n';
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ::write(fd, text.constData(), size_t(text.size())) == text.size();
  // The descriptor is closed even after a failed write, and a failing close makes the whole write
  // count as failed.
  return ::close(fd) == 0 && ok;
}

void HwmonSmc::scan() {
  fans_.clear();
  for (const QString& dev : entries(root_, QStringLiteral("hwmon*"))) {
    const QString dir = root_ + QLatin1Char('/') + dev;
    QString device = QFileInfo(dir + QStringLiteral("/device")).canonicalFilePath();
    // Without a device link the folder's own real path has to tell this fan's device from the
    // others.
    if (device.isEmpty()) device = QFileInfo(dir).canonicalFilePath();
    for (const QString& input : entries(dir, QStringLiteral("fan*_input"))) {
      const int n = numberIn(input);
      if (n < 0) continue;
      Fan f{dir, n, device + QLatin1Char('#') + QString::number(n)};
      // Only the first reading is kept. scan also runs after a fan was set to manual, and storing
      // the 1 found then would lose the mode that writeKey has to restore.
      if (!startEnable_.contains(f.identity))
        if (const auto v = readNumber(f.file("pwm", "_enable"))) startEnable_.insert(f.identity, *v);
      fans_.append(f);
    }
  }
}

// The result points into fans_, so it holds only until the next scan. The single digit limits keys
// to fans 0 to 9, and suffix stays untouched when there is no such fan.
const HwmonSmc::Fan* HwmonSmc::fanFor(const QByteArray& key, QByteArray* suffix) const {
  if (key.size() != 4 || key[0] != 'F' || key[1] < '0' || key[1] > '9') return nullptr;
  const int i = key[1] - '0';
  if (i >= fans_.size()) return nullptr;
  *suffix = key.mid(2);
  return &fans_[i];
}

std::optional<HwmonSmc::Range> HwmonSmc::range(const Fan& f) const {
  const auto low = readNumber(f.file("fan", "_min"));
  if (const auto v = readNumber(f.file("fan", "_max")); v && *v > 0 && *v <= 100000) {
    const int max = int(*v);
    // With a maximum of 5000 and a minimum file that is absent or 0, the minimum becomes 5000 *
    // 0.3 = 1500.
    return Range{low && *low > 0 ? int(*low) : int(std::lround(max * kFloor)), max, false};
  }
  const auto pwm = readNumber(f.file("pwm", ""));
  if (!pwm || *pwm < 0 || *pwm > 255) return std::nullopt;
  // fanN_min is an alarm limit in rpm here, not on the duty scale: never below half duty.
  const int floor = int(std::lround(kNominalMax * kDutyFloor));
  return Range{floor, kNominalMax, true};
}

std::optional<SmcValue> HwmonSmc::readKey(const QByteArray& key) {
  const QString flt = QStringLiteral("flt ");
  if (key == "FNum") {
    // Asking for the count refreshes the list, so an index may stand for another fan afterwards;
    // fanIdentity tells them apart.
    scan();
    return SmcValue{QStringLiteral("ui8 "), QByteArray(1, char(std::min<qsizetype>(fans_.size(), 255)))};
  }
  QByteArray suffix;
  const Fan* f = fanFor(key, &suffix);
  if (!f) return std::nullopt;
  auto rpmValue = [&](std::optional<qint64> v) -> std::optional<SmcValue> {
    if (!v || *v < 0 || *v > 100000) return std::nullopt;
    return SmcValue{flt, SMC::floatBytes(float(*v))};
  };
  if (suffix == "Ac") return rpmValue(readNumber(f->file("fan", "_input")));
  const auto r = range(*f);
  if (suffix == "Mx") return r ? rpmValue(r->maximum) : std::nullopt;
  if (suffix == "Mn") return r ? rpmValue(r->minimum) : std::nullopt;
  if (suffix == "Tg") {
    if (!r) return std::nullopt;
    if (!r->nominal)
      if (const auto target = readNumber(f->file("fan", "_target"))) return rpmValue(target);
    // No target file, or a nominal range: the duty stands in for the target. Duty 128 with a
    // maximum of 5000 reads as 128 * 5000 / 255, rounded to 2510.
    const auto pwm = readNumber(f->file("pwm", ""));
    if (!pwm || *pwm < 0 || *pwm > 255) return std::nullopt;
    return rpmValue(std::llround(double(*pwm) * r->maximum / 255.0));
  }
  if (suffix == "Md") {
    const auto enable = readNumber(f->file("pwm", "_enable"));
    if (!enable) return std::nullopt;
    return SmcValue{QStringLiteral("ui8 "), QByteArray(1, char(*enable == 1 ? 1 : 0))};
  }
  return std::nullopt;
}

bool HwmonSmc::writeKey(const QByteArray& key, const QByteArray& bytes) {
  QByteArray suffix;
  const Fan* f = fanFor(key, &suffix);
  if (!f) return false;
  if (suffix == "Md" && bytes.size() == 1) {
    const QString enable = f->file("pwm", "_enable");
    if (bytes[0] == 1) return writeNumber(enable, 1);
    if (bytes[0] != 0) return false;
    // A fan whose enable file could not be read during a scan has no stored value and gets 2. A
    // stored 1 also becomes 2, since writing 1 back would leave the fan in manual mode.
    const qint64 start = startEnable_.value(f->identity, 2);
    return writeNumber(enable, start == 1 ? 2 : start);
  }
  if (suffix == "Tg") {
    const auto rpm = bytes.size() == 4 ? SMC::floatValue(bytes) : std::nullopt;
    if (!rpm || !std::isfinite(*rpm) || *rpm < 0) return false;
    const auto r = range(*f);
    const QString target = f->file("fan", "_target");
    if (r && !r->nominal && QFileInfo::exists(target)) return writeNumber(target, std::llround(*rpm));
    if (!r) return false;
    // A fan of unknown range is never driven below half duty, whatever asks.
    const qint64 lowest = r->nominal ? qint64(std::ceil(255 * kDutyFloor)) : 0;
    // With the nominal maximum of 4000, 3000 rpm gives duty 191, while 1000 rpm gives 64 and is
    // raised to 128.
    return writeNumber(f->file("pwm", ""),
                       std::clamp<qint64>(std::llround(*rpm * 255.0 / r->maximum), lowest, 255));
  }
  return false;
}

QString HwmonSmc::fanIdentity(int index) {
  return index >= 0 && index < fans_.size() ? fans_[index].identity : QString();
}

QList<double> HwmonSmc::temperatures() {
  QList<double> out;
  for (const QString& dev : entries(root_, QStringLiteral("hwmon*"))) {
    const QString dir = root_ + QLatin1Char('/') + dev;
    // The files hold thousandths of a degree, so 47500 becomes 47.5. A sensor that cannot be read
    // is left out, so positions in the list do not identify sensors.
    for (const QString& input : entries(dir, QStringLiteral("temp*_input")))
      if (const auto v = readNumber(dir + QLatin1Char('/') + input)) out.append(double(*v) / 1000.0);
  }
  return out;
}
