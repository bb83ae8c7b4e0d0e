// The desktop tray as its peers see it: a StatusNotifierWatcher and menu host on the session bus,
// and an XEmbed tray manager on a virtual X server.
#include "app/StatusMenu.h"
#include "l10n/L10n.h"
#include "platform/Tray.h"
#include "platform/linux/TrayParts.h"
#include "support/Artefacts.h"
#include "support/DBusMock.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"
#include "support/XSession.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifdef QM_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The part of a StatusNotifierWatcher an item talks to, as a panel runs it.
class FakeWatcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
 public:
  QStringList registered;  // the names items gave
  QStringList senders;     // who gave them
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

 public Q_SLOTS:
  void RegisterStatusNotifierItem(const QString& service) {
    registered << service;
    senders << message().service();
  }
  void RegisterStatusNotifierHost(const QString&) {}
};

class SignalLog : public QObject {
  Q_OBJECT
 public:
  QList<uint> revisions;
 public Q_SLOTS:
  void layoutUpdated(uint revision, int) { revisions << revision; }
};

// The host's side: its own connection to the session bus, calls answered without blocking the
// event loop that serves the item.
struct Host {
  QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                      QStringLiteral("tray-host"));
  FakeWatcher watcher;
  ~Host() { QDBusConnection::disconnectFromBus(QStringLiteral("tray-host")); }

  bool startWatcher() {
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
           bus.registerService(kWatcher);
  }
  QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    QDBusPendingCall pending = bus.asyncCall(m, 10000);
    waitFor([&] { return pending.isFinished(); });
    return pending.reply();
  }
};

// A dbusmenu node as the host reads it.
struct Node {
  int id = 0;
  QVariantMap props;
  QList<Node> children;
};
Node readNode(const QDBusArgument& a) {
  Node n;
  a.beginStructure();
  a >> n.id;
  a >> n.props;
  a.beginArray();
  while (!a.atEnd()) {
    QDBusVariant v;
    a >> v;
    n.children.append(readNode(v.variant().value<QDBusArgument>()));
  }
  a.endArray();
  a.endStructure();
  return n;
}

QStringList labels(const Node& root) {
  QStringList out;
  for (const Node& c : root.children)
    out << (c.props.value("type").toString() == "separator" ? QStringLiteral("-")
                                                            : c.props.value("label").toString());
  return out;
}

QString writePicture(const QString& dir) {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::red);
  const QString path = dir + "/pic.png";
  img.save(path);
  return path;
}
}  // namespace

// Registration, the item's properties and icon bytes, the exported menu, clicks and activation, an
// in-place rebuild, a watcher that restarts, and removal.
TEST(TraySni, RegistersServesItsMenuAndFollowsTheWatcher) {
  TempHome home;
  QTemporaryDir dir;
  Host host;
  ASSERT_TRUE(host.bus.isConnected());
  ASSERT_TRUE(host.startWatcher());

  QStringList ran;
  int activations = 0;
  const QList<TrayEntry> entries = {
      {"Settings…", "gear", [&] { ran << "settings"; }, false, writePicture(dir.path())},
      {{}, {}, {}, true},
      {"Timer_5 & more", "timer", [&] { ran << "timer"; }},
      {"Quit", "power", [&] { ran << "quit"; }}};
  std::unique_ptr<TrayHost> tray = TrayHost::system();
  ASSERT_TRUE(tray->show("Quillmaren", entries, [&] { ++activations; }));

  ASSERT_TRUE(waitFor([&] { return host.watcher.registered.size() == 1; }));
  const QString service = host.watcher.registered.first();
  EXPECT_TRUE(
      service.startsWith(QString("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())))
      << service.toStdString();
  EXPECT_EQ(host.bus.interface()->serviceOwner(service).value(), QDBusConnection::sessionBus().baseService());

  // The item's properties, as a host reads them all at once.
  QDBusMessage all = host.call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                               {QString("org.kde.StatusNotifierItem")});
  ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
  QVariantMap props;
  all.arguments().at(0).value<QDBusArgument>() >> props;
  EXPECT_EQ(props.value("Id").toString(), "quillmaren");
  EXPECT_EQ(props.value("Status").toString(), "Active");
  EXPECT_EQ(props.value("Title").toString(), "Quillmaren");
  EXPECT_FALSE(props.value("ItemIsMenu").toBool());
  EXPECT_EQ(props.value("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
  {
    const QDBusArgument tip = props.value("ToolTip").value<QDBusArgument>();
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
      int w, h;
      QByteArray b;
      tip.beginStructure();
      tip >> w >> h >> b;
      tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    EXPECT_EQ(title, "Quillmaren");
  }
  // Every size of the island, ARGB32 in network byte order: alpha first, whatever the machine.
  const QDBusArgument pixmaps = props.value("IconPixmap").value<QDBusArgument>();
  QList<int> sizes;
  pixmaps.beginArray();
  while (!pixmaps.atEnd()) {
    int w = 0, h = 0;
    QByteArray bytes;
    pixmaps.beginStructure();
    pixmaps >> w >> h >> bytes;
    pixmaps.endStructure();
    sizes << w;
    ASSERT_EQ(w, h);
    ASSERT_EQ(bytes.size(), w * h * 4);
    const QImage expected = TrayParts::icon(w).convertToFormat(QImage::Format_ARGB32);
    int partlyClear = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const QRgb c = expected.pixel(x, y);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + 4 * (y * w + x);
        ASSERT_EQ(QList<int>({p[0], p[1], p[2], p[3]}), QList<int>({qAlpha(c), qRed(c), qGreen(c), qBlue(c)}))
            << w << " at " << x << "," << y;
        if (qAlpha(c) > 0 && qAlpha(c) < 255) ++partlyClear;
      }
    }
    EXPECT_GT(partlyClear, 0) << "the picture tells the byte orders apart";
  }
  pixmaps.endArray();
  EXPECT_EQ(sizes, QList<int>({16, 22, 24, 32, 48}));

  // The menu: titles, separators, a picture where the entry has one, mnemonics kept literal.
  QDBusMessage layout =
      host.call(service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
  ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
  ASSERT_EQ(layout.signature(), "u(ia{sv}av)");
  const uint revision = layout.arguments().at(0).toUInt();
  const Node root = readNode(layout.arguments().at(1).value<QDBusArgument>());
  EXPECT_EQ(root.id, 0);
  EXPECT_EQ(root.props.value("children-display").toString(), "submenu");
  EXPECT_EQ(labels(root), (QStringList{"Settings…", "-", "Timer__5 & more", "Quit"}));
  ASSERT_EQ(root.children.size(), 4);
  const QByteArray png = root.children[0].props.value("icon-data").toByteArray();
  EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(16, 16));
  EXPECT_FALSE(root.children[3].props.contains("icon-data"));
  QDBusMessage group = host.call(service, "/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties",
                                 {QVariant::fromValue(QList<int>{2, 4}), QStringList{"type", "label"}});
  ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
  EXPECT_EQ(group.signature(), "a(ia{sv})");

  // Clicks run their entry; a separator or an unknown id runs nothing; Activate is the left click.
  const struct {
    int id;
    QString ran;
    bool error;
  } clicks[] = {{3, "timer", false}, {2, "", false}, {99, "", true}, {1, "settings", false}};
  for (const auto& c : clicks) {
    ran.clear();
    QDBusMessage r = host.call(service, "/MenuBar", "com.canonical.dbusmenu", "Event",
                               {c.id, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_EQ(r.type() == QDBusMessage::ErrorMessage, c.error) << c.id;
    if (c.ran.isEmpty()) {
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      EXPECT_TRUE(ran.isEmpty()) << c.id;
    } else {
      EXPECT_TRUE(waitFor([&] { return ran == QStringList{c.ran}; })) << c.id;
    }
  }
  EXPECT_EQ(host.call(service, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", {0}).type(),
            QDBusMessage::ReplyMessage);
  host.call(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {10, 10});
  EXPECT_TRUE(waitFor([&] { return activations == 1; }));

  // A rebuild (remove, then show, as a language change does) keeps the item and announces the layout.
  SignalLog log;
  ASSERT_TRUE(host.bus.connect(service, "/MenuBar", "com.canonical.dbusmenu", "LayoutUpdated", &log,
                               SLOT(layoutUpdated(uint, int))));
  tray->remove();
  ASSERT_TRUE(tray->show("Quillmaren", {{"Réglages…", "gear", [&] { ran << "réglages"; }}}, [] {}));
  ASSERT_TRUE(waitFor([&] { return !log.revisions.isEmpty(); }));
  EXPECT_GT(log.revisions.last(), revision);
  EXPECT_EQ(host.bus.interface()->serviceOwner(service).value(), QDBusConnection::sessionBus().baseService());
  layout = host.call(service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
  EXPECT_GT(layout.arguments().at(0).toUInt(), revision);
  EXPECT_EQ(labels(readNode(layout.arguments().at(1).value<QDBusArgument>())), QStringList{"Réglages…"});
  EXPECT_EQ(host.watcher.registered.size(), 1);

  // The panel restarts: its new watcher hears from the item again.
  host.bus.unregisterService(kWatcher);
  ASSERT_TRUE(host.bus.registerService(kWatcher));
  ASSERT_TRUE(waitFor([&] { return host.watcher.registered.size() == 2; }));
  EXPECT_EQ(host.watcher.registered.last(), service);

  // Removed: the name leaves the bus.
  tray->remove();
  EXPECT_TRUE(waitFor([&] { return !host.bus.interface()->isServiceRegistered(service).value(); }));
}

namespace {
// Closed menus let go of their engine with deleteLater: the tests' own loops do not run those.
void dropClosedMenus() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickWindow* menuWindow() {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->objectName() == "trayMenu" && w->isVisible()) return qobject_cast<QQuickWindow*>(w);
  return nullptr;
}
}  // namespace

// The menu the application draws itself (ContextMenu from a host, an XEmbed right click): the
// keyboard skips separators and wraps, Return runs the entry and closes, Escape or focus elsewhere
// closes without running anything.
TEST(TrayMenu, KeyboardChoosesEscapeAndFocusLossClose) {
  TempHome home;
  QmlWarnings::start();
  Host host;
  ASSERT_TRUE(host.startWatcher());
  QStringList ran;
  std::unique_ptr<TrayHost> tray = TrayHost::system();
  ASSERT_TRUE(tray->show("Quillmaren",
                         {{"One", {}, [&] { ran << "one"; }},
                          {{}, {}, {}, true},
                          {"Two", {}, [&] { ran << "two"; }},
                          {"Three", {}, [&] { ran << "three"; }}},
                         [] {}));
  ASSERT_TRUE(waitFor([&] { return host.watcher.registered.size() == 1; }));
  const QString service = host.watcher.registered.first();
  auto openMenu = [&] {
    host.call(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", {40, 30});
    return waitFor([] { return menuWindow() && menuWindow()->isExposed() && menuWindow()->isActive(); });
  };

  const struct {
    QList<int> keys;
    QStringList ran;
  } cases[] = {
      {{Qt::Key_Down, Qt::Key_Return}, {"one"}},
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, {"two"}},  // over the separator
      {{Qt::Key_Up, Qt::Key_Return}, {"three"}},                // from the end
      {{Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, {"three"}},  // wraps
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape}, {}},       // nothing runs
  };
  for (const auto& c : cases) {
    ran.clear();
    ASSERT_TRUE(openMenu());
    QQuickWindow* window = menuWindow();
    EXPECT_GE(window->position().x(), 40 - window->width());
    for (int key : c.keys) QTest::keyClick(window, Qt::Key(key));
    EXPECT_TRUE(waitFor([] { return !TrayMenuPopup::isOpen(); }));
    if (c.ran.isEmpty()) {
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      EXPECT_TRUE(ran.isEmpty());
    } else {
      EXPECT_TRUE(waitFor([&] { return ran == c.ran; })) << ran.join(',').toStdString();
    }
  }

  // Another window taking the focus closes the menu.
  ASSERT_TRUE(openMenu());
  QWindow other;
  other.resize(50, 50);
  other.show();
  other.requestActivate();
  EXPECT_TRUE(waitFor([] { return !TrayMenuPopup::isOpen(); }));
  EXPECT_TRUE(ran.isEmpty());
  dropClosedMenus();
  QmlWarnings::stop();
  // The offscreen platform cannot grab; the menu's view loads and runs without a warning.
  const QStringList warnings =
      QmlWarnings::list().filter(QRegularExpression("^(?!This plugin does not support grabbing)"));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

#ifdef QM_TEST_HAVE_XCB
namespace {
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return a;
}

// A system tray manager as a small panel runs one: owns the screen's tray selection, announces it,
// and embeds each icon that asks to dock.
class FakeTrayManager {
 public:
  FakeTrayManager() {
    c_ = xcb_connect(nullptr, nullptr);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    selection_ = internAtom(c_, "_NET_SYSTEM_TRAY_S0");
    opcode_ = internAtom(c_, "_NET_SYSTEM_TRAY_OPCODE");
    xembedInfo_ = internAtom(c_, "_XEMBED_INFO");
  }
  ~FakeTrayManager() {
    stop();
    xcb_disconnect(c_);
  }

  // A panel strip at the screen's top right, then the selection and the announcement.
  void start() {
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {0x203040, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 1000, 0, 120, 32, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, window_);
    xcb_set_selection_owner(c_, window_, selection_, XCB_CURRENT_TIME);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = screen_->root;
    m.type = internAtom(c_, "MANAGER");
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = selection_;
    m.data.data32[2] = window_;
    xcb_send_event(c_, false, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c_);
  }
  void stop() {
    if (window_ == XCB_NONE) return;
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
    window_ = XCB_NONE;
    docked = XCB_NONE;
  }

  // Reads what arrived. A dock request embeds the icon at the strip's left; it is shown once its
  // XEmbed info says so.
  void poll() {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      const int type = ev->response_type & 0x7f;
      if (type == XCB_CLIENT_MESSAGE) {
        auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
        if (cm->type == opcode_ && cm->data.data32[1] == 0 && window_ != XCB_NONE) {
          docked = cm->data.data32[2];
          ++dockRequests;
          const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
          xcb_change_window_attributes(c_, docked, XCB_CW_EVENT_MASK, &events);
          // As real trays do: the icon outlives the manager, handed back to the root window.
          xcb_change_save_set(c_, XCB_SET_MODE_INSERT, docked);
          xcb_reparent_window(c_, docked, window_, 4, 4);
          const uint32_t size[] = {24, 24};
          xcb_configure_window(c_, docked, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
          mapIfAsked();
        }
      } else if (type == XCB_PROPERTY_NOTIFY) {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p->window == docked && p->atom == xembedInfo_) mapIfAsked();
      }
      free(ev);
    }
  }
  void mapIfAsked() {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, false, docked, xembedInfo_, xembedInfo_, 0, 2), nullptr);
    const bool mapped = r && xcb_get_property_value_length(r) >= 8 &&
                        (static_cast<const uint32_t*>(xcb_get_property_value(r))[1] & 1);
    free(r);
    if (mapped) xcb_map_window(c_, docked);
    xcb_flush(c_);
  }
  bool dockedViewable() {
    if (docked == XCB_NONE) return false;
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, docked), nullptr);
    const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return viewable;
  }

  xcb_window_t docked = XCB_NONE;
  int dockRequests = 0;

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t selection_ = XCB_NONE, opcode_ = XCB_NONE, xembedInfo_ = XCB_NONE;
};

QString windowArg(xcb_window_t w) {
  return QString::number(w);
}
}  // namespace
#endif

TEST(TrayXEmbed, DocksClicksShowsItsMenuAndFollowsANewManager) {
#ifndef QM_TEST_HAVE_XCB
  GTEST_SKIP() << "built without xcb";
#else
  QM_EXPECT_CHILD_ON_X("TrayXEmbedChild.*");
#endif
}

TEST(TrayXEmbedChild, OnXvfb) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "only runs inside the virtual X server";
#ifdef QM_TEST_HAVE_XCB
  TempHome home;
  // No tray at all: the application runs without one.
  EXPECT_FALSE(TrayHost::system()->show("Quillmaren", {}, [] {}));

  FakeTrayManager manager;
  manager.start();
  QStringList calls;
  StatusMenu menu(TrayHost::system(), {[&] { calls << "settings"; }, [&] { calls << "onboarding"; },
                                       [&](int m) { calls << QString("timer %1").arg(m); },
                                       [&] { calls << "stop"; }, [&] { calls << "quit"; }});
  L10n::setChoice("en");
  menu.update(true);
  ASSERT_TRUE(menu.inTray());
  ASSERT_TRUE(waitFor([&] {
    manager.poll();
    return manager.dockedViewable();
  }));
  const QString icon = windowArg(manager.docked);

  // The island is drawn in the tray's slot.
  ASSERT_TRUE(waitFor([&] {
    const QImage shot = XSession::grab();
    return shot.pixelColor(1000 + 4 + 12, 4 + 6) == QColor(Qt::white);
  })) << "no island in the tray";

  // The pointer resting on the icon shows the tooltip beside it; leaving hides it.
  auto tip = [] {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->objectName() == "trayTip" && w->isVisible()) return w;
    return static_cast<QWindow*>(nullptr);
  };
  ASSERT_TRUE(XSession::xdotool({"mousemove", "--window", icon, "12", "12"}));
  ASSERT_TRUE(waitFor([&] { return tip() != nullptr; }));
  EXPECT_EQ(tip()->title(), "Quillmaren");
  QImage tipShot;
  ASSERT_TRUE(waitFor([&] {
    tipShot = XSession::grab();
    return tip() && tipShot.pixelColor(tip()->geometry().topLeft() + QPoint(2, 2)) == QColor("#f7f7f7");
  }));
  tipShot.save(artefacts() + "/tray-xembed-tooltip.png");
  EXPECT_LE(tip()->geometry().bottom(), 799);
  ASSERT_TRUE(XSession::xdotool({"mousemove", "300", "500"}));
  EXPECT_TRUE(waitFor([&] { return tip() == nullptr; }));

  // A left click opens the settings.
  ASSERT_TRUE(XSession::xdotool({"mousemove", "--window", icon, "12", "12", "click", "1"}));
  ASSERT_TRUE(waitFor([&] { return calls == QStringList{"settings"}; }));

  // A right click opens the menu; the keyboard chooses in it.
  const struct {
    const char* language;
    QStringList keys;
    QString call;
  } languages[] = {{"en", {"Down", "Down", "Return"}, "onboarding"}, {"de", {"Escape"}, ""}};
  for (const auto& l : languages) {
    L10n::setChoice(l.language);
    calls.clear();
    ASSERT_TRUE(XSession::xdotool({"mousemove", "--window", icon, "12", "12", "click", "3"}));
    ASSERT_TRUE(
        waitFor([] { return menuWindow() && menuWindow()->isExposed() && menuWindow()->isActive(); }));
    const QString shotPath = artefacts() + QString("/tray-xembed-menu-%1.png").arg(l.language);
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
      shot = XSession::grab();
      const QRect r = menuWindow()->geometry();
      return shot.pixelColor(r.left() + 2, r.bottom() - 3) == QColor("#f7f7f7");
    }));
    shot.save(shotPath);
    ASSERT_TRUE(XSession::xdotool(QStringList{"key"} + l.keys));
    ASSERT_TRUE(waitFor([] { return !TrayMenuPopup::isOpen(); }));
    if (l.call.isEmpty()) {
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      EXPECT_TRUE(calls.isEmpty()) << l.language;
    } else {
      EXPECT_TRUE(waitFor([&] { return calls == QStringList{l.call}; })) << l.language;
    }
  }

  // A press outside the menu closes it.
  ASSERT_TRUE(XSession::xdotool({"mousemove", "--window", icon, "12", "12", "click", "3"}));
  ASSERT_TRUE(waitFor([] { return menuWindow() && menuWindow()->isExposed(); }));
  ASSERT_TRUE(XSession::xdotool({"mousemove", "200", "600", "click", "1"}));
  EXPECT_TRUE(waitFor([] { return !TrayMenuPopup::isOpen(); }));

  // The panel restarts: the icon docks with the new manager.
  manager.stop();
  FakeTrayManager next;
  next.start();
  ASSERT_TRUE(waitFor([&] {
    next.poll();
    return next.dockedViewable();
  }));
  EXPECT_EQ(next.dockRequests, 1);
  calls.clear();
  ASSERT_TRUE(XSession::xdotool({"mousemove", "--window", windowArg(next.docked), "12", "12", "click", "1"}));
  EXPECT_TRUE(waitFor([&] { return calls == QStringList{"settings"}; }));
  menu.update(false);
  dropClosedMenus();
#endif
}

#include "TrayTest.moc"
