// Drives the real quillmaren-fanhelper binary on a temporary socket over a fixture hwmon tree, with
// a mock logind on a private system bus.
#include "fan_helper/MockLogind.h"
#include "smc/Fans.h"
#include "smc/HelperProtocol.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

using namespace HelperProtocol;

namespace {
QString helperBinary() {
  return qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren-fanhelper";
}

template <class F>
bool waitFor(F condition, int ms = 20000) {
  return MockLogind::waitFor(condition, ms);
}

// A blocking client speaking the helper's framing; every wait has a deadline.
class Client {
 public:
  ~Client() { close(); }
  // The socket's file appears when the helper binds it, a moment before it listens: a refused
  // connection is tried again for a while (any other failure is final; errno says which).
  bool connectTo(const QString& path) {
    // The zeroed address supplies the terminator that the memcpy leaves out, so the path must be
    // shorter than sun_path.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    for (QDeadlineTimer deadline(10000);;) {
      // A new socket for each try, as one whose connect failed is not reliably usable again.
      fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
      // Closing may overwrite errno, and AnotherUserIsRefused builds its child's exit code from
      // it.
      const int why = errno;
      close();
      errno = why;
      if (why != ECONNREFUSED || deadline.hasExpired()) return false;
      QThread::msleep(20);
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // The reply, or nothing when the helper closed the connection or said nothing in time.
  std::optional<QJsonObject> call(QJsonObject request, int ms = 10000) {
    // The id in the answer is not compared: the next complete frame counts as the reply, so a
    // client should have one request under way at a time.
    request.insert("id", ++id_);
    const QByteArray bytes = frame(request);
    // Without MSG_NOSIGNAL, writing to a connection the helper has closed would end the whole test
    // program with SIGPIPE. A partial send counts as no answer.
    if (::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
      return std::nullopt;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      // Looks in the reader before polling: an earlier recv may already have brought this frame,
      // and then the socket would stay silent until the deadline.
      if (auto m = reader_.next()) return m;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero means the helper closed the connection, a negative value that the read failed.
      if (n <= 0) return std::nullopt;
      reader_.append(QByteArray(buf, int(n)));
    }
    // The last recv may have completed a frame just as the deadline passed.
    return reader_.next();
  }
  // Null is the helper's word for success, so a lost connection has to look different and becomes
  // a string. An answer without a "reply" gives an undefined value, for which isNull() is false
  // too.
  QJsonValue reply(const QJsonObject& request) {
    const auto r = call(request);
    return r ? r->value("reply") : QJsonValue(QStringLiteral("<no answer>"));
  }

 private:
  int fd_ = -1;
  int id_ = 0;
  FrameReader reader_;
};

// rpm is a double so that a test can send a fraction, such as 1500.5, and see it rejected.
QJsonObject setFan(int fan, double rpm) {
  return {{"command", "setFan"}, {"fan", fan}, {"rpm", rpm}};
}
QJsonObject setAutoOf(int fan) {
  return {{"command", "setAuto"}, {"fan", fan}};
}
const QJsonObject kHeartbeat{{"command", "heartbeat"}};

// Gives each test its own directory, socket path and helper process, while one mock logind is
// shared by the whole suite. A test prepares files and extraEnv_ first, then calls startActivated
// or startDirect, then connects a Client. Results are read back from the hwmon files, with
// enableBecomes where the helper acts on its own and nothing tells the test when it has finished.
class HelperProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    logind_ = new MockLogind;
    ASSERT_TRUE(logind_->start());
  }
  static void TearDownTestSuite() { delete logind_; }

  // One fan under automatic control: pwm1_enable is 2 for automatic and 1 for manual, and
  // temperatures are in thousandths of a degree, so 50000 is 50 °C.
  void SetUp() override {
    put("hwmon0/fan1_input", "2000");
    put("hwmon0/fan1_max", "5000");
    put("hwmon0/fan1_min", "1000");
    put("hwmon0/pwm1", "100");
    put("hwmon0/pwm1_enable", "2");
    put("hwmon0/temp1_input", "50000");
    socket_ = dir_.path() + "/helper.sock";
  }
  // Tests that do not stop the helper, or that fail before they do, leave it running. It is killed
  // and reaped here, while its directory still exists.
  void TearDown() override {
    if (helper_.state() != QProcess::NotRunning) {
      helper_.kill();
      helper_.waitForFinished(5000);
    }
  }

  void put(const QString& rel, const QByteArray& text) {
    const QString p = dir_.path() + "/sys/" + rel;
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text + "\n");
  }
  // An unreadable file reads as empty, which matches neither "1" nor "2", so a missing file cannot
  // pass for a fan state.
  QByteArray get(const QString& rel) {
    QFile f(dir_.path() + "/sys/" + rel);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
  }
  bool enableBecomes(const QByteArray& v) {
    return waitFor([&] { return get("hwmon0/pwm1_enable") == v; });
  }

  // The clients live in this test program, so passing its own path as allowedExe admits them and
  // passing any other path refuses them.
  QStringList helperArgs(const QString& allowedExe) {
    return {"--hwmon-root", dir_.path() + "/sys", "--allowed-exe", allowedExe, "--state-file", stateFile()};
  }
  QString stateFile() const { return dir_.path() + "/forced-fans"; }
  // The line that stands for fan 1 in the state file: the resolved hwmon folder, then the fan's
  // number. The folder must already exist, or the canonical path comes out empty.
  QString fanIdentity() const { return QFileInfo(dir_.path() + "/sys/hwmon0").canonicalFilePath() + "#1"; }
  // extraEnv_ is laid over the mock bus's environment and so wins where both set a variable. It is
  // read when the helper starts; later changes have no effect.
  QProcessEnvironment helperEnv() {
    QProcessEnvironment env = logind_->environment();
    for (const QString& k : extraEnv_.keys()) env.insert(k, extraEnv_.value(k));
    return env;
  }
  QProcessEnvironment extraEnv_;
  // Started as systemd starts it: the socket is made first, the helper on the first connection.
  void startActivated() {
    QStringList args{"-l", socket_};
    // systemd-socket-activate does not hand its whole environment on to the program it starts, so
    // the bus address and the sanitizer options have to be named one by one.
    for (const char* v : {"DBUS_SYSTEM_BUS_ADDRESS", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (helperEnv().contains(v)) args << "-E" << QString("%1=%2").arg(v, helperEnv().value(v));
    // The "--" ends the launcher's own options; what follows is the helper's command line. The
    // launcher replaces itself with the helper, so helper_.processId() and the exit code are later
    // the helper's.
    args << "--" << helperBinary() << helperArgs(QCoreApplication::applicationFilePath());
    helper_.setProcessEnvironment(helperEnv());
    helper_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper_.start("systemd-socket-activate", args);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(socket_); }));
  }
  void startDirect(const QString& allowedExe, const QStringList& more = {}) {
    helper_.setProcessEnvironment(helperEnv());
    helper_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper_.start(helperBinary(), QStringList{"--socket", socket_} + helperArgs(allowedExe) + more);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(socket_); }));
  }
  void emitPrepareForSleep(bool sleeping) {
    auto msg = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                              "org.freedesktop.DBus.Mock", "EmitSignal");
    // The mock expects the interface, the signal name, the signature "b" for one boolean, then the
    // arguments as a list of variants.
    msg << "org.freedesktop.login1.Manager"
        << "PrepareForSleep"
        << "b" << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(sleeping))});
    const auto reply = logind_->connection().call(msg, QDBus::Block, 10000);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
  }

  static inline MockLogind* logind_ = nullptr;
  // Declared before helper_ and therefore destroyed after it, so the directory outlives the
  // process object.
  QTemporaryDir dir_;
  QString socket_;
  QProcess helper_;
};
}  // namespace

// One client stays connected throughout, and each stage forces the fan again after the one before
// gave it back. The heartbeat is sent once near the start, so the whole run up to the last setFan
// relies on it still being fresh.
TEST_F(HelperProcess, SocketActivatedHelperServesCommandsAndGivesFansBackOnEveryPath) {
  startActivated();
  Client c;
  ASSERT_TRUE(c.connectTo(socket_));
  const auto fans = c.call({{"command", "fans"}});
  ASSERT_TRUE(fans);
  EXPECT_EQ(fans->value("fans").toArray().size(), 1);
  // Refused because no heartbeat has come yet.
  EXPECT_EQ(c.reply(setFan(0, 3000)), kHeartbeatExpired);
  EXPECT_TRUE(c.reply(kHeartbeat).isNull());
  // 99999 is cut to the fan's maximum of 5000, which is full duty, 255 of 255.
  EXPECT_TRUE(c.reply(setFan(0, 99999)).isNull());
  EXPECT_EQ(get("hwmon0/pwm1_enable"), "1");
  EXPECT_EQ(get("hwmon0/pwm1"), "255") << "clamped to the maximum";
  // The tree has one fan, numbered 0, so 3 names nothing.
  EXPECT_EQ(c.reply(setFan(3, 3000)), kFanUnavailable);
  // A malformed request is answered under "error" instead of "reply" and leaves the connection
  // open: the same client goes on below.
  const auto bad = c.call(setFan(0, 1500.5));
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->value("error").toString(), "invalid request") << "integers only";

  // Heat: the watchdog returns the fan and commands are refused until below 85 °C.
  put("hwmon0/temp1_input", "96000");
  EXPECT_TRUE(enableBecomes("2"));
  EXPECT_EQ(c.reply(setFan(0, 3000)), kHeatPaused);
  // No wait is needed after cooling: setFan reads the sensors itself and does not depend on the
  // watchdog's next tick.
  put("hwmon0/temp1_input", "84000");
  EXPECT_TRUE(c.reply(setFan(0, 3000)).isNull());
  EXPECT_EQ(get("hwmon0/pwm1_enable"), "1");

  // Sleep: fans go back before the machine sleeps.
  emitPrepareForSleep(true);
  EXPECT_TRUE(enableBecomes("2"));
  emitPrepareForSleep(false);
  // Waking does not force the fan again by itself; a client has to send a new command.
  EXPECT_TRUE(c.reply(setFan(0, 3000)).isNull());
  EXPECT_EQ(get("hwmon0/pwm1_enable"), "1");

  // Termination.
  ::kill(pid_t(helper_.processId()), SIGTERM);
  // The fan is read after the process has ended, so handing it back must be part of shutting down.
  ASSERT_TRUE(helper_.waitForFinished(20000));
  EXPECT_EQ(helper_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper_.exitCode(), 0);
  EXPECT_EQ(get("hwmon0/pwm1_enable"), "2");
}

TEST_F(HelperProcess, ClientLeavingReturnsItsFans) {
  startDirect(QCoreApplication::applicationFilePath());
  Client c;
  ASSERT_TRUE(c.connectTo(socket_));
  EXPECT_TRUE(c.reply(kHeartbeat).isNull());
  EXPECT_TRUE(c.reply(setFan(0, 3000)).isNull());
  EXPECT_EQ(get("hwmon0/pwm1_enable"), "1");
  // The client leaves without setAuto, so it is the closed connection that makes the helper
  // release the fan.
  c.close();
  EXPECT_TRUE(enableBecomes("2"));
  ::kill(pid_t(helper_.processId()), SIGHUP);
  ASSERT_TRUE(helper_.waitForFinished(20000));
  EXPECT_EQ(helper_.exitCode(), 0);
}

TEST_F(HelperProcess, FansLeftForcedAreTakenOverAndAnIdleHelperExits) {
  // As a helper that died would leave things: the fan is manual and the state file lists it. Both
  // must be in place before the start, and without the listing the fan would count as another
  // program's.
  put("hwmon0/pwm1_enable", "1");
  QFile state(stateFile());
  ASSERT_TRUE(state.open(QIODevice::WriteOnly));
  state.write(fanIdentity().toUtf8() + "\n");
  state.close();
  // No client ever connects, so the helper has to take the fan back and then exit without being
  // told to.
  startDirect(QCoreApplication::applicationFilePath(), {"--idle-exit", "1"});
  EXPECT_TRUE(enableBecomes("2"));
  ASSERT_TRUE(helper_.waitForFinished(20000));
  EXPECT_EQ(helper_.exitCode(), 0);
}

TEST_F(HelperProcess, TheForcedFansAreListedInTheStateFileWhileHeld) {
  startDirect(QCoreApplication::applicationFilePath());
  Client c;
  ASSERT_TRUE(c.connectTo(socket_));
  EXPECT_TRUE(c.reply(kHeartbeat).isNull());
  EXPECT_TRUE(c.reply(setFan(0, 3000)).isNull());
  auto listed = [&] {
    QFile f(stateFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("<none>");
  };
  EXPECT_EQ(listed(), fanIdentity().toUtf8());
  c.close();
  EXPECT_TRUE(enableBecomes("2"));
  // Waits again, because the fan may be back a moment before its line is removed from the file.
  EXPECT_TRUE(waitFor([&] { return listed().isEmpty(); }));
}

// One CPU-time reading of a process, in clock ticks (user + system).
long long cpuTicks(qint64 pid) {
  QFile f(QString("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = f.readAll();
  // Skipping past ") " makes the state, field 3, the first element. User time is field 14 and
  // system time field 15, hence indexes 11 and 12.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

TEST_F(HelperProcess, OutOfDescriptorsTheHelperBacksOffInsteadOfSpinning) {
  // Out of descriptors, the sanitizer's own memory probe fails and reports a bad object: not ours.
  if (qEnvironmentVariableIsSet("UBSAN_OPTIONS"))
    extraEnv_.insert("UBSAN_OPTIONS",
                     qEnvironmentVariable("UBSAN_OPTIONS") + ":halt_on_error=0:print_stacktrace=0");
  startDirect(QCoreApplication::applicationFilePath());
  const qint64 pid = helper_.processId();
  // A few admitted clients, then no descriptor to spare: the next connections wait in the backlog.
  std::vector<std::unique_ptr<Client>> clients;
  // An answered heartbeat proves that the helper has accepted the connection, so its descriptor is
  // already open when they are counted below.
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<Client>());
    ASSERT_TRUE(clients.back()->connectTo(socket_));
    ASSERT_TRUE(clients.back()->reply(kHeartbeat).isNull()) << i;
  }
  // The lowest free descriptor number as the limit: nothing more can be opened, not even in a gap.
  QSet<int> taken;
  for (const QString& fd :
       QDir(QString("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
    taken.insert(fd.toInt());
  // With 0, 1, 2, 3 and 5 taken this ends at 4. A new descriptor must be below the limit, and 0 to
  // 3 are in use; 5 stays open and usable.
  int open = 0;
  while (taken.contains(open)) ++open;
  rlimit limits{};
  ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, nullptr, &limits), 0);
  const rlimit low{rlim_t(open), limits.rlim_max};  // the soft limit only: raised again below
  ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, &low, nullptr), 0) << std::strerror(errno);
  // These connect although the helper cannot accept them, since the kernel completes connections
  // into the listen backlog.
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<Client>());
    ASSERT_TRUE(clients.back()->connectTo(socket_));
  }
  // Lets the helper run into the failing accept and settle before the measurement starts.
  QThread::msleep(300);
  const long long before = cpuTicks(pid);
  QThread::msleep(2000);
  const long long used = cpuTicks(pid) - before;
  ASSERT_GE(before, 0);
  // At 100 ticks a second the bound is 50, half a second of CPU time; a loop that never rests
  // would use about 200.
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << "an accept loop retrying at once burns the whole 2 s";
  ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, &limits, nullptr), 0);
}

TEST_F(HelperProcess, ConnectionsAreCapped) {
  startDirect(QCoreApplication::applicationFilePath());
  std::vector<std::unique_ptr<Client>> clients;
  // Waiting for each answer makes sure that all 16 places are really taken before the next client
  // comes.
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::make_unique<Client>());
    ASSERT_TRUE(clients.back()->connectTo(socket_));
    ASSERT_TRUE(clients.back()->reply(kHeartbeat).isNull()) << i;
  }
  Client extra;
  ASSERT_TRUE(extra.connectTo(socket_));
  // A closed connection would give the same result here; the answer on this connection further
  // down shows that it was kept waiting.
  EXPECT_EQ(extra.call(kHeartbeat, 1500), std::nullopt) << "waits while the helper is full";
  clients.front()->close();
  // The earlier heartbeat was already sent and may be the one answered first. Either answer is
  // null, so the check holds for both.
  EXPECT_TRUE(extra.reply(kHeartbeat).isNull()) << "served once a connection ends";
}

TEST_F(HelperProcess, AnotherExecutableIsRefused) {
  // The client's executable is this test program, which is not the one allowed.
  startDirect("/usr/bin/true");
  Client c;
  ASSERT_TRUE(c.connectTo(socket_));
  // Connecting succeeds because the kernel does that part; the refusal comes once the helper looks
  // at who connected.
  EXPECT_EQ(c.call(kHeartbeat), std::nullopt) << "closed without an answer";
}

TEST_F(HelperProcess, AnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  startDirect(QCoreApplication::applicationFilePath());
  {
    // Once it answers, the helper has set its socket's own mode: only then is it opened up here.
    Client first;
    ASSERT_TRUE(first.connectTo(socket_));
    ASSERT_TRUE(first.reply(kHeartbeat).isNull());
  }
  // Opens the socket and its private directory to everyone, so that file permissions cannot stop
  // the child and the helper's own check has to.
  ASSERT_EQ(::chmod(QFile::encodeName(socket_).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  // The child drops its groups before its user, since after setuid it would lack the right to. It
  // leaves through _exit, so no destructor or exit handler copied from the parent runs and removes
  // the directory or stops the helper.
  const pid_t child = fork();
  if (child == 0) {
    // Same executable, but an unprivileged user outside the socket's group.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    Client c;
    // The remainder keeps the sum inside the 8 bits of an exit status: errno 13 gives 23 and 111
    // gives 21.
    if (!c.connectTo(socket_)) _exit(10 + errno % 100);  // 10 + why it could not connect
    _exit(c.call(kHeartbeat, 10000) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: answered, 3: could not drop privileges, 10 and up: could not connect (10 + errno)";
  // Shows that the helper is still serving, so the child's missing answer was a refusal and not a
  // dead helper.
  Client root;
  ASSERT_TRUE(root.connectTo(socket_));
  EXPECT_TRUE(root.reply(kHeartbeat).isNull()) << "root running the application is admitted";
}

TEST_F(HelperProcess, SimulatedMachineAnswersLikeHardware) {
  startDirect(QCoreApplication::applicationFilePath(), {"--simulate"});
  Client c;
  ASSERT_TRUE(c.connectTo(socket_));
  const auto fans = c.call({{"command", "fans"}});
  ASSERT_TRUE(fans);
  // The array is turned back into text because fromJson parses bytes, the form in which Helper
  // hands out its list.
  const auto list = Fans::fromJson(QJsonDocument(fans->value("fans").toArray()).toJson());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2);
  EXPECT_EQ(list->at(1).maximum, 6200);
  EXPECT_TRUE(c.reply(kHeartbeat).isNull());
  EXPECT_TRUE(c.reply(setFan(1, 3000)).isNull());
  EXPECT_TRUE(c.reply(setAutoOf(1)).isNull());
  // Two fans are numbered 0 and 1, so 2 is the first number out of range.
  EXPECT_EQ(c.reply(setAutoOf(2)), kFanUnavailable);
  ::kill(pid_t(helper_.processId()), SIGINT);
  ASSERT_TRUE(helper_.waitForFinished(20000));
  EXPECT_EQ(helper_.exitCode(), 0);
}
