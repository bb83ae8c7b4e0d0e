// Starting applications by desktop-file id, and picking files through the desktop portal.
#include "platform/DesktopEntries.h"
#include "platform/FilePicker.h"
#include "platform/Launcher.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {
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
    return bus_.registerObject("/org/freedesktop/portal/desktop", this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(FilePicker::kPortal);
  }
  ~FakePortal() override { QDBusConnection::disconnectFromBus("fake-portal"); }
  QVariantMap options;
  QString title;

 public Q_SLOTS:
  QDBusObjectPath OpenFile(const QString&, const QString& t, const QVariantMap& o, const QDBusMessage& call) {
    title = t;
    options = o;
    QString sender = call.service().mid(1);
    sender.replace('.', '_');
    const QString path =
        "/org/freedesktop/portal/desktop/request/" + sender + "/" + o.value("handle_token").toString();
    QTimer::singleShot(50, this, [this, path] {
      QDBusMessage response = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
      response << uint(0) << QVariantMap{{"uris", uris_}};
      bus_.send(response);
    });
    return QDBusObjectPath(path);
  }

 private:
  QDBusConnection bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
  QStringList uris_;
};
}  // namespace

TEST(Launcher, ExecCommandsLoseTheirFieldCodes) {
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
    if (gio && QStandardPaths::findExecutable("gio").isEmpty()) continue;
    const QString marker = home.path() + (gio ? "/by-gio" : "/by-exec");
    QFile entry(apps + "/org.example.Marker.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    entry.write("[Desktop Entry]\nType=Application\nName=Marker\nExec=/bin/sh -c \"echo started > " +
                QFile::encodeName(marker) + "\" %F\n");
    entry.close();
    EXPECT_TRUE(Launcher::openApp("org.example.Marker", gio));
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
  EXPECT_EQ(DesktopEntries::defaultFor("text/calendar", {apps}), "org.example.Other");
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  QDir().mkpath(config);
  QFile list(config + "/mimeapps.list");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write(
      "[Added Associations]\ntext/calendar=org.example.Other.desktop;\n"
      "[Default Applications]\ntext/calendar=org.example.Gone.desktop;org.example.Cal.desktop;\n");
  list.close();
  EXPECT_EQ(DesktopEntries::defaultFor("text/calendar", {apps}), "org.example.Cal");
  EXPECT_EQ(DesktopEntries::defaultFor("text/x-none", {apps}), std::nullopt);
  qputenv("XDG_CONFIG_DIRS", systemLists);
}

TEST(FilePicker, ThePortalsLocalFilesReachTheCaller) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  FakePortal portal({"file:///home/u/a%20b.txt", "https://example.com/x", "file:///home/u/dir"});
  ASSERT_TRUE(portal.start());
  std::optional<QList<QUrl>> picked;
  FilePicker::pick("Add to Shelf", [&](QList<QUrl> urls) { picked = urls; });
  ASSERT_TRUE(waitFor([&] { return picked.has_value(); }));
  EXPECT_EQ(*picked, (QList<QUrl>{QUrl("file:///home/u/a%20b.txt"), QUrl("file:///home/u/dir")}));
  EXPECT_EQ(portal.title, "Add to Shelf");
  EXPECT_EQ(portal.options.value("multiple").toBool(), true);
  EXPECT_EQ(portal.options.value("accept_label").toString(), "Add to Shelf");
}

#include "LauncherTest.moc"
