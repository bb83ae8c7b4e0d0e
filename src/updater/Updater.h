#pragma once
#include "updater/UpdateManifest.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

// The self-updater: checks the feed on a schedule and on request, offers a newer build once per
// build, publishes what the settings window's update footer shows, and installs a signed release.
// Main thread only.
class Updater : public QObject {
  Q_OBJECT
 public:
  enum class FooterState { idle, checking, upToDate, available, failed };
  using CheckResult = std::variant<std::optional<UpdateManifest>, UpdateError>;

  struct Config {
    QString folder;               // the installation; empty: the running program's folder
    QByteArray publicKey;         // raw Ed25519 key; empty: the built-in one
    std::optional<qint64> build;  // the running build; none: the built-in one
    qint64 maxDownload = 0;       // the largest release archive taken; 0: the built-in cap
    // A program that fetches the feed in a process of its own (`PROGRAM --fetch-update-feed URL`),
    // so that the network and TLS libraries a check loads do not stay in this long-lived one.
    // Empty: fetched in this process.
    QString feedProgram;
  };

  explicit Updater(QObject* parent = nullptr);
  Updater(Config config, QObject* parent = nullptr);
  ~Updater() override;

  // Published fields.
  const std::optional<UpdateManifest>& offered() const { return offered_; }
  std::optional<QDateTime> lastCheck() const { return lastCheck_; }
  std::optional<double> progress() const { return progress_; }
  bool installing() const { return installing_; }
  bool checking() const { return checking_; }
  std::optional<QString> error() const { return error_; }
  bool checkedManually() const { return checkedManually_; }
  QDateTime lastAttempt() const { return lastAttempt_; }
  FooterState footerState() const;

  std::function<void(const UpdateManifest&)> announce;
  std::function<void(bool)> pendingChanged;
  // The application's normal quit; the default asks the event loop to end.
  std::function<void()> quit;

  // First check 30 s later, then every 6 hours.
  void start(std::function<void(const UpdateManifest&)> onAnnounce);
  void check(bool manual);
  void checkForUpdate(std::function<void(const CheckResult&)> done);
  // The settings window's install.
  void install();
  // The same, telling `ended` how it went before the application quits for the swap (nothing: it
  // installed). Refused at once when nothing is offered or an install already runs.
  void install(std::function<void(std::optional<UpdateError>)> ended);
  void install(const UpdateManifest& manifest, std::function<void(const QString&)> report,
               std::function<void(std::optional<UpdateError>)> done);

  QUrl feed() const;
  static QUrl defaultFeed();
  static QString shortVersion();
  static qint64 currentBuild();
  static QByteArray builtInKey();
  // Leftovers of an earlier update beside the running installation (the application at launch).
  static void removeLeftoversAtLaunch();
  // `--fetch-update-feed URL`, in a process of its own with an application object: fetches the feed
  // as a check does and writes the body to standard output (status 0), or the error (status 3).
  static int fetchFeedMain(const QString& url);
  // The updater's own checks; a check that fails ends the process.
  static void selfTest();

  static constexpr int kFirstCheckSeconds = 30;
  static constexpr int kPeriodSeconds = 21600;
  static constexpr int kFeedTimeoutMs = 10000;

 Q_SIGNALS:
  void changed();

 private:
  void setOffered(std::optional<UpdateManifest> m);
  void publish() { Q_EMIT changed(); }
  qint64 runningBuild() const;
  QByteArray key() const;

  Config config_;
  QNetworkAccessManager* net_ = nullptr;
  std::optional<UpdateManifest> offered_;
  std::optional<QDateTime> lastCheck_;
  std::optional<double> progress_;
  bool installing_ = false;
  bool checking_ = false;
  std::optional<QString> error_;
  bool checkedManually_ = false;
  QDateTime lastAttempt_;
  quint64 firstCheck_ = 0;
  quint64 timer_ = 0;
};
