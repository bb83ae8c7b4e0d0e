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
#include <functional>
#include <memory>

class FakeHttpServer : public QObject {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    bool hang = false;   // never answers: the client's time-out must end the request
    QByteArray headers;  // extra header lines, each ending in "\r\n"
    // A chunked body of this many bytes, announced as one chunk of that size and written only as
    // fast as the client takes it (the body above is not sent).
    qint64 stream = 0;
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
  // Bytes of streamed bodies written so far; `onStreamed` is told after each piece.
  qint64 streamed() const { return streamed_; }
  std::function<void(qint64)> onStreamed;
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
    if (a.stream > 0) return startStream(s, a);
    s->write("HTTP/1.1 " + QByteArray::number(a.status) +
             " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(a.body.size()) +
             "\r\n" + a.headers + "Connection: close\r\n\r\n" + a.body);
    s->disconnectFromHost();
  }

  void startStream(QTcpSocket* s, const Answer& a) {
    s->write("HTTP/1.1 " + QByteArray::number(a.status) +
             " X\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n" + a.headers +
             "Connection: close\r\n\r\n" + QByteArray::number(a.stream, 16) + "\r\n");
    auto left = std::make_shared<qint64>(a.stream);
    auto more = [this, s, left] {
      // A little ahead of the client, never more: what it does not read stays unsent.
      while (*left > 0 && s->bytesToWrite() < 256 * 1024 && s->state() == QAbstractSocket::ConnectedState) {
        const qint64 n = std::min<qint64>(*left, 64 * 1024);
        s->write(QByteArray(qsizetype(n), 'x'));
        *left -= n;
        streamed_ += n;
        if (onStreamed) onStreamed(streamed_);
      }
      if (*left == 0) {
        *left = -1;
        s->write("\r\n0\r\n\r\n");
        s->disconnectFromHost();
      }
    };
    connect(s, &QTcpSocket::bytesWritten, this, more);
    more();
  }

  qint64 streamed_ = 0;
  QTcpServer server_;
  QHash<QByteArray, Answer> answers_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QList<Request> requests_;
};
