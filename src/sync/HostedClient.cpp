/*
 * Signs in to a hosted identity service and sends JSON requests to its database, handing each
 * result to a callback as a value or a SyncError. A database request runs as a chain: call() asks
 * url() for the address, url() asks idToken() for a token, and idToken() answers from the cache or
 * refreshes through post(). An error at one step skips the rest and goes straight to the caller's
 * callback. The steps share the cached token, which signUp() and a refresh fill and a 401 from the
 * database clears. The configuration must be set before the first request.
 */
#include "sync/HostedClient.h"

#include "platform/Clock.h"
#include "platform/Prefs.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {
// Seconds added to the current time when a token arrives, so a cached token is reused for 50
// minutes; no lifetime is read from the answer.
constexpr int kTokenLifetime = 3000;
const QString kUrlDomain = QStringLiteral("NSURLErrorDomain");

// For requests that got no HTTP status: the code is Qt's network error number. Qt's error text can
// quote the full request address, key or token included, so it is redacted here.
SyncError transportError(QNetworkReply* reply) {
  return SyncError{kUrlDomain, int(reply->error()), redacted(reply->errorString())};
}
}  // namespace

HostedConfig HostedConfig::load() {
  Prefs& p = Prefs::standard();
  HostedConfig c;
  c.identity = p.string(QStringLiteral("sync.identityURL")).value_or(QString());
  c.token = p.string(QStringLiteral("sync.tokenURL")).value_or(QString());
  c.database = p.string(QStringLiteral("sync.databaseURL")).value_or(QString());
  c.apiKey = p.string(QStringLiteral("sync.apiKey")).value_or(QString());
  if (!c.database.isEmpty() && !c.database.endsWith(u'/')) c.database += u'/';
  return c;
}

// An empty address fails the host test, so only the key needs its own check for emptiness.
bool HostedConfig::complete() const {
  if (apiKey.isEmpty()) return false;
  for (const QString& address : {identity, token, database}) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const bool loopback = url.host() == QLatin1String("127.0.0.1") ||
                          url.host() == QLatin1String("localhost") || url.host() == QLatin1String("::1");
    if (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && loopback))
      return false;
  }
  return true;
}

// Values are stored trimmed but otherwise as given; the closing slash of the database address is
// added on load().
void HostedConfig::save() const {
  Prefs& p = Prefs::standard();
  p.set(QStringLiteral("sync.identityURL"), identity.trimmed());
  p.set(QStringLiteral("sync.tokenURL"), token.trimmed());
  p.set(QStringLiteral("sync.databaseURL"), database.trimmed());
  p.set(QStringLiteral("sync.apiKey"), apiKey.trimmed());
}

QString redacted(const QString& text) {
  static const QRegularExpression query(QStringLiteral(R"(\?[^\s"'<>]*)"));
  // Catches pairs outside an address: "key=abc&x=1" becomes "key=…&x=1". "refresh_token" is listed
  // apart from "token" because an underscore is a word character, so \b finds no boundary inside
  // it.
  static const QRegularExpression secret(
      QStringLiteral(R"(\b(auth|key|token|refresh_token|idToken|id_token)=[^\s&"'<>]*)"),
      QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  out.replace(query, QString());
  out.replace(secret, QStringLiteral("\\1=…"));
  return out;
}

SyncError HostedClient::urlError(int code) {
  switch (code) {
    case kBadServerResponse:
      return {kUrlDomain, code, QStringLiteral("The server's answer could not be read.")};
    case kUserAuthenticationRequired:
      return {kUrlDomain, code, QStringLiteral("Signing in to the sync service failed.")};
    default:
      return {kUrlDomain, code, QStringLiteral("The request failed.")};
  }
}

HostedClient::HostedClient(QObject* parent) : QObject(parent) {}

void HostedClient::post(const QString& address, const std::optional<QJsonObject>& json,
                        const std::optional<QByteArray>& form, std::function<void(Result<Strings>)> done) {
  // An unusable address is answered at once, before post() returns; other results arrive later
  // from the event loop.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
    done({std::nullopt,
          SyncError{kUrlDomain, -1000, QStringLiteral("The sync service address is not set up.")}});
    return;
  }
  QNetworkRequest request(url);
  // Qt aborts when no bytes move for this long, so a slow transfer that keeps progressing may take
  // longer in total.
  request.setTransferTimeout(kTimeoutMs);
  QByteArray body;
  if (json) {
    body = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  } else if (form) {
    body = *form;
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
  }
  QNetworkReply* reply = network_.post(request, body);
  // With this as context, Qt drops the connection when the client is destroyed, so the handler
  // can't run after that.
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    reply->deleteLater();
    const QByteArray answer = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a missing HTTP status is a transport error here. A refusal such as 400 with a JSON body
    // goes on to be parsed, and callers recognise it by the fields it lacks.
    if (status == 0 && reply->error() != QNetworkReply::NoError) {
      done({std::nullopt, transportError(reply)});
      return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray())) {
      done({std::nullopt, SyncError{QStringLiteral("NSCocoaErrorDomain"), 3840,
                                    QStringLiteral("The answer is not JSON.")}});
      return;
    }
    Strings out;
    const QJsonObject o = doc.object();
    // Numbers, nested objects and other non-string members are left out. A refusal like
    // {"error":{"code":400}} therefore gives an empty but successful map, as does a JSON array.
    for (auto it = o.begin(); it != o.end(); ++it)
      if (it->isString()) out.insert(it.key(), it->toString());
    done({out, {}});
  });
}

void HostedClient::signUp(int missingCode, std::function<void(Result<SignUp>)> done) {
  const QString address = config_.identity + QStringLiteral("/v1/accounts:signUp?key=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(config_.apiKey));
  QPointer<HostedClient> self(this);
  post(address, QJsonObject{{"returnSecureToken", true}}, std::nullopt,
       [self, missingCode, done = std::move(done)](Result<Strings> r) {
         if (!r.ok()) return done({std::nullopt, r.error});
         const Strings& s = *r.value;
         if (!s.contains("idToken") || !s.contains("localId") || !s.contains("refreshToken"))
           return done({std::nullopt, urlError(missingCode)});
         // The token is cached before done runs, so a database request started from done finds it
         // and needs no refresh.
         if (self) self->token_ = Token{s.value("idToken"), Clock::instance().now().addSecs(kTokenLifetime)};
         done({SignUp{s.value("idToken"), s.value("localId"), s.value("refreshToken")}, {}});
       });
}

// The group's refresh token is read only when no unexpired token is cached. The cache doesn't
// record its group, so clearToken() or setToken() has to come before work for a different group.
// With a cached token done runs before this returns.
void HostedClient::idToken(const SyncGroup& group, std::function<void(Result<QString>)> done) {
  if (token_ && token_->until > Clock::instance().now()) return done({token_->id, {}});
  const QString address = config_.token + QStringLiteral("/v1/token?key=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(config_.apiKey));
  // The refresh token is form-encoded: it may hold characters with a meaning in forms.
  const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(group.refresh);
  QPointer<HostedClient> self(this);
  post(address, std::nullopt, form, [self, done = std::move(done)](Result<Strings> r) {
    if (!r.ok()) return done({std::nullopt, r.error});
    if (!r.value->contains("id_token")) return done({std::nullopt, urlError(kUserAuthenticationRequired)});
    const QString id = r.value->value("id_token");
    if (self) self->token_ = Token{id, Clock::instance().now().addSecs(kTokenLifetime)};
    done({id, {}});
  });
}

void HostedClient::url(const QStringList& path, const SyncGroup& group,
                       std::function<void(Result<QUrl>)> done) {
  QPointer<HostedClient> self(this);
  idToken(group, [self, path, done = std::move(done)](Result<QString> t) {
    if (!t.ok()) return done({std::nullopt, t.error});
    if (!self) return done({std::nullopt, urlError(-999)});
    QStringList segments;
    // Encoding each segment before joining keeps a slash inside a name from splitting it: "a/b"
    // becomes "a%2Fb" and remains one level of the path.
    for (const QString& s : path) segments << QString::fromLatin1(QUrl::toPercentEncoding(s));
    const QString text = self->config_.database + segments.join(u'/') + QStringLiteral(".json?auth=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(*t.value));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
      return done({std::nullopt,
                   SyncError{kUrlDomain, -1000, QStringLiteral("The sync service address is not set up.")}});
    done({url, {}});
  });
}

void HostedClient::call(const QByteArray& method, const QStringList& path,
                        const std::optional<QJsonValue>& body, const SyncGroup& group,
                        std::function<void(Result<QByteArray>)> done) {
  QPointer<HostedClient> self(this);
  url(path, group, [self, method, body, done = std::move(done)](Result<QUrl> u) {
    if (!u.ok()) return done({std::nullopt, u.error});
    if (!self) return done({std::nullopt, urlError(-999)});
    QNetworkRequest request(*u.value);
    request.setTransferTimeout(kTimeoutMs);
    QByteArray bytes;
    if (body) {
      QJsonDocument doc = body->isArray() ? QJsonDocument(body->toArray()) : QJsonDocument(body->toObject());
      // QJsonDocument holds only an object or an array, so a plain value is wrapped and the
      // brackets cut off again: 5 becomes [5], then 5. A JSON null is sent as the text null,
      // unlike an absent body, which sends nothing.
      bytes = body->isObject() || body->isArray()
                  ? doc.toJson(QJsonDocument::Compact)
                  : QJsonDocument(QJsonArray{*body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    QNetworkReply* reply = body ? self->network_.sendCustomRequest(request, method, bytes)
                                : self->network_.sendCustomRequest(request, method);
    QObject::connect(reply, &QNetworkReply::finished, self, [self, reply, done] {
      reply->deleteLater();
      const QByteArray answer = reply->readAll();
      const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      // Here a missing status alone means transport failure; with a status, the number decides and
      // the answer's body is passed on unparsed.
      if (!statusValue.isValid()) return done({std::nullopt, transportError(reply)});
      const int status = statusValue.toInt();
      if (status <= 299) return done({answer, {}});
      // The database rejected the token, so it is dropped before its time is up and the next
      // request refreshes it. This request isn't repeated; its caller gets the 401.
      if (status == 401 && self) self->token_.reset();
      done(
          {std::nullopt, SyncError{QStringLiteral("Firebase"), status, redacted(QString::fromUtf8(answer))}});
    });
  });
}
