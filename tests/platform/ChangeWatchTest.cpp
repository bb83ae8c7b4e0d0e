#include "agents/AgentAsks.h"
#include "platform/CameraUse.h"
#include "platform/DesktopWindows.h"
#include "platform/NetInterfaces.h"
#include "platform/ReadyFd.h"
#include "support/XSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#ifdef QM_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
// Lets the event loop see what came on the watched descriptors, as the application's loop does
// between two ticks.
void settle() {
  QCoreApplication::processEvents();
}

// Calls `probe` until it holds or ten seconds passed, the event loop running in between.
template <typename F>
bool eventually(F probe) {
  QDeadlineTimer deadline(10000);
  while (!probe()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
    settle();
  }
  return true;
}

// The application's mode: its event loop runs between two questions.
struct LoopRuns {
  LoopRuns() { ReadyFd::setLoopRuns(true); }
  ~LoopRuns() { ReadyFd::setLoopRuns(false); }
  LoopRuns(const LoopRuns&) = delete;
  LoopRuns& operator=(const LoopRuns&) = delete;
};

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
}  // namespace

TEST(ReadyFd, ReadableOnlyOnceTheLoopSawSomethingCome) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_NONBLOCK | O_CLOEXEC), 0);
  char c = 0;
  {
    LoopRuns loop;
    ReadyFd ready(p[0]);
    EXPECT_TRUE(ready.take());  // the first question reads; the loop tells from then on
    ASSERT_TRUE(ready.told());
    settle();
    EXPECT_FALSE(ready.take());
    ASSERT_EQ(::write(p[1], "a", 1), 1);
    EXPECT_FALSE(ready.take());  // the loop has not run yet
    settle();
    EXPECT_TRUE(ready.take());
    EXPECT_FALSE(ready.take());
    // Left unread: heard again on the next pass, not lost.
    settle();
    EXPECT_TRUE(ready.take());
    ASSERT_EQ(::read(p[0], &c, 1), 1);
    settle();
    EXPECT_FALSE(ready.take());

    // Asked from another thread: still heard afterwards.
    ASSERT_EQ(::write(p[1], "b", 1), 1);
    settle();
    bool taken = false;
    std::thread([&] {
      taken = ready.take();
      ASSERT_EQ(::read(p[0], &c, 1), 1);
    }).join();
    EXPECT_TRUE(taken);
    ASSERT_EQ(::write(p[1], "c", 1), 1);
    EXPECT_TRUE(eventually([&] { return ready.take(); }));
    ASSERT_EQ(::read(p[0], &c, 1), 1);
  }

  // Before the application's loop runs (a command-line mode), and first asked off the main thread:
  // every answer is yes.
  {
    ReadyFd ready(p[0]);
    EXPECT_TRUE(ready.take() && ready.take());
    EXPECT_FALSE(ready.told());
  }
  LoopRuns loop;
  bool told = true, always = false;
  std::thread([&] {
    ReadyFd ready(p[0]);
    always = ready.take() && ready.take();
    told = ready.told();
  }).join();
  EXPECT_FALSE(told);
  EXPECT_TRUE(always);
  ::close(p[0]);
  ::close(p[1]);
}

TEST(VideoNodeWatch, ListsAgainOnlyWhenAVideoNameComesOrGoes) {
  LoopRuns loop;
  QTemporaryDir dev;
  VideoNodeWatch watch(dev.path(), 3600);
  EXPECT_FALSE(watch.present());
  EXPECT_EQ(watch.listings(), 1);
  touch(dev.filePath("null"));
  touch(dev.filePath("tty0"));
  EXPECT_FALSE(watch.present());
  EXPECT_FALSE(watch.present());
  EXPECT_EQ(watch.listings(), 1);  // other nodes do not count
  touch(dev.filePath("video0"));
  EXPECT_TRUE(eventually([&] { return watch.present(); }));
  EXPECT_EQ(watch.listings(), 2);
  ASSERT_TRUE(QFile::rename(dev.filePath("video0"), dev.filePath("media0")));
  EXPECT_TRUE(eventually([&] { return !watch.present(); }));
  touch(dev.filePath("video2"));
  ASSERT_TRUE(QFile::remove(dev.filePath("video2")));
  settle();
  EXPECT_FALSE(watch.present());
  EXPECT_GE(watch.listings(), 4);
}

TEST(VideoNodeWatch, KnownAnswersOnlyWhatNeedsNoListing) {
  LoopRuns loop;
  QTemporaryDir dev;
  VideoNodeWatch watch(dev.path(), 3600);
  EXPECT_EQ(watch.known(), std::nullopt);  // never listed
  EXPECT_FALSE(watch.present());
  EXPECT_EQ(watch.known(), false);
  touch(dev.filePath("tty1"));
  settle();
  EXPECT_EQ(watch.known(), false);
  touch(dev.filePath("video0"));
  EXPECT_EQ(watch.known(), false);  // not read before the event loop saw it come
  settle();
  EXPECT_EQ(watch.known(), std::nullopt);  // a video name came: only a listing tells
  EXPECT_EQ(watch.known(), std::nullopt);
  EXPECT_EQ(watch.listings(), 1);
  EXPECT_TRUE(watch.present());
  EXPECT_EQ(watch.known(), true);

  // Without a watch nothing is known without a listing.
  VideoNodeWatch missing(dev.filePath("none"), 3600);
  EXPECT_FALSE(missing.present());
  EXPECT_EQ(missing.known(), std::nullopt);
}

TEST(VideoNodeWatch, ListsEachTimeWithoutAWatchAndAfterTheSafetyTime) {
  QTemporaryDir base;
  const QString dev = base.filePath("dev");
  VideoNodeWatch missing(dev, 3600);
  EXPECT_FALSE(missing.present());
  ASSERT_TRUE(QDir().mkpath(dev));
  touch(dev + "/video0");
  EXPECT_TRUE(missing.present());  // nothing to watch: listed again
  EXPECT_EQ(missing.listings(), 2);

  VideoNodeWatch slow(dev, 1);
  EXPECT_TRUE(slow.present());
  EXPECT_TRUE(eventually([&] { return slow.present() && slow.listings() >= 2; }));

  // The same answer as one listing, through the holders search.
  EXPECT_EQ(CameraUse::holders(base.path(), 0, slow), CameraUse::holders(base.path(), 0, dev));
}

TEST(CameraUse, AProcessTableWithoutFoldersIsUnreadable) {
  QTemporaryDir base;
  const QString dev = base.filePath("dev");
  ASSERT_TRUE(QDir().mkpath(dev));
  touch(dev + "/video0");
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    bool answers;  // a list, not "cannot tell"
  };
  const std::vector<Case> cases = {
      {"missing", [](const QString&) {}, false},
      {"empty", [](const QString& p) { QDir().mkpath(p); }, false},
      {"files only",
       [](const QString& p) {
         QDir().mkpath(p);
         touch(p + "/stat");
         touch(p + "/uptime");
       },
       false},
      {"a link to a folder",
       [&](const QString& p) {
         QDir().mkpath(p);
         QFile::link(dev, p + "/self");
       },
       true},
      {"a process", [](const QString& p) { QDir().mkpath(p + "/42/fd"); }, true},
  };
  for (const Case& c : cases) {
    const QString root = base.filePath(c.name);
    c.make(root);
    EXPECT_EQ(CameraUse::holders(root, 0, dev).has_value(), c.answers) << c.name;
    // Without a camera the same table gives the same answer, and nothing is in use.
    EXPECT_EQ(CameraUse::withoutVideoNode(root), c.answers ? std::optional(QList<qint32>{}) : std::nullopt)
        << c.name;
  }
}

namespace {
std::vector<char> message(quint16 type) {
  std::vector<char> out(NLMSG_SPACE(sizeof(ifinfomsg)), 0);
  auto* h = reinterpret_cast<nlmsghdr*>(out.data());
  h->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  h->nlmsg_type = type;
  return out;
}

std::vector<char> joined(std::initializer_list<quint16> types) {
  std::vector<char> out;
  for (quint16 t : types) {
    const std::vector<char> m = message(t);
    out.insert(out.end(), m.begin(), m.end());
  }
  return out;
}
}  // namespace

TEST(NetInterfaceWatch, DecodesLinkAndAddressAnnouncements) {
  struct Case {
    std::vector<char> data;
    bool change;
  };
  std::vector<char> cut = message(RTM_NEWLINK);
  cut.resize(8);  // shorter than a header
  std::vector<char> lying = message(RTM_NEWADDR);
  reinterpret_cast<nlmsghdr*>(lying.data())->nlmsg_len = 4096;  // claims more than there is
  const std::vector<Case> cases = {
      {joined({RTM_NEWLINK}), true},
      {joined({RTM_DELLINK}), true},
      {joined({RTM_NEWADDR}), true},
      {joined({RTM_DELADDR}), true},
      {joined({RTM_NEWROUTE}), false},
      {joined({NLMSG_NOOP, NLMSG_DONE}), false},
      {joined({NLMSG_DONE, RTM_DELADDR}), true},
      {{}, false},
      {cut, false},
      {lying, false},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(NetInterfaces::isChange(cases[i].data.data(), cases[i].data.size()), cases[i].change) << i;
}

TEST(NetInterfaceWatch, ReadsAgainOnlyAfterAnAnnouncedChange) {
  LoopRuns loop;
  int pair[2];
  // Datagrams like netlink's, and an end once the other side closes.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  int calls = 0;
  bool fail = false;
  NetInterfaceWatch watch(
      pair[0],
      [&]() -> std::optional<QList<NetInterface>> {
        ++calls;
        if (fail) return std::nullopt;
        return QList<NetInterface>{{QStringLiteral("tun%1").arg(calls), true, true, QStringLiteral("tun")}};
      },
      3600);
  auto send = [&](const std::vector<char>& m) {
    ASSERT_EQ(::send(pair[1], m.data(), m.size(), 0), ssize_t(m.size()));
    settle();
  };

  EXPECT_EQ(watch.read()->value(0).name, "tun1");
  EXPECT_EQ(watch.read()->value(0).name, "tun1");
  send(joined({RTM_NEWROUTE}));
  EXPECT_EQ(watch.read()->value(0).name, "tun1");  // routes say nothing of interfaces
  send(joined({RTM_NEWADDR}));
  send(joined({RTM_NEWLINK}));
  EXPECT_EQ(watch.read()->value(0).name, "tun2");  // two announcements, one read
  EXPECT_EQ(watch.reads(), 2);

  // A failed read is no answer to keep.
  fail = true;
  send(joined({RTM_DELLINK}));
  EXPECT_FALSE(watch.read());
  fail = false;
  EXPECT_EQ(watch.read()->value(0).name, "tun4");
  EXPECT_EQ(watch.read()->value(0).name, "tun4");

  // A socket that ends: read each time.
  ::close(pair[1]);
  settle();
  EXPECT_EQ(watch.read()->value(0).name, "tun5");
  EXPECT_EQ(watch.read()->value(0).name, "tun6");
}

TEST(NetInterfaceWatch, ReadsAgainAfterTheSafetyTime) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
  int calls = 0;
  NetInterfaceWatch watch(
      pair[0], [&]() -> std::optional<QList<NetInterface>> { return QList<NetInterface>(++calls); }, 1);
  watch.read();
  EXPECT_TRUE(eventually([&] { return watch.read()->size() >= 2; }));
  ::close(pair[1]);
}

TEST(NetInterfaceWatch, TheRealSocketAnswersLikeOneRead) {
  NetInterfaceWatch watch;
  const auto direct = NetInterfaces::read();
  ASSERT_TRUE(direct);
  const auto watched = watch.read();
  ASSERT_TRUE(watched);
  EXPECT_EQ(watched->size(), direct->size());
}

#ifdef QM_TEST_HAVE_XCB
namespace {
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

void sync(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
}  // namespace

TEST(DesktopWindowList, FetchesTheListOnlyAfterTheRootSaysItChanged) {
  LoopRuns loop;
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  QProcess server;
  const QByteArray display = XSession::startAndReadLine(
      server, xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
  ASSERT_FALSE(display.isEmpty());
  const QByteArray name = ":" + display;
  xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t clients = internAtom(c, "_NET_CLIENT_LIST"), pid = internAtom(c, "_NET_WM_PID"),
                   active = internAtom(c, "_NET_ACTIVE_WINDOW");
  auto window = [&](uint32_t processId, const char* cls, size_t clsLength) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pid, XCB_ATOM_CARDINAL, 32, 1, &processId);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(clsLength), cls);
    return w;
  };
  const xcb_window_t one = window(4242, "term\0Term", 10), two = window(77, "mail\0Mail", 10);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, clients, XCB_ATOM_WINDOW, 32, 1, &one);
  sync(c);

  DesktopWindowList list(name);
  EXPECT_EQ(list.read(), (QList<DesktopWindow>{{4242, "term", "Term", one}}));
  EXPECT_EQ(list.read(), (QList<DesktopWindow>{{4242, "term", "Term", one}}));
  EXPECT_EQ(list.fetches(), 1);

  // Another root property changes: no fetch.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, active, XCB_ATOM_WINDOW, 32, 1, &one);
  sync(c);
  XSession::pause(200);
  list.read();
  EXPECT_EQ(list.fetches(), 1);

  const xcb_window_t both[] = {one, two};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, clients, XCB_ATOM_WINDOW, 32, 2, both);
  sync(c);
  EXPECT_TRUE(eventually([&] { return list.read().size() == 2; }));
  EXPECT_EQ(list.read(), (QList<DesktopWindow>{{4242, "term", "Term", one}, {77, "mail", "Mail", two}}));
  EXPECT_EQ(list.fetches(), 2);

  // The server goes away: no windows, as without a display.
  xcb_disconnect(c);
  XSession::stop(server);
  EXPECT_TRUE(eventually([&] { return list.read().isEmpty(); }));
  EXPECT_TRUE(DesktopWindowList(":" + display).read().isEmpty());
}

// The agent runs under a shell in a terminal; the terminal's window is asked forward, as a pager
// asks, and the other window is left alone. The test plays the window manager: it takes the
// requests sent to the root window.
TEST(DesktopWindowList, AgentsTerminalWindowIsAskedForwardFromTheHooksParents) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  QProcess server, terminal;
  const QByteArray display = XSession::startAndReadLine(
      server, xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
  ASSERT_FALSE(display.isEmpty());
  // The shell stands for the terminal, its child for the agent's hook.
  const QByteArray agentPid =
      XSession::startAndReadLine(terminal, "/bin/sh", {"-c", "sleep 300 & echo $!; wait"});
  ASSERT_FALSE(agentPid.isEmpty());
  const QByteArray name = ":" + display;
  xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &redirect);
  const xcb_atom_t clients = internAtom(c, "_NET_CLIENT_LIST"), pidAtom = internAtom(c, "_NET_WM_PID"),
                   active = internAtom(c, "_NET_ACTIVE_WINDOW");
  auto window = [&](uint32_t processId) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &processId);
    return w;
  };
  const xcb_window_t other = window(uint32_t(QCoreApplication::applicationPid()));
  const xcb_window_t term = window(uint32_t(terminal.processId()));
  const xcb_window_t both[] = {other, term};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, clients, XCB_ATOM_WINDOW, 32, 2, both);
  sync(c);

  const qint32 agent = agentPid.toInt();
  const AgentAsks::Activator activate = [&](qint32 p) { return activateWindowOf(p, name); };
  EXPECT_TRUE(AgentAsks::focusHost(agent, activate));
  std::optional<xcb_client_message_event_t> asked;
  EXPECT_TRUE(eventually([&] {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
        asked = *reinterpret_cast<xcb_client_message_event_t*>(e);
      std::free(e);
    }
    return asked.has_value();
  }));
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->type, active);
  EXPECT_EQ(asked->window, term);
  EXPECT_EQ(asked->data.data32[0], 2u);  // a pager's request

  // A process without a window anywhere up its parents: nothing is asked.
  EXPECT_FALSE(activateWindowOf(agent, name).has_value());
  EXPECT_FALSE(activateWindowOf(agent, ":999").has_value());
  xcb_disconnect(c);
  XSession::stop(terminal);
  XSession::stop(server);
}
#endif
