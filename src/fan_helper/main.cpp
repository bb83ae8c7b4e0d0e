// quillmaren-fanhelper: the privileged fan helper. Started by systemd socket activation (or with
// --socket for development), it writes fan settings for the application and returns every fan it
// forced to automatic whenever the application is lost, the machine is hot, sleeps or the helper ends.
#include "fan_helper/ClientCheck.h"
#include "fan_helper/Helper.h"
#include "fan_helper/Server.h"
#include "fan_helper/SleepWatch.h"
#include "smc/Fans.h"
#include "smc/HelperProtocol.h"
#include "smc/HwmonSmc.h"
#include "smc/SimulatedSmc.h"
#include "smc/Smc.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <time.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifndef QM_INSTALLED_APPS
#define QM_INSTALLED_APPS "/usr/local/bin/quillmaren-app:/usr/local/libexec/quillmaren/quillmaren-app"
#endif

namespace {
[[noreturn]] void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::exit(1);
}

double bootSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A listening socket of our own at `path`: owned by root and the helper's group, mode 0660.
int listenAt(const QString& path, const QString& groupName) {
  const QByteArray p = QFile::encodeName(path);
  sockaddr_un addr{};
  if (p.size() >= qsizetype(sizeof addr.sun_path)) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  ::unlink(p.constData());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  if (const struct group* g = getgrnam(QFile::encodeName(groupName).constData())) {
    if (::chown(p.constData(), 0, g->gr_gid) != 0) std::perror("chown");
  }
  ::chmod(p.constData(), 0660);
  return fd;
}
}  // namespace

int main(int argc, char** argv) {
  SMC::selfTest();
  Fans::selfTest();

  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  auto option = [&](const QString& name) -> QString {
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
  };

  std::unique_ptr<SmcTransport> smc;
  if (args.contains(QStringLiteral("--simulate")))
    smc.reset(SimulatedSmc::demo(true));
  else
    smc = std::make_unique<HwmonSmc>(option(QStringLiteral("--hwmon-root")).isEmpty()
                                         ? QStringLiteral("/sys/class/hwmon")
                                         : option(QStringLiteral("--hwmon-root")));

  // Which fans we forced outlives a crash of ours: systemd keeps the runtime folder between starts.
  QString stateFile = option(QStringLiteral("--state-file"));
  if (stateFile.isEmpty() && !qEnvironmentVariableIsEmpty("RUNTIME_DIRECTORY"))
    stateFile = qEnvironmentVariable("RUNTIME_DIRECTORY").section(QLatin1Char(':'), 0, 0) +
                QStringLiteral("/forced-fans");
  Helper helper(*smc, bootSeconds, stateFile);
  if (const QString idle = option(QStringLiteral("--idle-exit")); !idle.isEmpty())
    helper.setIdleExit(idle.toDouble());

  int fd = -1;
  const QString socketPath = option(QStringLiteral("--socket"));
  if (!socketPath.isEmpty()) {
    fd = listenAt(socketPath, QStringLiteral("quillmaren"));
  } else if (sd_listen_fds(1) == 1 &&
             sd_is_socket_unix(SD_LISTEN_FDS_START, SOCK_STREAM, 1, nullptr, 0) > 0) {
    fd = SD_LISTEN_FDS_START;
  }
  if (fd < 0) fatal("No listening socket: start through quillmaren-fanhelper.socket or pass --socket PATH");

  ClientPolicy policy;
  // Every --allowed-exe given, else the places an installation puts the desktop program.
  QStringList allowed;
  for (int i = 0; i + 1 < args.size(); ++i)
    if (args[i] == QLatin1String("--allowed-exe")) allowed << args[i + 1];
  if (allowed.isEmpty()) allowed = QStringLiteral(QM_INSTALLED_APPS).split(QLatin1Char(':'));
  for (const QString& exe : allowed)
    if (const QString path = QFileInfo(exe).canonicalFilePath(); !path.isEmpty()) policy.allowedExes << path;
  const auto group = ClientCheck::socketGroup(fd);
  if (!group) fatal("The helper's socket has no path");
  policy.group = *group;

  SleepWatch sleep([&helper] { helper.willSleep(); });
  if (!sleep.start()) fatal("Could not observe system sleep");

  HelperServer server(helper, fd, policy);
  if (!server.watchSignals()) fatal("Could not watch termination signals");
  const int status = app.exec();
  // A socket of our own goes with us; systemd's stays for the next activation.
  if (!socketPath.isEmpty()) ::unlink(QFile::encodeName(socketPath).constData());
  return status;
}
