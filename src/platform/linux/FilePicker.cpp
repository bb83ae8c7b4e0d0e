#include "platform/FilePicker.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Waits for the portal's Response on the request path it was told to use, once.
class PortalRequest : public QObject {
  Q_OBJECT
 public:
  PortalRequest(FilePicker::Done done, QObject* parent) : QObject(parent), done_(std::move(done)) {}

  void finish(const QList<QUrl>& urls) {
    if (done_) {
      FilePicker::Done d = std::move(done_);
      done_ = nullptr;
      d(urls);
    }
    deleteLater();
  }

 public Q_SLOTS:
  void onResponse(uint response, const QVariantMap& results) {
    QList<QUrl> urls;
    if (response == 0) {
      for (const QString& u : results.value(QStringLiteral("uris")).toStringList()) {
        const QUrl url(u);
        if (url.isLocalFile()) urls << url;  // only files on this machine reach the shelf
      }
    }
    finish(urls);
  }

 private:
  FilePicker::Done done_;
};

void pickWithDialog(const QString& prompt, FilePicker::Done done, bool folders) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    done({});
    return;
  }
  // Posted: the picker is modal and must not run inside the caller's own event handling.
  QTimer::singleShot(0, QCoreApplication::instance(), [prompt, done = std::move(done), folders] {
    QFileDialog dialog(nullptr, prompt);
    dialog.setFileMode(folders ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    done(dialog.exec() == QDialog::Accepted ? dialog.selectedUrls() : QList<QUrl>{});
  });
}
}  // namespace

namespace FilePicker {
void pick(const QString& prompt, Done done, bool folders) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const bool portal = bus.isConnected() && bus.interface() &&
                      bus.interface()->isServiceRegistered(QString::fromLatin1(kPortal)).value();
  if (!portal) {
    pickWithDialog(prompt, std::move(done), folders);
    return;
  }
  // The request's path is known before the call, so its answer cannot come before we listen.
  const QString token = QStringLiteral("quillmaren%1").arg(QRandomGenerator::global()->generate());
  QString sender = bus.baseService().mid(1);
  sender.replace(u'.', u'_');
  const QString request = kPath + QStringLiteral("/request/") + sender + u'/' + token;
  auto* waiter = new PortalRequest(done, QCoreApplication::instance());
  bus.connect(QString::fromLatin1(kPortal), request, kRequest, QStringLiteral("Response"), waiter,
              SLOT(onResponse(uint, QVariantMap)));
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortal), kPath, kChooser,
                                                     QStringLiteral("OpenFile"));
  const QVariantMap options{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("multiple"), true},
                            {QStringLiteral("accept_label"), prompt},
                            {QStringLiteral("directory"), folders}};
  call << QString() << prompt << options;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), waiter);
  QPointer<PortalRequest> guard(waiter);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, waiter,
                   [guard, prompt, done, folders](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     QDBusPendingReply<QDBusObjectPath> reply = *w;
                     if (!reply.isError() || !guard) return;
                     // The portal would not ask: Qt's dialog instead.
                     guard->deleteLater();
                     pickWithDialog(prompt, done, folders);
                   });
}
}  // namespace FilePicker

#include "FilePicker.moc"
