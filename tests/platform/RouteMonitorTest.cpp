// The routing-table network monitor: route dumps read from fixtures, and the live kernel table of a
// private network namespace changed with ip(8).
#include "platform/linux/NetworkMonitors.h"
#include "support/DBusMock.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <QCoreApplication>
#include <QProcess>

namespace {
// The defaults describe a plain default route: prefix length 0 matches every address, in the main
// table, through interface 3. Cases override single fields, and designated initialisers must name
// them in the order declared here.
struct Route {
  unsigned char dstLen = 0;
  unsigned char type = RTN_UNICAST;
  unsigned char table = RT_TABLE_MAIN;
  unsigned flags = 0;
  int oif = 3;  // 0: no interface attribute
  std::optional<quint32> metric;
  // The table field in the route header is one byte wide, so larger table numbers need this
  // attribute. Where both are present the attribute decides: header 252 with attribute
  // RT_TABLE_MAIN counts, the main table with attribute 100 does not.
  std::optional<quint32> tableAttr;
};

void addAttr(QByteArray& msg, unsigned short type, quint32 value) {
  rtattr a{};
  // The length covers the attribute's header and value, 4 + 4 = 8 bytes. That is already a
  // multiple of four, so the next attribute can follow without padding.
  a.rta_len = RTA_LENGTH(sizeof value);
  a.rta_type = type;
  msg.append(reinterpret_cast<const char*>(&a), sizeof a);
  msg.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Builds one message as the kernel lays it out. The body comes first because the header holds the
// total length: for Route{} that is 16 for the header, 12 for rtmsg and 8 for the interface, 36
// bytes.
QByteArray message(const Route& r) {
  QByteArray body;
  rtmsg m{};
  m.rtm_family = AF_INET;
  m.rtm_dst_len = r.dstLen;
  m.rtm_type = r.type;
  m.rtm_table = r.table;
  m.rtm_flags = r.flags;
  body.append(reinterpret_cast<const char*>(&m), sizeof m);
  if (r.tableAttr) addAttr(body, RTA_TABLE, *r.tableAttr);
  if (r.metric) addAttr(body, RTA_PRIORITY, *r.metric);
  if (r.oif) addAttr(body, RTA_OIF, quint32(r.oif));
  nlmsghdr h{};
  h.nlmsg_len = NLMSG_LENGTH(body.size());
  h.nlmsg_type = RTM_NEWROUTE;
  QByteArray out(reinterpret_cast<const char*>(&h), sizeof h);
  out += body;
  // The next message in a dump starts at an aligned offset, so the gap is filled with zeros while
  // nlmsg_len keeps the unpadded length.
  out.resize(NLMSG_ALIGN(out.size()), '\0');
  return out;
}

QByteArray done() {
  nlmsghdr h{};
  h.nlmsg_len = NLMSG_LENGTH(0);
  h.nlmsg_type = NLMSG_DONE;
  return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

std::optional<int> best(const QByteArray& dump) {
  return RouteNetworkMonitor::defaultRouteInterface(dump.constData(), size_t(dump.size()));
}
}  // namespace

TEST(RouteMonitor, DefaultRouteInDumps) {
  struct Case {
    const char* what;
    QList<Route> routes;
    std::optional<int> expected;
  };
  const QList<Case> cases = {
      {"no routes", {}, std::nullopt},
      {"a default route", {Route{}}, 3},
      {"only a subnet route", {Route{.dstLen = 24}}, std::nullopt},
      {"a default route of another table", {Route{.table = RT_TABLE_LOCAL}}, std::nullopt},
      {"an unreachable default", {Route{.type = RTN_UNREACHABLE}}, std::nullopt},
      {"a default over a link that is down", {Route{.flags = RTNH_F_LINKDOWN}}, std::nullopt},
      {"the lowest metric wins",
       {Route{.oif = 2, .metric = 600}, Route{.oif = 5, .metric = 100}, Route{.oif = 7, .metric = 300}},
       5},
      {"the table attribute names the main table", {Route{.table = 252, .tableAttr = RT_TABLE_MAIN}}, 3},
      {"the table attribute names another table", {Route{.tableAttr = 100}}, std::nullopt},
      {"a default with no interface named", {Route{.oif = 0}}, 0},
  };
  for (const Case& c : cases) {
    QByteArray dump;
    for (const Route& r : c.routes) dump += message(r);
    dump += done();
    EXPECT_EQ(best(dump), c.expected) << c.what;
  }

  // Reading stops at the end marker and at a message cut short; garbage never reads as a route.
  EXPECT_EQ(best(done() + message(Route{})), std::nullopt);
  // The second message is 44 bytes long and loses 6, so its header promises more than is left.
  // Only the first, whole one may count, which gives 4 and not 9.
  QByteArray cut = message(Route{.oif = 4}) + message(Route{.oif = 9, .metric = 0});
  cut.chop(6);
  EXPECT_EQ(best(cut), 4);
  // Twelve bytes are fewer than the 16 of a netlink header, so the huge length they seem to
  // announce must not be followed.
  EXPECT_EQ(best(QByteArray("\xff\xff\xff\xff garbage", 12)), std::nullopt);
  EXPECT_EQ(best(QByteArray()), std::nullopt);
}

// Runs inside a private user and network namespace started by the test below.
TEST(RouteMonitor, NamespaceInner) {
  // The steps below change the routing table, so an ordinary run skips them. Only the outer test
  // sets this variable, for a child in its own namespace.
  if (qEnvironmentVariable("QM_ROUTE_NETNS") != QStringLiteral("1")) GTEST_SKIP() << "runs in a namespace";
  auto ip = [](const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
  };
  RouteNetworkMonitor monitor;
  // No event loop has run yet, so the constructor itself must have read the table. The assertion
  // also guards the dereference in the next check.
  ASSERT_TRUE(monitor.current()) << "the routing table was read";
  EXPECT_FALSE(monitor.current()->online) << "a new namespace has no route";

  QList<NetPath> paths;
  QObject::connect(&monitor, &NetworkMonitor::pathChanged, [&](const NetPath& p) { paths << p; });
  // The loopback link starts down in a new namespace, and the kernel refuses a route over a link
  // that is down.
  ASSERT_TRUE(ip({"link", "set", "lo", "up"}));
  ASSERT_TRUE(ip({"route", "add", "default", "dev", "lo"}));
  ASSERT_TRUE(waitFor([&] { return !paths.isEmpty() && paths.last().online; }, 30));
  EXPECT_FALSE(paths.last().wifi);
  EXPECT_EQ(monitor.current(), paths.last());

  ASSERT_TRUE(ip({"route", "del", "default", "dev", "lo"}));
  ASSERT_TRUE(waitFor([&] { return !paths.last().online; }, 30));
  // One path for going online and one for going offline. Raising the link gives no default route
  // and must not be reported.
  EXPECT_EQ(paths.size(), 2) << "each change is told once";
}

TEST(RouteMonitor, FollowsTheKernelTable) {
  QProcess probe;
  // Tries the same kind of namespace first, so that a machine that forbids it, or lacks the tools,
  // skips the test instead of failing it.
  probe.start(QStringLiteral("unshare"), {"-rn", "ip", "route"});
  if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
    GTEST_SKIP() << "no private network namespace here: " << probe.readAllStandardError().toStdString();

  QProcess inner;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QM_ROUTE_NETNS"), QStringLiteral("1"));
  inner.setProcessEnvironment(env);
  // Both output streams are joined so that a failure message shows all the child printed.
  inner.setProcessChannelMode(QProcess::MergedChannels);
  // Starts this same test program again, limited to the inner test.
  inner.start(QStringLiteral("unshare"),
              {"-rn", QCoreApplication::applicationFilePath(), "--gtest_filter=RouteMonitor.NamespaceInner"});
  ASSERT_TRUE(inner.waitForFinished(120000));
  const QString out = QString::fromUtf8(inner.readAll());
  EXPECT_EQ(inner.exitCode(), 0) << out.toStdString();
  // The exit code is not enough: a run whose only test was skipped also ends with 0, but reports 0
  // passed tests.
  EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}
