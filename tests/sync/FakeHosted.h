/*
 * Accepts loopback connections, reads one HTTP request from each and answers it from an in-memory
 * map of full paths to JSON values. A new connection leads to serve(), which gathers bytes until
 * the request is whole and then has route() pick the answer; an event-stream GET stays open in
 * streams_. put() stores a value and pushes it to the matching streams, while seed() and deletions
 * tell the streams nothing. The sockets are driven by the event loop, so a test must keep it
 * running for answers to arrive.
 */
#pragma once
// A small stand-in for the hosted identity service and realtime database, on 127.0.0.1: anonymous
// sign-up, token refresh, GET/PUT/POST/DELETE of JSON under "<path>.json?auth=<token>", and the
// event stream of a location. Every request is recorded. Runs on the test's own thread.
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

class FakeHosted : public QObject {
 public:
  struct Request {
    QByteArray method;
    QString path;  // decoded path without ".json"
    QUrlQuery query;
    QByteArray rawTarget;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
  };

  FakeHosted() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // As children of the fake, sockets are deleted in its QObject destructor, after its
        // connections are cut. Left as children of server_, they would emit disconnected into the
        // lambda below once streams_ was already destroyed.
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
          streams_.remove(s);
          s->deleteLater();
        });
      }
    });
    // No port is given, so the system picks a free one; base() reports it.
    server_.listen(QHostAddress::LocalHost);
  }

  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  const QList<Request>& requests() const { return requests_; }
  // Prefixes are matched against request paths, which keep their leading slash: count("PUT",
  // "/groups/G") goes with get("groups/G"), since stored paths have none.
  int count(const QByteArray& method, const QString& pathPrefix) const {
    int n = 0;
    for (const Request& r : requests_)
      if (r.method == method && r.path.startsWith(pathPrefix)) ++n;
    return n;
  }

  // The stored tree.
  QJsonValue get(const QString& path) const { return data_.value(path); }
  void put(const QString& path, const QJsonValue& v) {
    data_.insert(path, v);
    notify(path, v);
  }
  QString post(const QString& path, const QJsonValue& v) {
    // The counter is shared by the whole tree, giving -N1, -N2 and so on, so a key is not repeated
    // under another path.
    const QString key = QStringLiteral("-N%1").arg(++keys_);
    put(path + QLatin1Char('/') + key, v);
    return key;
  }
  bool has(const QString& path) const { return data_.contains(path); }
  // Stores without telling the streams (a tree that was there before they opened).
  void seed(const QString& path, const QJsonValue& v) { data_.insert(path, v); }

  // Identity: the tokens handed out; a refused token gets 401 from the database.
  QString validToken = QStringLiteral("id-1");
  int refreshes = 0;
  // The sign-up still answers 200; it merely lacks the refreshToken member.
  bool signUpWithoutRefreshToken = false;
  // Forced answers by path (status, body), checked before the tree.
  QHash<QString, QPair<int, QByteArray>> forced;
  // Fails DELETEs of these paths with 500 (the record stays).
  QSet<QString> failDelete;

  // Sends a raw event to every open stream of a location.
  void event(const QString& location, const QByteArray& name, const QByteArray& data) {
    for (auto it = streams_.begin(); it != streams_.end(); ++it)
      if (it.value() == location) it.key()->write("event: " + name + "\ndata: " + data + "\n\n");
  }
  int openStreams() const { return int(streams_.size()); }
  void closeStreams() {
    // keys() returns a copy, so the disconnected handler may remove entries from streams_ while
    // this loop runs.
    for (QTcpSocket* s : streams_.keys()) s->disconnectFromHost();
  }

 private:
  void notify(const QString& path, const QJsonValue& v) {
    for (auto it = streams_.begin(); it != streams_.end(); ++it) {
      const QString& loc = it.value();
      // The slash keeps a sibling such as "a/bc" from matching the location "a/b". For location
      // "a/b" and path "a/b/k1" the event carries "/k1".
      if (!path.startsWith(loc + QLatin1Char('/'))) continue;
      const QString rel = path.mid(loc.size());
      const QJsonObject payload{{"path", rel}, {"data", v}};
      it.key()->write("event: put\ndata: " + QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n\n");
    }
  }

  QJsonObject childrenOf(const QString& loc) const {
    QMap<QString, QJsonValue> sorted;  // inserted in key order, a large object is built in linear time
    for (auto it = data_.begin(); it != data_.end(); ++it) {
      if (!it.key().startsWith(loc + QLatin1Char('/'))) continue;
      const QString rest = it.key().mid(loc.size() + 1);
      // Direct children only: under "groups/G" an entry "groups/G/members/p1" leaves "members/p1",
      // which is skipped.
      if (rest.contains(QLatin1Char('/'))) continue;
      sorted.insert(rest, it.value());
    }
    QJsonObject out;
    for (auto it = sorted.begin(); it != sorted.end(); ++it) out.insert(it.key(), it.value());
    return out;
  }

  void answer(QTcpSocket* s, int status, const QByteArray& body) {
    s->write("HTTP/1.1 " + QByteArray::number(status) +
             " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the queued bytes are written, so the body is not cut off.
    s->disconnectFromHost();
  }

  void serve(QTcpSocket* s) {
    if (streams_.contains(s)) return;
    // A request may arrive in several reads; its bytes wait here, by socket, until the headers and
    // the body are complete.
    QByteArray& buffer = pending_[s];
    buffer += s->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    Request r;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.rawTarget = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      // Names are stored in lower case, so the lookups work however the client spelled them.
      // Trimming also removes the carriage return left by splitting at line feeds.
      if (colon > 0)
        r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    // 4 is the length of the blank-line separator: with end = 100 and a Content-Length of 20,
    // serving waits for 124 bytes.
    if (buffer.size() < end + 4 + length) return;
    r.body = buffer.mid(end + 4, length);
    pending_.remove(s);
    const QUrl url(QString::fromLatin1(r.rawTarget));
    // The query stays encoded here, so an escaped "&" or "=" inside a value is not taken for a
    // separator; readers decode each value.
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    r.path = url.path(QUrl::FullyDecoded);
    if (r.path.endsWith(QLatin1String(".json"))) r.path.chop(5);
    requests_ << r;
    route(s, r);
  }

  void route(QTcpSocket* s, const Request& r) {
    if (r.path == QLatin1String("/v1/accounts:signUp")) {
      // The token handed out is validToken as it stands now. Changing validToken later makes the
      // tokens given out before it fail the check below with 401.
      QJsonObject o{{"idToken", validToken}, {"localId", QStringLiteral("mac-uid")}, {"expiresIn", "3600"}};
      if (!signUpWithoutRefreshToken) o.insert("refreshToken", QStringLiteral("refresh+/=token"));
      return answer(s, 200, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    if (r.path == QLatin1String("/v1/token")) {
      ++refreshes;
      return answer(s, 200,
                    QJsonDocument(QJsonObject{{"id_token", validToken}}).toJson(QJsonDocument::Compact));
    }
    // Comes before the token check, so a forced answer is given whatever the token. The keys have
    // the leading slash, unlike those of failDelete, and the two identity paths above are out of
    // its reach.
    if (forced.contains(r.path)) return answer(s, forced[r.path].first, forced[r.path].second);
    if (r.query.queryItemValue(QStringLiteral("auth"), QUrl::FullyDecoded) != validToken)
      return answer(s, 401, R"({"error":"Permission denied"})");
    const QString path = r.path.mid(1);  // without the leading "/"
    if (r.method == "GET" && r.headers.value("accept") == "text/event-stream") {
      streams_.insert(s, path);
      s->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
      const QJsonObject all = childrenOf(path);
      // The first event holds the whole location at "/", or null when it is empty; later ones come
      // from notify(), one child at a time.
      const QJsonObject payload{{"path", "/"}, {"data", all.isEmpty() ? QJsonValue() : QJsonValue(all)}};
      s->write("event: put\ndata: " + QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n\n");
      return;
    }
    if (r.method == "GET") {
      if (data_.contains(path)) {
        const QJsonValue v = data_.value(path);
        // A JSON document holds an object or an array, so a bare value is wrapped and the brackets
        // are cut off again: [5] becomes 5.
        return answer(s, 200, QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
      }
      const QJsonObject all = childrenOf(path);
      return answer(s, 200,
                    all.isEmpty() ? QByteArray("null") : QJsonDocument(all).toJson(QJsonDocument::Compact));
    }
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    const QJsonValue body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    if (r.method == "PUT") {
      put(path, body);
      return answer(s, 200, r.body);
    }
    if (r.method == "POST") {
      const QString key = post(path, body);
      return answer(s, 200, QJsonDocument(QJsonObject{{"name", key}}).toJson(QJsonDocument::Compact));
    }
    if (r.method == "PATCH") {
      // A multi-location update: each member replaces its child, null deletes it.
      const QJsonObject o = doc.object();
      // Looks through the whole update before changing anything, so one listed child refuses it
      // all and no part is applied.
      for (auto it = o.begin(); it != o.end(); ++it)
        if (failDelete.contains(path + QLatin1Char('/') + it.key()))
          return answer(s, 500, R"({"error":"busy"})");
      for (auto it = o.begin(); it != o.end(); ++it) {
        if (it->isNull()) {
          data_.remove(path + QLatin1Char('/') + it.key());
        } else {
          put(path + QLatin1Char('/') + it.key(), *it);
        }
      }
      return answer(s, 200, r.body);
    }
    if (r.method == "DELETE") {
      if (failDelete.contains(path)) return answer(s, 500, R"({"error":"busy"})");
      data_.remove(path);
      return answer(s, 200, "null");
    }
    answer(s, 405, "{}");
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QHash<QTcpSocket*, QString> streams_;
  // Flat: a parent has no entry of its own unless one was stored, and childrenOf() derives its
  // object from the longer paths.
  QHash<QString, QJsonValue> data_;
  QList<Request> requests_;
  int keys_ = 0;
};
