#include "agents/AskNotice.h"

#include "agents/AgentAsks.h"
#include "platform/Json.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileSystemWatcher>
#include <condition_variable>
#include <mutex>
#include <thread>

struct AskNoticeSender::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread thread;
};

AskNoticeSender::AskNoticeSender() : state_(std::make_shared<State>()) {}

AskNoticeSender::~AskNoticeSender() {
  if (!state_->thread.joinable()) return;
  if (finish(0)) return;
  // Still stuck on the bus: leave it; it holds its own share of the state.
  state_->thread.detach();
}

void AskNoticeSender::post(int timeoutMs) {
  if (state_->thread.joinable()) return;
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  std::shared_ptr<State> state = state_;
  state_->thread = std::thread([state, timeoutMs] {
    {
      const QString name = QStringLiteral("quillmaren-hook-notice");
      QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
      if (bus.isConnected()) {
        bus.send(QDBusMessage::createSignal(QString::fromLatin1(AskNoticeBus::kPath),
                                            QString::fromLatin1(AskNoticeBus::kInterface),
                                            QString::fromLatin1(AskNoticeBus::kMember)));
        // Messages leave in order: once the bus answered this, the signal has gone out.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        bus.call(ping, QDBus::Block, timeoutMs);
      }
      QDBusConnection::disconnectFromBus(name);
    }
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->cv.notify_all();
  });
}

bool AskNoticeSender::finish(int waitMs) {
  if (!state_->thread.joinable()) return true;
  {
    std::unique_lock lock(state_->mutex);
    if (!state_->cv.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return state_->done; }))
      return false;
  }
  state_->thread.join();
  return true;
}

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
