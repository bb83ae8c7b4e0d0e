/*
 * Keeps one running application per session through a name on the D-Bus session bus, and carries
 * requests from later starts to it. The running side calls claim() and receives ShowSettings,
 * OpenFiles and InstallUpdate; a later start uses handOver() or installUpdate(). An update takes
 * two steps: a method call that is answered at once, then a signal carrying the outcome, matched
 * to its request by a token.
 */
#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

SingleInstance::Decision SingleInstance::decide(bool busUp, bool nameOwned, bool otherRunning) {
  // With a bus the name alone decides, and otherRunning is ignored. Without one nothing can be
  // handed over, so a second start can only leave.
  if (busUp) return nameOwned ? Decision::Run : Decision::HandOver;
  return otherRunning ? Decision::Leave : Decision::Run;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  // Empty unless claim() succeeded, so an instance that never owned the name does not touch the
  // bus here.
  if (service_.isEmpty()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(kPath));
  bus.unregisterService(service_);
}

bool SingleInstance::busUp() {
  return QDBusConnection::sessionBus().isConnected();
}

bool SingleInstance::claim(const QString& service) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* iface = bus.interface();
  if (!iface) return false;
  // Fails at once when the name is taken instead of queueing for it, and keeps later starts from
  // taking it over.
  const auto reply = iface->registerService(service, QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return false;
  service_ = service;
  // Only slots marked scriptable can be called over the bus.
  bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots);
  return true;
}

bool SingleInstance::handOver(const QStringList& files, const QString& service, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // Blocks for up to timeoutMs. An error reply or a timeout gives false, so true means that the
  // running application answered the call.
  auto call = [&](const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QString::fromLatin1(kPath),
                                                    QString::fromLatin1(kInterface), method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
  };
  // Files opened with the application are imported; a plain start is a reopen.
  if (!files.isEmpty()) return call(QStringLiteral("OpenFiles"), {files});
  return call(QStringLiteral("ShowSettings"), {});
}

// Both answer at once and act on the next turn, so the caller never waits for a window.
void SingleInstance::ShowSettings() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (onShowSettings) onShowSettings();
      },
      Qt::QueuedConnection);
}

void SingleInstance::OpenFiles(const QStringList& paths) {
  // The paths are captured by value because the call has returned by the time they are used. With
  // this object as context, a pending call is dropped if the object is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, paths] {
        if (onOpenFiles) onOpenFiles(paths);
      },
      Qt::QueuedConnection);
}

namespace {
// Receives the running application's answer on the bus.
class UpdateAnswer : public QObject {
  Q_OBJECT
 public:
  QString token;
  std::optional<SingleInstance::UpdateOutcome> outcome;
  QEventLoop loop;
 public Q_SLOTS:
  void ended(const QString& forToken, const QString& kind, const QString& text) {
    // The signal is broadcast, so answers to other waiting processes arrive here too and are told
    // apart by the token. The first match is kept.
    if (forToken != token || outcome) return;
    outcome = SingleInstance::UpdateOutcome{kind, text};
    loop.quit();
  }
};
}  // namespace

// Nothing is returned when the request could not be placed: no bus, no subscription or no reply to
// the call. Once it was accepted there is always an outcome, even if the running application then
// goes silent.
std::optional<SingleInstance::UpdateOutcome> SingleInstance::installUpdate(const QString& service,
                                                                           int waitMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  UpdateAnswer answer;
  answer.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Listening before asking, so that no answer can come unheard.
  if (!bus.connect(service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                   QString::fromLatin1(kUpdateSignal), &answer, SLOT(ended(QString, QString, QString))))
    return std::nullopt;
  QDBusMessage m = QDBusMessage::createMethodCall(
      service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("InstallUpdate"));
  m.setArguments({answer.token});
  // The 15 seconds cover only the acknowledgement; the install itself is waited for below, for up
  // to waitMs.
  const QDBusMessage reply = bus.call(m, QDBus::Block, 15000);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    bus.disconnect(service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                   QString::fromLatin1(kUpdateSignal), &answer, SLOT(ended(QString, QString, QString)));
    return std::nullopt;
  }
  // Ends the wait early if the application quits or crashes without sending an outcome.
  QDBusServiceWatcher gone(service, bus, QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &answer.loop, [&answer] {
    // Its answer, when it sent one, came before it left the bus.
    QMetaObject::invokeMethod(
        &answer.loop, [&answer] { answer.loop.quit(); }, Qt::QueuedConnection);
  });
  QTimer::singleShot(waitMs, &answer.loop, [&answer] { answer.loop.quit(); });
  // A quit() before exec() is lost, so an outcome that is already here must skip the loop or the
  // wait would run on to the timeout.
  if (!answer.outcome) answer.loop.exec();
  bus.disconnect(service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                 QString::fromLatin1(kUpdateSignal), &answer, SLOT(ended(QString, QString, QString)));
  if (answer.outcome) return answer.outcome;
  // A timeout and a vanished application both end here.
  return UpdateOutcome{QStringLiteral("refused"),
                       QStringLiteral("the running application gave no answer about the update")};
}

void SingleInstance::answerUpdate(const QString& token, const UpdateOutcome& outcome) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QString::fromLatin1(kUpdateSignal));
  signal.setArguments({token, outcome.kind, outcome.text});
  bus.send(signal);
  // A round trip to the bus after it: the answer has left this process before an install that
  // worked quits the application for the swap.
  if (bus.interface())
    (void)bus.interface()->isServiceRegistered(service_.isEmpty() ? QString::fromLatin1(kService) : service_);
}

// The bus call returns before the work starts. Refusals travel as the signal too, so the asking
// side has one place to look for the outcome.
void SingleInstance::InstallUpdate(const QString& token) {
  QMetaObject::invokeMethod(
      this,
      [this, token] {
        if (!onInstallUpdate)
          return answerUpdate(token, {QStringLiteral("refused"), QStringLiteral("not ready")});
        // The callback may be kept until the install ends, so it holds a guarded pointer and does
        // nothing if this object is gone by then.
        onInstallUpdate([self = QPointer<SingleInstance>(this), token](const UpdateOutcome& outcome) {
          if (self) self->answerUpdate(token, outcome);
        });
      },
      Qt::QueuedConnection);
}

#include "SingleInstance.moc"
