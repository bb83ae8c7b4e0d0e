// Starting applications by desktop-file id, and picking files through the desktop portal.
#include "platform/DesktopEntries.h"
#include "platform/FilePicker.h"
#include "platform/Launcher.h"
#include "platform/PhoneShare.h"
#include "platform/Workspace.h"
#include "support/EnvVar.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

namespace {
// Handles events between checks, because D-Bus messages, timers and queued calls of this thread
// arrive only that way. The condition is asked once more after the deadline, so a success at the
// last moment still counts. With a condition that is never true it serves as a pause that keeps
// handling events.
template <typename F>
bool waitFor(F done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return done();
}

// The file chooser of the desktop portal, answering every request with the files it was given.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
 public:
  explicit FakePortal(QStringList uris) : uris_(std::move(uris)) {}
  bool start() {
    if (!bus_.isConnected()) return false;
    // The object goes up before the name, so whoever sees the service appear also finds its
    // object. Registering fails if another process already owns the name.
    return bus_.registerObject("/org/freedesktop/portal/desktop", this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(FilePicker::kPortal);
  }
  // Closing the named connection gives the service name back, so later tests find no portal on the
  // bus.
  ~FakePortal() override { QDBusConnection::disconnectFromBus("fake-portal"); }
  QVariantMap options;
  QString title;

 public Q_SLOTS:
  QDBusObjectPath OpenFile(const QString&, const QString& t, const QVariantMap& o, const QDBusMessage& call) {
    title = t;
    options = o;
    // The request path is made from the caller's bus name and its token: ":1.42" with the token
    // "t1" ends in "request/1_42/t1". The caller can work out the same path, so any other spelling
    // would leave it waiting for the answer.
    QString sender = call.service().mid(1);
    sender.replace('.', '_');
    const QString path =
        "/org/freedesktop/portal/desktop/request/" + sender + "/" + o.value("handle_token").toString();
    // The answer goes out after the reply, as with a real dialog, so a caller must be ready for a
    // signal that comes later. The path is captured by value because this call has returned by
    // then.
    QTimer::singleShot(50, this, [this, path] {
      QDBusMessage response = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
      // Code 0 means the request succeeded; the chosen files follow in the results.
      response << uint(0) << QVariantMap{{"uris", uris_}};
      bus_.send(response);
    });
    return QDBusObjectPath(path);
  }

 private:
  // A connection of its own gives the fake its own bus name, so calls cross the bus as they would
  // between two programs.
  QDBusConnection bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
  QStringList uris_;
};
// KDE Connect's share plugin of one device, recording what it is handed.
class FakeShare : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.device.share")
 public:
  QStringList shared;
 public Q_SLOTS:
  void shareUrl(const QString& url) { shared << url; }
};

// KDE Connect's daemon with one reachable paired phone.
class FakeKdeConnect : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.daemon")
 public:
  bool start() {
    // Both objects are in place before the name is taken, so a sender that reacts to the name
    // finds the share plugin too.
    return bus_.isConnected() &&
           bus_.registerObject("/modules/kdeconnect", this, QDBusConnection::ExportAllSlots) &&
           bus_.registerObject("/modules/kdeconnect/devices/phone1/share", &share,
                               QDBusConnection::ExportAllSlots) &&
           bus_.registerService(PhoneShare::kKdeConnect);
  }
  // Frees the name again: the GSConnect case further down needs a bus without KDE Connect.
  ~FakeKdeConnect() override { QDBusConnection::disconnectFromBus("fake-kdeconnect"); }
  FakeShare share;
  // Tests may clear this to leave the daemon running with no phone in reach.
  QStringList reachable{"phone1"};

 public Q_SLOTS:
  QStringList devices(bool onlyReachable, bool onlyPaired) {
    // A caller that leaves out either filter is also handed "old-tablet", which has no share
    // object here.
    return onlyReachable && onlyPaired ? reachable : QStringList{"phone1", "old-tablet"};
  }

 private:
  QDBusConnection bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-kdeconnect");
};

// Catches what the desktop would open, by scheme.
class Opened : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  // QDesktopServices calls this by its name through the meta-object, so it has to stay a slot.
  void open(const QUrl& url) { urls << url; }
};
}  // namespace

// An entry's name in a language, as desktop entries localise it (the most specific key first).
TEST(Launcher, LocalizedNamesOfAnEntry) {
  // Holds the awkward cases: an empty Name[vi], which must not count as a name, and a Name[de]
  // that belongs to an action's group, not to the entry.
  const QByteArray entry =
      "[Desktop Entry]\nType=Application\nName=Recorder, Pro\nName[pt]=Gravador\nName[pt_BR]=Gravador BR\n"
      "Name[sr@latin]=Snimac\nName[vi]=\n[Desktop Action new]\nName[de]=Neu\n";
  // The encoding is dropped first: "pt_BR.UTF-8" finds pt_BR. "pt_PT" has no key of its own and
  // falls to pt; "sr_RS@latin" falls to sr@latin. Whatever finds nothing takes the plain Name.
  const QList<std::pair<const char*, QString>> cases = {
      {"pt_BR.UTF-8", "Gravador BR"}, {"pt_PT", "Gravador"},      {"pt", "Gravador"},
      {"sr_RS@latin", "Snimac"},      {"vi_VN", "Recorder, Pro"}, {"de_DE", "Recorder, Pro"},
      {"", "Recorder, Pro"},
  };
  for (const auto& [locale, want] : cases)
    EXPECT_EQ(DesktopEntries::localizedName(entry, QString::fromLatin1(locale)), want) << locale;
  // An entry without any Name gives no value, as opposed to an empty name.
  EXPECT_EQ(DesktopEntries::localizedName(QByteArray("[Desktop Entry]\nType=Application\n"), "en"),
            std::nullopt);
}

TEST(Launcher, ExecCommandsLoseTheirFieldCodes) {
  // Codes such as %F vanish as whole arguments, and %% becomes a single percent sign. Quotes keep
  // "/opt/My App/app" as one argument, with escaped quotes inside them kept. An unclosed quote or
  // a blank line gives no command at all.
  const struct {
    const char* exec;
    std::optional<QStringList> command;
  } cases[] = {
      {"/usr/bin/code --new-window %F", QStringList{"/usr/bin/code", "--new-window"}},
      {"\"/opt/My App/app\" --name \"a \\\"b\\\"\" %u", QStringList{"/opt/My App/app", "--name", "a \"b\""}},
      {"printf 100%%", QStringList{"printf", "100%"}},
      {"\"/broken", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopEntries::command(c.exec), c.command) << c.exec;
}

TEST(Launcher, OpensTheEntryThroughGioOrItsOwnCommand) {
  TempHome home;
  const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
  ASSERT_TRUE(QDir().mkpath(apps));
  for (bool gio : {false, true}) {
    // Where gio is not installed, only the entry's own command is tried.
    if (gio && QStandardPaths::findExecutable("gio").isEmpty()) continue;
    // Each round has its own marker, so the file left by the first cannot pass for the second's.
    const QString marker = home.path() + (gio ? "/by-gio" : "/by-exec");
    QFile entry(apps + "/org.example.Marker.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The marker appears only if the quoted text reaches the shell as one argument: split at its
    // spaces, "echo" alone would run and write nothing. The %F must be gone by then too.
    entry.write("[Desktop Entry]\nType=Application\nName=Marker\nExec=/bin/sh -c \"echo started > " +
                QFile::encodeName(marker) + "\" %F\n");
    entry.close();
    EXPECT_TRUE(Launcher::openApp("org.example.Marker", gio));
    // openApp returns once the start is under way, so the marker may come a little later.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); })) << (gio ? "gio" : "exec");
  }
  EXPECT_FALSE(Launcher::openApp("org.example.Missing"));
  EXPECT_FALSE(Launcher::openApp("../escape"));
}

// The calendar application is the desktop's default for text/calendar: the user's list first, an
// entry that is not installed passed over, then the system's cache.
TEST(Launcher, DefaultApplicationOfAContentType) {
  TempHome home;
  const QByteArray systemLists = qgetenv("XDG_CONFIG_DIRS");
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home.path() + "/etc"));  // not this machine's lists
  const QString apps = home.path() + "/share/applications";
  const QString entry = "[Desktop Entry]\nType=Application\nName=Cal\nExec=cal\n";
  home.write("share/applications/org.example.Cal.desktop", entry.toUtf8());
  home.write("share/applications/org.example.Other.desktop", entry.toUtf8());
  home.write("share/applications/mimeinfo.cache",
             "[MIME Cache]\ntext/calendar=org.example.Other.desktop;\ntext/plain=x.desktop;\n");
  // The user has no list yet, so the cache decides.
  EXPECT_EQ(DesktopEntries::defaultFor("text/calendar", {apps}), "org.example.Other");
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  QDir().mkpath(config);
  QFile list(config + "/mimeapps.list");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  // The added association names Other, yet the default group wins. Its first entry, Gone, has no
  // desktop file, so the next one, Cal, is the answer.
  list.write(
      "[Added Associations]\ntext/calendar=org.example.Other.desktop;\n"
      "[Default Applications]\ntext/calendar=org.example.Gone.desktop;org.example.Cal.desktop;\n");
  list.close();
  EXPECT_EQ(DesktopEntries::defaultFor("text/calendar", {apps}), "org.example.Cal");
  EXPECT_EQ(DesktopEntries::defaultFor("text/x-none", {apps}), std::nullopt);
  // Put back for the tests that run after this one in the same process.
  qputenv("XDG_CONFIG_DIRS", systemLists);
}

TEST(FilePicker, ThePortalsLocalFilesReachTheCaller) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  // Two local files around a web address: the address must be dropped, the order kept and the %20
  // left encoded.
  FakePortal portal({"file:///home/u/a%20b.txt", "https://example.com/x", "file:///home/u/dir"});
  ASSERT_TRUE(portal.start());
  // Empty until the callback runs, so an answer with no files still differs from no answer yet.
  std::optional<QList<QUrl>> picked;
  FilePicker::pick("Add to Shelf", [&](QList<QUrl> urls) { picked = urls; });
  ASSERT_TRUE(waitFor([&] { return picked.has_value(); }));
  EXPECT_EQ(*picked, (QList<QUrl>{QUrl("file:///home/u/a%20b.txt"), QUrl("file:///home/u/dir")}));
  EXPECT_EQ(portal.title, "Add to Shelf");
  EXPECT_EQ(portal.options.value("multiple").toBool(), true);
  EXPECT_EQ(portal.options.value("accept_label").toString(), "Add to Shelf");
  EXPECT_FALSE(portal.options.value("directory").toBool());

  // The folder picker asks the portal for folders.
  picked.reset();
  // The last argument asks for folders instead of files.
  FilePicker::pick(
      "Add to Shelf", [&](QList<QUrl> urls) { picked = urls; }, true);
  ASSERT_TRUE(waitFor([&] { return picked.has_value(); }));
  EXPECT_TRUE(portal.options.value("directory").toBool());
}

// Without a portal, Qt Quick's own dialog asks: what it offers follows the request, and the
// person's choice (or cancel) reaches the caller once, after which the dialog's window goes.
TEST(FilePicker, WithoutAPortalQtQuicksDialogAsksAndAnswers) {
  TempHome home;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A real portal would take the request, and Qt's own dialog would never show.
  if (bus.isConnected() && bus.interface()->isServiceRegistered(FilePicker::kPortal).value())
    GTEST_SKIP() << "a portal runs on this bus";
  QTemporaryDir dir;
  const QString file = dir.path() + "/notes.txt";
  // The file must exist for the dialog to have something to choose; the temporary QFile closes it
  // again at once.
  QFile(file).open(QIODevice::WriteOnly);
  // Looked up anew each time, as every request brings its own window and the old one goes. The
  // cast gives both returns the same type, which the lambda needs to work out its result.
  auto chooser = [] {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->objectName() == "fileChooser" && w->isVisible()) return w;
    return static_cast<QWindow*>(nullptr);
  };
  // After the prompt and filters, a request says whether it wants folders, whether several may be
  // chosen, and where to start. So false, true is a file dialog in mode 1, false, false is mode 0,
  // and true in the first place opens the folder dialog. The last row is cancelled and expects an
  // empty list.
  const struct {
    FilePicker::Request request;
    const char* dialog;
    int fileMode;  // FileDialog's OpenFile 0, OpenFiles 1; -1 for folders
    bool accept;
    QList<QUrl> picked;
  } cases[] = {
      {{"Add to Shelf", {"Text (*.txt)", "JSON (*.json)"}, false, true, dir.path()},
       "fileDialog",
       1,
       true,
       {QUrl::fromLocalFile(file)}},
      {{"Import", {}, false, false, {}}, "fileDialog", 0, true, {QUrl::fromLocalFile(file)}},
      {{"Choose Folder", {}, true, true, dir.path()},
       "folderDialog",
       -1,
       true,
       {QUrl::fromLocalFile(dir.path())}},
      {{"Add to Shelf", {}, false, true, {}}, "fileDialog", 1, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.prompt.toStdString() + (c.accept ? " accepted" : " cancelled"));
    // Counted, not just noted, so that a second call of the callback shows.
    int answers = 0;
    QList<QUrl> picked;
    FilePicker::pick(c.request, [&](QList<QUrl> urls) {
      ++answers;
      picked = urls;
    });
    ASSERT_TRUE(waitFor([&] { return chooser() != nullptr; }));
    QObject* dialog = chooser()->findChild<QObject*>(c.dialog);
    ASSERT_NE(dialog, nullptr);
    // The window can be up before the dialog inside it is.
    ASSERT_TRUE(waitFor([&] { return dialog->property("visible").toBool(); }));
    EXPECT_EQ(chooser()->title(), c.request.prompt);
    EXPECT_EQ(dialog->property("acceptLabel").toString(), c.request.prompt);
    // Without a folder in the request, where the dialog opens is left unchecked.
    if (!c.request.folder.isEmpty()) {
      EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(c.request.folder));
    }
    // The folder dialog has neither a file mode nor name filters.
    if (c.fileMode >= 0) {
      EXPECT_EQ(dialog->property("fileMode").toInt(), c.fileMode);
      EXPECT_EQ(dialog->property("nameFilters").toStringList(), c.request.filters);
    }
    if (c.accept) {
      // The person's choice, made where the dialog's own view keeps it.
      QObject* view = nullptr;
      // Walks the items of the window. The dialog's view is a popup, not an item, so it is met
      // only as the parent of one; hence the look at each item's parent. A std::function is used
      // because the lambda calls itself.
      std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        for (QObject* o : {static_cast<QObject*>(item), item->parent()})
          if (o && (o->inherits("QQuickFileDialogImpl") || o->inherits("QQuickFolderDialogImpl"))) view = o;
        for (QQuickItem* child : item->childItems()) visit(child);
      };
      // Starts one level above the content item where there is one, so that items placed beside it
      // are visited too.
      visit(qobject_cast<QQuickWindow*>(chooser())->contentItem()->parentItem()
                ? qobject_cast<QQuickWindow*>(chooser())->contentItem()->parentItem()
                : qobject_cast<QQuickWindow*>(chooser())->contentItem());
      ASSERT_NE(view, nullptr);
      // The dialog fills its window, not a corner of it.
      EXPECT_EQ(view->property("width").toInt(), chooser()->width());
      EXPECT_EQ(view->property("height").toInt(), chooser()->height());
      // Set before accept, which takes the choice from here. Accepted rows always hold exactly one
      // address, so first() is valid.
      view->setProperty(c.fileMode >= 0 ? "selectedFile" : "selectedFolder", c.picked.first());
      QMetaObject::invokeMethod(dialog, "accept");
    } else {
      QMetaObject::invokeMethod(dialog, "reject");
    }
    // Waits for the window to go as well, or the next round's chooser() could find this one.
    ASSERT_TRUE(waitFor([&] { return answers > 0 && chooser() == nullptr; }));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(picked, c.picked);
  }
  // Deletes now what was left to deleteLater, while the application is still there.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Which installed applications take a scheme, which system monitor is there, and which entry a path
// names, read from the application folders of a temporary home only.
TEST(Launcher, SchemeHandlersSystemMonitorAndInstalledEntries) {
  TempHome home;
  // Points the system's folders into the temporary home, so that no application of this machine
  // can answer.
  EnvVar dirs("XDG_DATA_DIRS", QFile::encodeName(home.path() + "/system"));
  EXPECT_FALSE(Launcher::systemMonitor());
  EXPECT_FALSE(DesktopEntries::handles("x-scheme-handler/zoommtg"));
  home.write(".local/share/applications/us.zoom.Zoom.desktop",
             "[Desktop Entry]\nType=Application\nName=Zoom\nExec=zoom %U\n"
             "MimeType=x-scheme-handler/zoommtg;x-scheme-handler/zoomus;\n");
  // msteams counts as handled through the default list alone, though no teams.desktop is written
  // here. slack is named only among the removed associations, which does not make a handler.
  home.write(".config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/msteams=teams.desktop\n"
             "[Removed Associations]\nx-scheme-handler/slack=slack.desktop\n");
  // The scheme must match whole: "zoom" is not handled just because "zoommtg" is.
  const struct {
    const char* mime;
    bool handled;
  } schemes[] = {{"x-scheme-handler/zoommtg", true},
                 {"x-scheme-handler/zoomus", true},
                 {"x-scheme-handler/msteams", true},
                 {"x-scheme-handler/slack", false},
                 {"x-scheme-handler/zoom", false}};
  for (const auto& c : schemes) EXPECT_EQ(DesktopEntries::handles(c.mime), c.handled) << c.mime;

  // The first of the desktops' monitors in their order, whichever folder holds it.
  home.write("system/applications/lxtask.desktop",
             "[Desktop Entry]\nType=Application\nName=Task\nExec=lxtask\n");
  EXPECT_EQ(Launcher::systemMonitor(), QString("lxtask"));
  const QString mate =
      home.write(".local/share/applications/mate-system-monitor.desktop",
                 "[Desktop Entry]\nType=Application\nName=Monitor\nExec=mate-system-monitor\n");
  // lxtask is still installed, but mate-system-monitor comes before it in the order.
  EXPECT_EQ(Launcher::systemMonitor(), QString("mate-system-monitor"));

  EXPECT_EQ(Launcher::installedEntryId(mate), QString("mate-system-monitor"));
  const QString kde = home.write("system/applications/kde/konsole.desktop",
                                 "[Desktop Entry]\nType=Application\nExec=konsole\n");
  // An entry in a subfolder has the folder's name in its id, joined with a dash:
  // kde/konsole.desktop becomes kde-konsole.
  EXPECT_EQ(Launcher::installedEntryId(kde), QString("kde-konsole"));
  // A copy outside the folders, and one hidden by the user's own entry of the same id, start nothing.
  EXPECT_FALSE(Launcher::installedEntryId(home.write("Downloads/mate-system-monitor.desktop", "x")));
  // The user's folder already holds this id, so starting the id would run that entry and not the
  // file named here.
  EXPECT_FALSE(
      Launcher::installedEntryId(home.write("system/applications/mate-system-monitor.desktop", "x")));
  EXPECT_FALSE(Launcher::installedEntryId(home.path() + "/.local/share/applications/missing.desktop"));
}

// Links of other schemes go to the desktop only where an application takes the scheme; file links
// never do.
TEST(Workspace, OpensOtherSchemesOnlyWithAHandler) {
  TempHome home;
  EnvVar dirs("XDG_DATA_DIRS", QFile::encodeName(home.path() + "/system"));
  home.write(
      ".local/share/applications/us.zoom.Zoom.desktop",
      "[Desktop Entry]\nType=Application\nName=Zoom\nExec=zoom %U\nMimeType=x-scheme-handler/zoommtg;\n");
  Opened opened;
  // Takes these schemes over inside this process, so nothing opens on the desktop. "file" is
  // caught too: if such a link did get through, it would show in the list.
  for (const char* scheme : {"zoommtg", "tel", "https", "file"})
    QDesktopServices::setUrlHandler(scheme, &opened, "open");
  Workspace& w = Workspace::system();
  EXPECT_TRUE(w.openLink(QUrl("https://example.org/x")));
  EXPECT_TRUE(w.openLink(QUrl("zoommtg://zoom.us/join?confno=1")));
  // True says that the link was accepted, not that something opened; for "tel" no handler exists,
  // and the list below must stay without it.
  EXPECT_TRUE(w.openLink(QUrl("tel:+123")));  // looked for, but nothing takes it
  EXPECT_FALSE(w.openLink(QUrl::fromLocalFile("/bin/sh")));
  EXPECT_FALSE(w.openLink(QUrl("javascript:alert(1)")));
  // Links can reach the handler after openLink has returned, so the two expected ones are waited
  // for.
  EXPECT_TRUE(waitFor([&] { return opened.urls.size() >= 2; }));
  waitFor([] { return false; }, 500);  // a late "tel" would show here
  EXPECT_EQ(opened.urls,
            (QList<QUrl>{QUrl("https://example.org/x"), QUrl("zoommtg://zoom.us/join?confno=1")}));
  // Hands the schemes back, as the receiver is a local of this test.
  for (const char* scheme : {"zoommtg", "tel", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
}

// Shelf files go to the phone through KDE Connect's share plugin; without a phone link nothing
// hangs and the caller hears that no phone is reachable, once.
TEST(PhoneShare, SendsLocalFilesThroughKdeConnect) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  int unreachable = 0;
  // No fake daemon runs yet, so the callback is the only sign of an outcome.
  PhoneShare::send({QUrl::fromLocalFile("/home/u/a b.pdf")}, [&] { ++unreachable; });
  EXPECT_TRUE(waitFor([&] { return unreachable == 1; }));
  // Time for a wrong second call to arrive before the count is checked.
  waitFor([] { return false; }, 300);
  EXPECT_EQ(unreachable, 1);
  FakeKdeConnect daemon;
  ASSERT_TRUE(daemon.start());
  PhoneShare::send({QUrl::fromLocalFile("/home/u/a b.pdf"), QUrl("https://example.org/x"),
                    QUrl::fromLocalFile("/home/u/dir")});
  // Three addresses go in and two come out: the web address is left out, and the folder is sent
  // like a file.
  ASSERT_TRUE(waitFor([&] { return daemon.share.shared.size() == 2; }));
  EXPECT_EQ(daemon.share.shared, (QStringList{"file:///home/u/a%20b.pdf", "file:///home/u/dir"}));
  // No phone reachable: nothing is sent.
  daemon.reachable.clear();
  PhoneShare::send({QUrl::fromLocalFile("/home/u/c.pdf")});
  // Something that must not happen cannot be waited for, so the test gives it half a second and
  // then finds the same two entries.
  waitFor([] { return false; }, 500);
  EXPECT_EQ(daemon.share.shared.size(), 2);
}

// Without KDE Connect, GSConnect's first connected and paired device takes each local file through
// its "shareFile" action (the path, not opened on arrival).
TEST(PhoneShare, FallsBackToGsConnectsPairedDevice) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString log = dir.filePath("actions");
  QProcess mock;
  // The mock's own errors appear in the test's output, which helps when it does not start.
  mock.setProcessChannelMode(QProcess::ForwardedChannels);
  // Runs as a process of its own on the session bus and is told through its parameters where to
  // log each action.
  mock.start("/usr/bin/python3", {"-m", "dbusmock", "--session", "-t", fixturePath("dbusmock/gsconnect.py"),
                                  "-p", QStringLiteral(R"({"log": "%1"})").arg(log)});
  ASSERT_TRUE(mock.waitForStarted(10000));
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(PhoneShare::kGsConnect).value(); }))
      << "GSConnect's mock did not appear";
  // Its name comes before its devices: wait for the phone's actions too.
  const auto phoneReady = [] {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        PhoneShare::kGsConnect, "/org/gnome/Shell/Extensions/GSConnect/Device/phone1",
        "org.freedesktop.DBus.Introspectable", "Introspect"));
    // Until the phone's object is there the call brings an error, and the wait goes on. Once it
    // is, its description must also name the actions interface, or a file sent now could get lost.
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).toString().contains("org.gtk.Actions");
  };
  ASSERT_TRUE(waitFor(phoneReady)) << "the mock's phone did not appear";

  PhoneShare::send({QUrl::fromLocalFile("/home/u/a b.pdf"), QUrl("https://example.org/x"),
                    QUrl::fromLocalFile("/home/u/notes.txt")});
  // Read anew each time, since another process writes it. Before the first action there may be no
  // file, which counts as no lines.
  const auto lines = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                       : QStringList();
  };
  ASSERT_TRUE(waitFor([&] { return lines().size() == 2; })) << lines().join('|').toStdString();
  // Unlike KDE Connect, which gets addresses with %20, this device gets plain paths with the space
  // as it is. The web address between the two files leaves no line.
  EXPECT_EQ(lines().join('|').toStdString(),
            "phone1 shareFile /home/u/a b.pdf False v1|phone1 shareFile /home/u/notes.txt False v1");
  // Ends the mock and waits for it, so that its name is off the bus and nothing writes to the log
  // when the folder is removed.
  mock.terminate();
  mock.waitForFinished(10000);
}

#include "LauncherTest.moc"
