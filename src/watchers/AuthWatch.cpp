#include "watchers/AuthWatch.h"

#include <grp.h>
#include <unistd.h>

#include "platform/AppLog.h"
#include "platform/ChildStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {
// PAM services of the screen lockers: GNOME's shield goes through gdm, Plasma through kde, the rest
// carry their own names.
const QSet<QString>& lockerServices() {
  static const QSet<QString> s{"gdm-password",
                               "gdm-fingerprint",
                               "gdm-smartcard",
                               "kde",
                               "kde-fingerprint",
                               "kde-smartcard",
                               "kscreensaver",
                               "kscreenlocker",
                               "lightdm",
                               "light-locker",
                               "xscreensaver",
                               "i3lock",
                               "i3lock-color",
                               "swaylock",
                               "gtklock",
                               "waylock",
                               "hyprlock",
                               "xsecurelock",
                               "cinnamon-screensaver",
                               "mate-screensaver",
                               "xfce4-screensaver"};
  return s;
}

// Programs that log for the lockers under their own identifier.
const QSet<QString>& lockerIdentifiers() {
  static const QSet<QString> s{"gdm-password",      "gdm-fingerprint", "gdm-smartcard", "kscreenlocker_greet",
                               "kcheckpass",        "lightdm",         "light-locker",  "xscreensaver",
                               "xscreensaver-auth", "i3lock",          "swaylock",      "gtklock",
                               "hyprlock"};
  return s;
}

const QRegularExpression& pamService() {
  static const QRegularExpression re(QStringLiteral(R"(\bpam_([A-Za-z0-9_]+)\(([^:()]+):)"));
  return re;
}

// journalctl writes messages that are not valid UTF-8 as arrays of byte values.
QString textField(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isArray()) {
    QByteArray bytes;
    for (const QJsonValue& b : v.toArray()) bytes.append(char(b.toInt()));
    return QString::fromUtf8(bytes);
  }
  return {};
}

bool isFingerprintService(const QString& service) {
  return service.contains(QLatin1String("fingerprint")) || service.contains(QLatin1String("fprint"));
}
}  // namespace

bool AuthWatch::journalReadable(uid_t uid, const QList<gid_t>& groups) {
  if (uid == 0) return true;
  for (const char* name : {"systemd-journal", "adm", "wheel"}) {
    if (const struct group* g = ::getgrnam(name); g && groups.contains(g->gr_gid)) return true;
  }
  return false;
}

namespace {
QList<gid_t> ownGroups() {
  QList<gid_t> groups(qsizetype(::getgroups(0, nullptr)) + 1);
  const int n = ::getgroups(int(groups.size() - 1), groups.data());
  groups.resize(n < 0 ? 0 : n);
  groups.append(::getgid());
  return groups;
}
}  // namespace

AuthWatch::AuthWatch(StreamFactory factory, QObject* parent) : QObject(parent), factory_(std::move(factory)) {
  if (!factory_) {
    // Without the right to read the system journal, journalctl shows only this user's messages and
    // the screen locker's never come: said once, then quiet.
    if (!journalReadable(::getuid(), ownGroups()))
      appLog(QStringLiteral("lock.log"),
             QStringLiteral("failed unlock attempts cannot be read: the system journal is readable only by "
                            "members of the systemd-journal or adm group"));
    factory_ = [] {
      return std::make_unique<ChildStream>(QStringLiteral("journalctl"), journalFollowArguments());
    };
  }
}

AuthWatch::~AuthWatch() = default;

void AuthWatch::start() {
  if (stream_) return;
  failedCount_ = 0;
  stream_ = factory_();
  if (!stream_) return;
  connect(stream_.get(), &ChildStream::output, this, &AuthWatch::feed);
  connect(stream_.get(), &ChildStream::failed, this, [this](const QString& reason) {
    appLog(QStringLiteral("lock.log"), QStringLiteral("auth watch failed: ") + reason);
    // A child that never ran leaves the watch stopped, so the next lock tries again.
    if (stream_) {
      stream_->deleteLater();
      (void)stream_.release();
    }
  });
  stream_->start();
}

void AuthWatch::stop() {
  if (stream_) {
    stream_->stop();
    stream_.reset();
  }
  buffer_.clear();
}

void AuthWatch::feed(const QByteArray& bytes) {
  // Lines are split as bytes and decoded whole, so a character split between pieces survives.
  buffer_.append(bytes);
  qsizetype nl;
  while ((nl = buffer_.indexOf('\n')) >= 0) {
    const QByteArray line = buffer_.left(nl);
    buffer_.remove(0, nl + 1);
    const std::optional<QString> message = lockerMessage(line);
    if (!message) continue;
    appLog(QStringLiteral("lock.log"), QStringLiteral("auth: ") + message->right(160));
    const std::optional<AuthEvent> event = classify(line, failedCount_);
    if (event && onEvent) onEvent(*event);
  }
}

std::optional<QString> AuthWatch::lockerMessage(const QByteArray& line) {
  const QByteArray trimmed = line.trimmed();
  if (!trimmed.startsWith('{')) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(trimmed);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QString message = textField(o.value(QLatin1String("MESSAGE")));
  if (message.isEmpty()) return std::nullopt;
  // gdm's session worker shows up as "gdm-password]" (its process title is "[pam/gdm-password]").
  QString ident = textField(o.value(QLatin1String("SYSLOG_IDENTIFIER")));
  ident.remove(QLatin1Char(']'));
  const QString comm = textField(o.value(QLatin1String("_COMM")));
  const QRegularExpressionMatch m = pamService().match(message);
  if (m.hasMatch()) {
    // A PAM line counts only for a locker's service: sudo, su and logins are someone else's.
    if (lockerServices().contains(m.captured(2))) return message;
    return std::nullopt;
  }
  if (lockerIdentifiers().contains(ident) || lockerIdentifiers().contains(comm)) return message;
  return std::nullopt;
}

std::optional<AuthEvent> AuthWatch::classify(const QByteArray& line, int& failedSoFar) {
  const std::optional<QString> found = lockerMessage(line);
  if (!found) return std::nullopt;
  const QString& msg = *found;
  const QRegularExpressionMatch pam = pamService().match(msg);
  const QString module = pam.hasMatch() ? pam.captured(1) : QString();
  const QString service = pam.hasMatch() ? pam.captured(2) : QString();

  // 1. A PAM module reports a rejected secret.
  if (pam.hasMatch() && msg.contains(QLatin1String("authentication failure"))) {
    ++failedSoFar;
    return AuthEvent::failed(isFingerprintService(service));
  }
  // 2. The fingerprint module reports a finger that did not match.
  if (module == QLatin1String("fprintd")) {
    const QString lower = msg.toLower();
    if (lower.contains(QLatin1String("no-match")) || lower.contains(QLatin1String("failed"))) {
      ++failedSoFar;
      return AuthEvent::failed(true);
    }
    if (lower.contains(QLatin1String("verify-match"))) return AuthEvent::success();
    return std::nullopt;
  }
  // 3. A locker's own running count of failures; it repeats one the PAM line already counted.
  static const QRegularExpression counter(QStringLiteral(R"(FAILED LOGINS? (\d+) ON DISPLAY)"));
  if (const QRegularExpressionMatch c = counter.match(msg); c.hasMatch()) {
    bool ok = false;
    const int n = c.captured(1).toInt(&ok);
    if (ok && n > failedSoFar) {
      failedSoFar = n;
      return AuthEvent::failed(false);
    }
    return std::nullopt;
  }
  // 4. The keyring opens with the password that unlocked the screen.
  if (msg.contains(QLatin1String("unlocked login keyring"))) return AuthEvent::success();
  return std::nullopt;
}
