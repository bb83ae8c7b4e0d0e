#include "agents/AskNotice.h"

#include "agents/AgentAsks.h"
#include "platform/Json.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileSystemWatcher>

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

AskNotice::~AskNotice() = default;

bool AskNotice::start() {
  AgentAsks::ensureDir();
  if (!watcher_) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &AskNotice::onFolderChanged);
    watcher_->addPath(AgentAsks::dir());
    known_ = askNames();
  }
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  return bus.connect(QString(), QString::fromLatin1(AskNoticeBus::kPath),
                     QString::fromLatin1(AskNoticeBus::kInterface),
                     QString::fromLatin1(AskNoticeBus::kMember), this, SLOT(onBusNotice()));
}

void AskNotice::onBusNotice() {
  Q_EMIT askPosted();
}

void AskNotice::onFolderChanged() {
  // Replies and clean-ups change the folder too; only a new ask file is news.
  const QSet<QString> now = askNames();
  bool added = false;
  for (const QString& name : now) added = added || !known_.contains(name);
  known_ = now;
  if (added) Q_EMIT askPosted();
}
