/*
 * Serves the helper's JSON commands on a listening socket from the Qt event loop. accept() admits
 * peers that pass ClientCheck and stores each in conns_ under its descriptor; readFrom() splits
 * the input into messages, handle() runs them on the Helper, and flush() sends the replies. While
 * the server runs, a connection ends through drop(), which also tells the Helper. A one-second
 * timer runs the watchdog and finishes the program once it reports idle.
 */
#include "fan_helper/Server.h"

#include "fan_helper/Helper.h"

#include <fcntl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>

using namespace HelperProtocol;

namespace {
// A notifier may be retired from inside its own signal: disable it now, delete it later.
void retire(std::unique_ptr<QSocketNotifier>& n) {
  if (!n) return;
  n->setEnabled(false);
  // release() leaves the pointer null, which is how flush() knows it must make a new write
  // notifier.
  n.release()->deleteLater();
}
}  // namespace

HelperServer::HelperServer(Helper& helper, int listenFd, ClientPolicy policy, QObject* parent)
    : QObject(parent),
      helper_(helper),
      listen_(listenFd),
      policy_(std::move(policy)),
      watchdog_(new QTimer(this)),
      backOff_(new QTimer(this)) {
  // A socket handed over by systemd may be blocking; accepting in a loop needs it not to be.
  ::fcntl(listen_, F_SETFL, ::fcntl(listen_, F_GETFL) | O_NONBLOCK);
  acceptor_ = std::make_unique<QSocketNotifier>(listen_, QSocketNotifier::Read);
  connect(acceptor_.get(), &QSocketNotifier::activated, this, &HelperServer::accept);
  backOff_->setSingleShot(true);
  connect(backOff_, &QTimer::timeout, this, &HelperServer::resumeAccepting);
  watchdog_->setInterval(1000);
  connect(watchdog_, &QTimer::timeout, this, [this] {
    if (helper_.watchdog()) finish(0);
  });
  watchdog_->start();
}

HelperServer::~HelperServer() {
  for (auto& [fd, c] : conns_) ::close(fd);
  if (signalFd_ >= 0) ::close(signalFd_);
}

bool HelperServer::watchSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  // The signals must be blocked, or their default action would end the process before signalfd
  // could deliver them. The mask is per thread and inherited, so call this before starting other
  // threads.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  signalFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd_ < 0) return false;
  signals_ = std::make_unique<QSocketNotifier>(signalFd_, QSocketNotifier::Read);
  connect(signals_.get(), &QSocketNotifier::activated, this, [this] {
    signalfd_siginfo info;
    // Reads until the descriptor is empty; otherwise the notifier would fire again for signals
    // already seen.
    while (::read(signalFd_, &info, sizeof info) == sizeof info) {
    }
    finish(0);
  });
  return true;
}

void HelperServer::finish(int status) {
  // The fans go back first, while the Helper is still at hand; exit() only asks the event loop to
  // return.
  helper_.automaticAll();
  watchdog_->stop();
  QCoreApplication::exit(status);
}

void HelperServer::pauseAccepting(int ms) {
  acceptor_->setEnabled(false);
  // With 0 no timer runs, and accepting waits for drop() to resume it.
  if (ms > 0) backOff_->start(ms);
}

void HelperServer::resumeAccepting() {
  // The limit is checked again because the back-off timer may fire while the table is full; then
  // the next drop() resumes.
  if (conns_.size() < kMaxConnections) acceptor_->setEnabled(true);
}

// A pending connection keeps the socket readable: whenever one cannot be taken now, the notifier
// is switched off, or the loop would spin on it.
void HelperServer::accept() {
  for (;;) {
    if (conns_.size() >= kMaxConnections) {
      pauseAccepting(0);  // resumed when a connection ends
      return;
    }
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // In these cases the connection stays pending, so a timed pause is needed. Other errors,
      // such as EAGAIN when the queue is empty, leave the notifier on.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::fprintf(stderr, "Out of file descriptors: not accepting connections for a moment\n");
        pauseAccepting(kBackOffMs);
      }
      return;
    }
    // The clock is read after accept4() returns, so a process that connected itself cannot have a
    // later start time.
    if (ClientCheck::refusal(fd, policy_, ClientCheck::bootTicksNow())) {
      ::close(fd);
      continue;
    }
    Conn& c = conns_[fd];
    c.fd = fd;
    c.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // Captures the number and not the Conn, so a late signal finds no entry instead of a dead
    // reference.
    connect(c.readable.get(), &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
    helper_.clientConnected();
  }
}

void HelperServer::readFrom(int fd) {
  auto it = conns_.find(fd);
  if (it == conns_.end()) return;
  char buf[16384];
  const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    drop(fd);
    return;
  }
  if (n < 0) return;
  it->second.reader.append(QByteArray(buf, int(n)));
  while (auto message = it->second.reader.next()) {
    handle(it->second, *message);
    // handle() may drop the connection through flush(), which makes the iterator invalid. Nothing
    // accepts in between, so the number cannot belong to a new client yet.
    if (conns_.find(fd) == conns_.end()) return;
  }
  if (it->second.reader.broken()) drop(fd);
}

void HelperServer::handle(Conn& c, const QJsonObject& message) {
  QJsonObject reply{{"id", message.value("id")}};
  const QString command = message.value("command").toString();
  auto sentence = [&](const std::optional<QString>& s) {
    // A null "reply" means success; text is the reason for refusal.
    reply.insert("reply", s ? QJsonValue(*s) : QJsonValue());
  };
  const auto fan = integerArgument(message, "fan");
  if (command == QLatin1String("fans")) {
    reply.insert("fans", QJsonDocument::fromJson(helper_.fans()).array());
  } else if (command == QLatin1String("heartbeat")) {
    helper_.heartbeat();
    sentence(std::nullopt);
  } else if (command == QLatin1String("setFan") && fan && integerArgument(message, "rpm")) {
    sentence(helper_.setFan(*fan, *integerArgument(message, "rpm")));
  } else if (command == QLatin1String("setAuto") && fan) {
    sentence(helper_.setAuto(*fan));
  } else {
    reply.insert("error", QStringLiteral("invalid request"));
  }
  // Appended to what is still unsent, so replies leave in order. flush() may destroy c, so it
  // comes last.
  c.out += frame(reply);
  flush(c);
}

void HelperServer::flush(Conn& c) {
  while (!c.out.isEmpty()) {
    const ssize_t n = ::send(c.fd, c.out.constData(), size_t(c.out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.out.remove(0, n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    drop(c.fd);
    return;
  }
  // Judged after sending, so only bytes the socket would not take count against the limit.
  if (c.out.size() > kMaxPending) {
    drop(c.fd);  // a client that does not read its replies
    return;
  }
  if (c.out.isEmpty()) {
    // An idle socket is nearly always writable, so a notifier left on with nothing to send would
    // fire without end.
    retire(c.writable);
  } else if (!c.writable) {
    const int fd = c.fd;
    c.writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(c.writable.get(), &QSocketNotifier::activated, this, [this, fd] {
      auto it = conns_.find(fd);
      if (it != conns_.end()) flush(it->second);
    });
  }
}

void HelperServer::drop(int fd) {
  auto it = conns_.find(fd);
  if (it == conns_.end()) return;
  retire(it->second.readable);
  retire(it->second.writable);
  // Erased before the descriptor is closed, since the system may give the same number to the next
  // connection.
  conns_.erase(it);
  ::close(fd);
  helper_.clientGone();
  // During a back-off the timer does the resuming; doing it here would cut the pause short.
  if (!backOff_->isActive()) resumeAccepting();
}
