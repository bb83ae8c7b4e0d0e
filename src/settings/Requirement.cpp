/*
 * Works out the machine's system version and whether it has a fan, and words a feature's needs as
 * a label. current() reads the os-release text, turns its VERSION_ID into three components and
 * puts the fan question to the installed probe or, without one, to the hwmon scan. The probe is
 * the only shared state that changes, and it is touched only under its mutex.
 */
#include "settings/Requirement.h"

#include "platform/Files.h"

#include <limits>

#include "l10n/L10n.h"

#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

std::optional<OSVersion> OSVersion::parse(const QString& text) {
  const QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
  if (pieces.isEmpty() || pieces.size() > 3) return std::nullopt;
  OSVersion v;
  for (const QString& p : pieces) {
    // Decimal digits with an optional sign, as an integer parse accepts them.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    // toInt alone would ignore surrounding blanks, so a piece such as " 15" has to be refused
    // here.
    if (!re.match(p).hasMatch()) return std::nullopt;
    bool ok = false;
    const int n = p.toInt(&ok);
    // Digits can still exceed an int: "99999999999" passes the pattern and fails here.
    if (!ok) return std::nullopt;
    v.components.append(n);
  }
  return v;
}

QString OSVersion::text() const {
  QStringList parts;
  for (int c : components) parts.append(QString::number(c));
  return parts.join(u'.');
}

bool operator<(const OSVersion& a, const OSVersion& b) {
  for (int i = 0; i < 3; ++i) {
    const int x = i < a.components.size() ? a.components.at(i) : 0;
    const int y = i < b.components.size() ? b.components.at(i) : 0;
    // The first difference decides: 14.9 against 15 stops at 14 < 15 and never looks at the 9.
    if (x != y) return x < y;
  }
  return false;
}

QString Requirement::label() const {
  QStringList parts;
  if (os) parts.append(L(QStringLiteral("macOS {0}+"), os->text()));
  if (appleSilicon) parts.append(L(QStringLiteral("Apple silicon")));
  return parts.join(QStringLiteral(" · "));
}

namespace {
// Built on first use, so a probe can be installed during static initialisation without depending
// on the order of source files.
QMutex& probeLock() {
  static QMutex m;
  return m;
}
std::function<bool()>& probeSlot() {
  static std::function<bool()> p;
  return p;
}
}  // namespace

void Requirement::setFanBackendProbe(std::function<bool()> probe) {
  QMutexLocker lock(&probeLock());
  probeSlot() = std::move(probe);
}

bool Requirement::hwmonHasFan(const QString& root) {
  const QDir dir(root);
  const QStringList devices = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
  for (const QString& d : devices) {
    const QStringList fans =
        QDir(dir.filePath(d)).entryList({QStringLiteral("fan*_input")}, QDir::Files | QDir::System);
    if (!fans.isEmpty()) return true;
  }
  return false;
}

OSVersion Requirement::versionFromRelease(const QString& release) {
  OSVersion v(0, 0, 0);
  static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const auto m = re.match(release);
  if (!m.hasMatch()) return v;
  // A group that did not take part gives an empty text, which converts to 0: "24.04" becomes 24,
  // 4, 0.
  for (int i = 0; i < 3; ++i) v.components[i] = m.captured(i + 1).toInt();
  return v;
}

OSVersion Requirement::versionFromOsRelease(const QByteArray& text) {
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (!line.startsWith("VERSION_ID=")) continue;
    QByteArray value = line.mid(11).trimmed();
    // Quotes go only as a matching pair; the size test keeps a lone quote from pairing with
    // itself.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    return versionFromRelease(QString::fromUtf8(value));
  }
  return OSVersion(std::numeric_limits<int>::max(), 0, 0);
}

Requirement::Current Requirement::current() {
  std::optional<QByteArray> osRelease = readRegularFile(QStringLiteral("/etc/os-release"), 64 * 1024);
  // Tried only when the first file gives nothing, not when that file lacks a VERSION_ID.
  if (!osRelease) osRelease = readRegularFile(QStringLiteral("/usr/lib/os-release"), 64 * 1024);
  std::function<bool()> probe;
  {
    QMutexLocker lock(&probeLock());
    // Copied under the lock but called after it is released: the mutex is not recursive, so a
    // probe that installs another one would otherwise deadlock.
    probe = probeSlot();
  }
  // Unreadable files count as empty text, which has no VERSION_ID and so gives the highest major
  // version.
  return {versionFromOsRelease(osRelease.value_or(QByteArray())), probe ? probe() : hwmonHasFan()};
}

std::optional<QString> Requirement::selfTestFailure() {
  const auto v15 = OSVersion::parse("15");
  const auto v14 = OSVersion::parse("14");
  if (!v15 || !v14 || !(*v14 < *v15)) return QStringLiteral("14 < 15");
  if (*v15 < *v15) return QStringLiteral("15 is not less than 15");
  const auto v16 = OSVersion::parse("16");
  if (!v16 || *v16 < *v15) return QStringLiteral("16 is not less than 15");
  if (!OSVersion::parse("14") || !OSVersion::parse("14")) return QStringLiteral("14 parses twice");
  // The expected texts go through the same lookup as label(), so the check does not depend on the
  // language in use.
  const QString version = L(QStringLiteral("macOS {0}+"), QStringLiteral("15"));
  if (Requirement{v15, false}.label() != version) return QStringLiteral("version label");
  const QString fans = L(QStringLiteral("Apple silicon"));
  if (Requirement{std::nullopt, true}.label() != fans) return QStringLiteral("hardware label");
  if (Requirement{v15, true}.label() != version + QStringLiteral(" · ") + fans)
    return QStringLiteral("joined label");
  return std::nullopt;
}

void Requirement::selfTest() {
  if (auto failure = selfTestFailure()) {
    std::fprintf(stderr, "Requirement self-check failed: %s\n", qPrintable(*failure));
    std::exit(1);
  }
}
