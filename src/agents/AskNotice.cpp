#include "agents/AskNotice.h"

#include "agents/AgentAsks.h"
#include "platform/AppLog.h"
#include "platform/Json.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

namespace {
QSet<QString> askNames() {
  QSet<QString> names;
  const QStringList entries = QDir(AgentAsks::dir()).entryList({QStringLiteral("*.json")}, QDir::Files);
  for (const QString& e : entries) {
    if (isUpperUuidText(e.chopped(5))) names.insert(e);
  }
  return names;
}
}  // namespace

AskNotice::AskNotice(QObject* parent) : QObject(parent) {}

AskNotice::~AskNotice() {
  unwatch();
}

bool AskNotice::start() {
  AgentAsks::ensureDir();
  if (!started_) {
    started_ = true;
    watchFolder();
    known_ = askNames();
  }
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  return bus.connect(QString(), QString::fromLatin1(AskNoticeBus::kPath),
                     QString::fromLatin1(AskNoticeBus::kInterface),
                     QString::fromLatin1(AskNoticeBus::kMember), this, SLOT(onBusNotice()));
}

void AskNotice::unwatch() {
  // Possibly called from the notifier's own signal: it goes once that returns.
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_->deleteLater();
  }
  notifier_ = nullptr;
  if (inotify_ >= 0) ::close(inotify_);
  inotify_ = -1;
  watched_.reset();
}

// A watch follows the folder, not its name: once the folder (or the one holding it) is renamed away,
// nothing more would be heard of asks written under the name. Both are watched for their own moves,
// which Qt's folder watch leaves out, and the folder at the name is checked on every event.
void AskNotice::watchFolder() {
  const QString folder = AgentAsks::dir();
  std::optional<FileIdentity> now = fileIdentity(folder);
  if (now && now == watched_ && inotify_ >= 0) return;
  if (!now) {
    appLog(QStringLiteral("asks.log"),
           QStringLiteral("the asks folder %1 went away: made again").arg(folder));
    AgentAsks::ensureDir();
    now = fileIdentity(folder);
  }
  unwatch();
  if (!now || !AgentAsks::ensureDir()) return;  // refused: the tick still looks every second
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return;
  constexpr uint32_t kSelf = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
  const QString holder = QFileInfo(folder).absolutePath();
  if (::inotify_add_watch(inotify_, QFile::encodeName(folder).constData(),
                          kSelf | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0 ||
      ::inotify_add_watch(inotify_, QFile::encodeName(holder).constData(),
                          kSelf | IN_MOVED_FROM | IN_DELETE) < 0) {
    unwatch();
    return;
  }
  watched_ = now;
  notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &AskNotice::onFolderChanged);
}

void AskNotice::onBusNotice() {
  if (started_) watchFolder();
  Q_EMIT askPosted();
}

void AskNotice::onFolderChanged() {
  if (inotify_ >= 0) {
    alignas(inotify_event) char buf[4096];
    while (::read(inotify_, buf, sizeof buf) > 0) {
    }
  }
  watchFolder();
  // Replies and clean-ups change the folder too; only a new ask file is news.
  const QSet<QString> now = askNames();
  bool added = false;
  for (const QString& name : now) added = added || !known_.contains(name);
  known_ = now;
  if (added) Q_EMIT askPosted();
}
