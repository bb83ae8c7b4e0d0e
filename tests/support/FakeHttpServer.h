#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for clients under test: canned answers by request target,
// every request recorded. It answers from the thread that owns it, so a test waits for a client
// that runs elsewhere by spinning that thread's event loop (waitFor below).
#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

class FakeHttpServer : public QObject {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    bool hang = false;   // never answers: the client's time-out must end the request
    QByteArray headers;  // extra header lines, each ending in "\r\n"
  };
  struct Request {
    QByteArray target;                      // path and query
    QHash<QByteArray, QByteArray> headers;  // lower-case names
  };

  FakeHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }

  // "http://127.0.0.1:<port>/"
  QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }
  void answer(const QByteArray& target, Answer a) { answers_.insert(target, std::move(a)); }
  void answer(const QByteArray& target, const QByteArray& json) {
    answers_.insert(target, Answer{200, json, false});
  }
  const QList<Request>& requests() const { return requests_; }
  QList<QByteArray> targets() const {
    QList<QByteArray> out;
    for (const Request& r : requests_) out << r.target;
    return out;
  }

  // Spins this thread's events until the future is done (bounded).
  template <class T>
  static T waitFor(QFuture<T> future) {
    for (int i = 0; i < 3000 && !future.isFinished(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(1);
    }
    return future.result();
  }

 private:
  void serve(QTcpSocket* s) {
    QByteArray& buffer = pending_[s];
    buffer += s->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    pending_.remove(s);
    Request r;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.target = first.value(1);
    if (r.target.startsWith('/')) r.target.remove(0, 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    requests_ << r;
    const Answer a = answers_.value(r.target, Answer{404, "{\"message\":\"Not Found\"}", false});
    if (a.hang) return;
    s->write("HTTP/1.1 " + QByteArray::number(a.status) +
             " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(a.body.size()) +
             "\r\n" + a.headers + "Connection: close\r\n\r\n" + a.body);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QByteArray, Answer> answers_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QList<Request> requests_;
};
