/*
 * Runs the sockets in the event loop of a private thread, so requests are answered even while the
 * test's own thread is blocked. The constructor returns once the port is known; a test then sets
 * answers, points a reader at base() and looks at requests(). Incoming bytes are gathered until
 * head and body are complete, the request is recorded, and the reply is looked up by path. mutex_
 * guards what both threads touch afterwards: the answers, the records and the hang flag.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 with its own thread, standing in for the local servers the
// readers ask (language server, model runners). Answers by path; records what it was sent.
#include <QHash>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <memory>

class FakeLocalServer {
 public:
  struct Request {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };

  FakeLocalServer() {
    thread_.start();
    home_ = new QObject;
    // From here on, calls invoked on this object run in the server's thread, where the sockets
    // have to live.
    home_->moveToThread(&thread_);
    QMetaObject::invokeMethod(
        home_,
        [this] {
          // As a child of home_ the server is deleted together with it.
          server_ = new QTcpServer(home_);
          server_->listen(QHostAddress::LocalHost);
          port_ = server_->serverPort();
          QObject::connect(server_, &QTcpServer::newConnection, home_, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) serve(socket);
          });
        },
        Qt::BlockingQueuedConnection);
  }

  ~FakeLocalServer() {
    // The sockets must be deleted in their own thread while its loop still runs, so this waits for
    // that before the loop is told to quit.
    QMetaObject::invokeMethod(
        home_, [this] { delete home_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  // Needs no lock: the port is written before the constructor returns and does not change after
  // that.
  quint16 port() const { return port_; }
  QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port_); }

  void answer(const QByteArray& path, const QByteArray& body, int status = 200) {
    QMutexLocker lock(&mutex_);
    answers_[path] = {status, body};
  }
  // Accepts requests and never answers them.
  void hang() {
    QMutexLocker lock(&mutex_);
    hang_ = true;
  }
  QList<Request> requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
  }

 private:
  void serve(QTcpSocket* socket) {
    // A request may arrive in several pieces. The buffer is shared with the handler, so it lives
    // as long as the connection needs it.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      Request r;
      // Splitting at the line feed leaves a carriage return on each line, which the trimming below
      // removes.
      const QList<QByteArray> lines = buffer->left(end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      r.method = first.value(0);
      r.path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
          r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
      const qsizetype length = r.headers.value("content-length", "0").toLongLong();
      // The 4 is the length of the blank-line mark. With a head of 100 bytes and a body of 20,
      // nothing is done until 124 bytes are there.
      if (buffer->size() < end + 4 + length) return;
      r.body = buffer->mid(end + 4, length);
      buffer->clear();

      QMutexLocker lock(&mutex_);
      // Recorded before the hang check, so a test can see a request that gets no answer.
      requests_ << r;
      if (hang_) return;
      // The path is compared exactly as sent, including any query after it; an unknown one gets
      // 404 with an empty body.
      const auto found = answers_.constFind(r.path);
      const int status = found == answers_.cend() ? 404 : found->first;
      const QByteArray body = found == answers_.cend() ? QByteArray() : found->second;
      // Status and body are already copied, so the lock is not held while the reply is written.
      lock.unlock();
      socket->write("HTTP/1.1 " + QByteArray::number(status) +
                    " X\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      // Bytes still waiting are sent before the connection closes, and the socket is then deleted
      // through its disconnected signal.
      socket->disconnectFromHost();
    });
  }

  QThread thread_;
  QObject* home_ = nullptr;
  QTcpServer* server_ = nullptr;
  quint16 port_ = 0;
  mutable QMutex mutex_;
  QHash<QByteArray, QPair<int, QByteArray>> answers_;
  QList<Request> requests_;
  bool hang_ = false;
};
