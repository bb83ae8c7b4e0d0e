#pragma once
#include "sync/SyncRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// A failed request: domain "Firebase" with the HTTP status for a refusing database, else a transport
// or answer error. The description never holds a token, key or query string.
struct SyncError {
  QString domain;
  int code = 0;
  QString description;
};

// Where the hosted identity service and database are. Empty by default: the user sets them.
struct HostedConfig {
  QString identity;  // base address; "/v1/accounts:signUp" is appended
  QString token;     // base address; "/v1/token" is appended
  QString database;  // base address ending in "/"
  QString apiKey;
  // All four set, each address https (plain http only to this machine, where tests run).
  bool complete() const;
  // Stores the four values in the preferences read by load().
  void save() const;
  // From the preferences "sync.identityURL", "sync.tokenURL", "sync.databaseURL", "sync.apiKey".
  static HostedConfig load();
};

// Removes query strings and "auth=", "key=", "token=" values from a text before it is logged or shown.
QString redacted(const QString& text);

// The one client of the hosted identity service and realtime database. Main thread; every request
// has a time-out; callbacks run on the main thread and never after the client is gone.
class HostedClient : public QObject {
  Q_OBJECT
 public:
  template <class T>
  struct Result {
    std::optional<T> value;
    SyncError error;
    bool ok() const { return value.has_value(); }
  };
  struct SignUp {
    QString idToken, localId, refreshToken;
  };
  struct Token {
    QString id;
    QDateTime until;
  };
  using Strings = QMap<QString, QString>;

  explicit HostedClient(QObject* parent = nullptr);
  void setConfig(const HostedConfig& config) { config_ = config; }
  const HostedConfig& config() const { return config_; }
  QNetworkAccessManager& network() { return network_; }

  const std::optional<Token>& token() const { return token_; }
  void clearToken() { token_.reset(); }
  void setToken(std::optional<Token> t) { token_ = std::move(t); }

  // POST to a full address with a JSON object or a form text; the string members of the answer.
  void post(const QString& address, const std::optional<QJsonObject>& json,
            const std::optional<QByteArray>& form, std::function<void(Result<Strings>)> done);
  // Anonymous sign-up; fills the token. `missingCode` is the error code when a field is missing.
  void signUp(int missingCode, std::function<void(Result<SignUp>)> done);
  void idToken(const SyncGroup& group, std::function<void(Result<QString>)> done);
  // The database address of a path (segments joined with "/", each percent-encoded) with the token.
  void url(const QStringList& path, const SyncGroup& group, std::function<void(Result<QUrl>)> done);
  // One database request; the answer body on a status up to 299.
  void call(const QByteArray& method, const QStringList& path, const std::optional<QJsonValue>& body,
            const SyncGroup& group, std::function<void(Result<QByteArray>)> done);

  // Error codes of URL loading that the sync errors map from.
  static constexpr int kBadServerResponse = -1011;
  static constexpr int kUserAuthenticationRequired = -1013;
  static SyncError urlError(int code);
  static constexpr int kTimeoutMs = 60000;

 private:
  HostedConfig config_;
  QNetworkAccessManager network_;
  std::optional<Token> token_;
};
