/*
 * Asks the user for files or folders and hands the chosen local URLs to a callback, with an empty
 * list when nothing usable came back. An installed handler goes first, then the desktop portal on
 * the session bus, then a Qt Quick dialog, which also steps in when the portal call fails. The
 * portal answers in two steps: a reply to the call itself, and later a Response signal on a
 * request object, for which a PortalRequest waits.
 */
#include "platform/FilePicker.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>

// The portal's filter: a name and its patterns, each (0, glob).
struct PortalPattern {
  uint kind = 0;
  QString pattern;
};
struct PortalFilter {
  QString name;
  QList<PortalPattern> patterns;
};
Q_DECLARE_METATYPE(PortalPattern)
Q_DECLARE_METATYPE(PortalFilter)

QDBusArgument& operator<<(QDBusArgument& a, const PortalPattern& p) {
  // Written as the structure (us). The order of the fields is the wire format, so it must stay the
  // same in the reader below.
  a.beginStructure();
  a << p.kind << p.pattern;
  a.endStructure();
  return a;
}
// Registering a type with Qt D-Bus takes both a writer and a reader, so this is needed although
// filters are only sent.
const QDBusArgument& operator>>(const QDBusArgument& a, PortalPattern& p) {
  a.beginStructure();
  a >> p.kind >> p.pattern;
  a.endStructure();
  return a;
}
// On the wire this is (sa(us)): the name, then an array of the patterns above.
QDBusArgument& operator<<(QDBusArgument& a, const PortalFilter& f) {
  a.beginStructure();
  a << f.name << f.patterns;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PortalFilter& f) {
  a.beginStructure();
  a >> f.name >> f.patterns;
  a.endStructure();
  return a;
}

namespace {
// "JSON (*.json *.JSON)" → the name and its globs; a text without patterns is one glob.
PortalFilter portalFilter(const QString& text) {
  PortalFilter f;
  // For "JSON (*.json *.JSON)" the brackets are at 5 and 19, so the name is the first 5
  // characters, trimmed to "JSON", and the globs are the 13 characters from 6 on, split at the
  // space. A text such as "*.txt" has no brackets and serves as both name and glob.
  const qsizetype open = text.indexOf(u'(');
  const qsizetype close = text.lastIndexOf(u')');
  f.name = (open > 0 ? text.left(open) : text).trimmed();
  const QString globs = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : text;
  for (const QString& g : globs.split(u' ', Qt::SkipEmptyParts)) f.patterns.append({0, g});
  return f;
}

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
      // Moved out and cleared before the call, so the callback cannot run twice even if it leads
      // back here.
      FilePicker::Done d = std::move(done_);
      done_ = nullptr;
      d(urls);
    }
    // Deleted later, since this usually runs inside the object's own slot.
    deleteLater();
  }

 public Q_SLOTS:
  void onResponse(uint response, const QVariantMap& results) {
    QList<QUrl> urls;
    // Zero means the user confirmed. Any other code, such as a cancel, still reaches the callback,
    // with an empty list.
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

// Hands the dialog's answer on once, then lets the window and its engine go.
class DialogAnswer : public QObject {
  Q_OBJECT
 public:
  // A child of the window, so it goes when the window goes.
  DialogAnswer(FilePicker::Done done, QQuickWindow* window, QQmlEngine* engine)
      : QObject(window), done_(std::move(done)), window_(window), engine_(engine) {}

 public Q_SLOTS:
  void onFinished(const QVariant& answer) {
    QList<QUrl> urls;
    for (const QVariant& v : answer.toList()) {
      const QUrl url = v.toUrl();
      if (url.isLocalFile()) urls << url;
    }
    // The window is hidden before the callback runs, so it does not stay on screen during whatever
    // follows. Deletion waits for the event loop, which keeps this object, a child of the window,
    // alive through the call below.
    if (window_) {
      window_->hide();
      window_->deleteLater();
    }
    if (engine_) engine_->deleteLater();
    if (done_) {
      FilePicker::Done d = std::move(done_);
      done_ = nullptr;
      d(urls);
    }
  }

 private:
  FilePicker::Done done_;
  QPointer<QQuickWindow> window_;
  QPointer<QQmlEngine> engine_;
};

// Qt Quick's dialog opens at half its window's size in a corner: it fills its window instead.
void fillWindow(QQuickWindow* window) {
  QObject* dialog = nullptr;
  std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
    // A Qt Quick popup is a QObject but not an item, so the search also looks at the QObject
    // parent of each item. The classes are private to Qt and can only be told by name.
    for (QObject* o : {static_cast<QObject*>(item), item->parent()})
      if (o && (o->inherits("QQuickFileDialogImpl") || o->inherits("QQuickFolderDialogImpl"))) dialog = o;
    for (QQuickItem* child : item->childItems()) visit(child);
  };
  QQuickItem* root = window->contentItem();
  // Starts one level above the content item where there is one, so that items beside it are
  // visited too.
  visit(root->parentItem() ? root->parentItem() : root);
  if (!dialog) return;
  QPointer<QObject> guard(dialog);
  auto fit = [window, guard] {
    if (!guard) return;
    guard->setProperty("x", 0);
    guard->setProperty("y", 0);
    guard->setProperty("width", window->width());
    guard->setProperty("height", window->height());
  };
  fit();
  // With the dialog as context, both connections end when it is destroyed.
  QObject::connect(window, &QWindow::widthChanged, dialog, fit);
  QObject::connect(window, &QWindow::heightChanged, dialog, fit);
}

// Qt Quick's own file dialog, loaded only now: its engine and module are not resident otherwise.
void pickWithDialog(const FilePicker::Request& r, FilePicker::Done done) {
  // The engine must outlive the window it created, so it is not a local object: DialogAnswer
  // releases it after the answer, or the failure branch below does.
  auto* engine = new QQmlEngine;
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/platform/linux/FileChooser.qml")));
  QObject* made = component.createWithInitialProperties(
      {{QStringLiteral("prompt"), r.prompt},
       {QStringLiteral("filters"), r.filters},
       {QStringLiteral("folders"), r.folders},
       {QStringLiteral("multiple"), r.multiple && !r.folders},
       {QStringLiteral("folder"), r.folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(r.folder)}});
  auto* window = qobject_cast<QQuickWindow*>(made);
  // Reached when nothing was created, or when the root object is not a window; deleting a null
  // pointer is harmless.
  if (!window) {
    qWarning("file picker: the dialog did not load: %s", qPrintable(component.errorString()));
    delete made;
    delete engine;
    done({});
    return;
  }
  window->setObjectName(QStringLiteral("fileChooser"));
  auto* answer = new DialogAnswer(std::move(done), window, engine);
  // The signal is declared in QML and has no C++ member to point to, so it is connected by its
  // text signature.
  QObject::connect(window, SIGNAL(finished(QVariant)), answer, SLOT(onFinished(QVariant)));
  window->show();
  bool asked = false;
  QMetaObject::invokeMethod(window, "ask", Q_RETURN_ARG(bool, asked));
  // Also true when the call itself failed, as the flag starts out false. Going through
  // onFinished() frees the window and engine and gives the callback an empty list.
  if (!asked) {
    qWarning("file picker: Qt Quick's file dialog could not open");
    answer->onFinished({});
    return;
  }
  fillWindow(window);
}

std::function<void(const FilePicker::Request&, FilePicker::Done)>& handler() {
  // Made on first use and empty until setHandler() is called.
  static std::function<void(const FilePicker::Request&, FilePicker::Done)> h;
  return h;
}
}  // namespace

namespace {
// Files (or folders) through the portal where one runs, else through Qt Quick's own dialog.
void run(const FilePicker::Request& r, FilePicker::Done done) {
  using FilePicker::kPortal;
  if (handler()) {
    handler()(r, std::move(done));
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  const bool portal = bus.isConnected() && bus.interface() &&
                      bus.interface()->isServiceRegistered(QString::fromLatin1(kPortal)).value();
  if (!portal) {
    pickWithDialog(r, std::move(done));
    return;
  }
  // The request's path is known before the call, so its answer cannot come before we listen.
  const QString token = QStringLiteral("quillmaren%1").arg(QRandomGenerator::global()->generate());
  // The portal builds the same path from the caller's bus name: ":1.42" loses its colon and
  // becomes "1_42", so with token quillmaren7 the path ends in /request/1_42/quillmaren7.
  QString sender = bus.baseService().mid(1);
  sender.replace(u'.', u'_');
  const QString request = kPath + QStringLiteral("/request/") + sender + u'/' + token;
  // The callback is copied, not moved, because the reply handler below needs its own for the
  // fallback dialog.
  auto* waiter = new PortalRequest(done, QCoreApplication::instance());
  bus.connect(QString::fromLatin1(kPortal), request, kRequest, QStringLiteral("Response"), waiter,
              SLOT(onResponse(uint, QVariantMap)));
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortal), kPath, kChooser,
                                                     QStringLiteral("OpenFile"));
  // Several items can be chosen only among files; a request for folders always yields a single
  // choice, here as in the dialog.
  QVariantMap options{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("multiple"), r.multiple && !r.folders},
                      {QStringLiteral("accept_label"), r.prompt},
                      {QStringLiteral("directory"), r.folders}};
  // The portal takes the folder as bytes ending in a zero byte.
  if (!r.folder.isEmpty())
    options.insert(QStringLiteral("current_folder"), QByteArray(QFile::encodeName(r.folder) + '\0'));
  if (!r.filters.isEmpty()) {
    // The element and list types must all be known to Qt D-Bus before the options are marshalled.
    qDBusRegisterMetaType<PortalPattern>();
    qDBusRegisterMetaType<QList<PortalPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
    QList<PortalFilter> list;
    for (const QString& f : r.filters) list.append(portalFilter(f));
    options.insert(QStringLiteral("filters"), QVariant::fromValue(list));
    // The first filter is the one selected at the start; the list cannot be empty here.
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(list.first()));
  }
  call << QString() << r.prompt << options;
  // The 10 seconds cover only the reply that accepts the request. The user's choice comes later
  // through the waiter, without a time limit.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), waiter);
  QPointer<PortalRequest> guard(waiter);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, waiter,
                   [guard, r, done](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     QDBusPendingReply<QDBusObjectPath> reply = *w;
                     // Without an error the waiter delivers the answer. If the waiter is already
                     // gone it has done so, and a second dialog would ask the user again.
                     if (!reply.isError() || !guard) return;
                     // The portal would not ask: Qt Quick's dialog instead.
                     guard->deleteLater();
                     pickWithDialog(r, done);
                   });
}
}  // namespace

namespace FilePicker {
void pick(const Request& request, Done done) {
  run(request, std::move(done));
}

void pick(const QString& prompt, Done done, bool folders) {
  // Asks for several items, but run() reduces that to one for folders.
  run({prompt, {}, folders, true, {}}, std::move(done));
}

void pick(const QString& prompt, const QStringList& filters, Done done) {
  run({prompt, filters, false, true, {}}, std::move(done));
}

void setHandler(std::function<void(const Request&, Done)> h) {
  // An empty function removes the handler and brings the portal and the dialog back.
  handler() = std::move(h);
}
}  // namespace FilePicker

#include "FilePicker.moc"
