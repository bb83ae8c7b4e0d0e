/*
 * Takes an update from the feed check to the start of the swap, and keeps the state the footer
 * shows. check sets the flags around checkForUpdate, which fetches the manifest and keeps it as
 * the offer when its build is newer and the system is recent enough. install downloads the offered
 * archive and its signature, stages them on a worker thread, starts the swap script and then
 * quits, since the script waits for this process to end. Answers arrive through the event loop, so
 * callbacks hold a QPointer and leave the Updater alone once it is gone.
 */
#include "updater/Updater.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "platform/Scheduler.h"
#include "updater/UpdateInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>

#ifndef QM_VERSION
#define QM_VERSION "?"
#endif
#ifndef QM_BUILD_NUMBER
// With build 0, each valid manifest counts as newer, since decode demands at least 1.
#define QM_BUILD_NUMBER "0"
#endif
#ifndef QM_UPDATE_PUBLIC_KEY
#define QM_UPDATE_PUBLIC_KEY ""
#endif

namespace {
// The build number as text after a marker, so that it can be read from the program file itself.
const char kBuildMark[40] = "QUILLMAREN-BUILD=" QM_BUILD_NUMBER;
// The length of "QUILLMAREN-BUILD=". Of the 40 bytes, 23 remain for the digits and the closing
// zero.
constexpr int kMarkLength = 17;

constexpr qint64 kMaxManifest = 1 << 20;
// Ample for a signature: 64 bytes are 88 characters in base64.
constexpr qint64 kMaxSignature = 4096;
// 256 MiB, unless the configuration sets its own limit.
constexpr qint64 kMaxArchive = qint64(256) << 20;
// What the network layer may hold unread: a body arriving faster than it is written out waits in the
// socket instead of growing the process.
constexpr qint64 kReadBuffer = 1 << 20;
// Half a minute without data ends a download, and so do 15 minutes in all. The second limit is
// needed because a slow trickle keeps resetting the first.
constexpr int kDownloadStallMs = 30000;
constexpr int kDownloadTotalMs = 900000;

const QString kFeedKey = QStringLiteral("updateFeed");
const QString kAnnouncedKey = QStringLiteral("updateAnnouncedBuild");

using Fetched = std::variant<QByteArray, UpdateError>;

// One GET that ignores caches, follows only redirects the address rule allows, and ends within
// its time-outs. Bytes go to `sink` when given (the body stays empty), else are collected.
void fetch(QNetworkAccessManager& net, const QUrl& url, int stallMs, int totalMs, qint64 maxBytes,
           QFile* sink, std::function<void(qint64, qint64)> progress, std::function<void(Fetched)> done) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // With this policy the reply waits at each redirect until redirectAllowed is emitted.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setRawHeader("Cache-Control", "no-cache");
  request.setTransferTimeout(stallMs);
  QNetworkReply* reply = net.get(request);
  reply->setReadBufferSize(kReadBuffer);
  auto body = std::make_shared<QByteArray>();
  // The reason for an abort. abort() ends the reply through finished with a general error, so each
  // handler stores its reason here first, and the finished handler alone calls done.
  auto refused = std::make_shared<std::optional<UpdateError>>();
  auto tooLarge = [] {
    return UpdateError::of(UpdateError::Kind::other, QStringLiteral("The answer is too large."));
  };
  // A length said up front is judged before any of the body is read.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, refused, tooLarge] {
    // A server may leave the length out or state it wrongly, so readyRead counts the bytes as
    // well.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes && !*refused) {
      *refused = tooLarge();
      reply->abort();
    }
  });
  // Checked at each hop, so an allowed https address cannot lead on to plain http elsewhere.
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl& next) {
    if (UpdateRules::isAllowedURL(next)) {
      Q_EMIT reply->redirectAllowed();
      return;
    }
    *refused = UpdateError::of(UpdateError::Kind::download);
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, sink, maxBytes, refused, tooLarge] {
    if (*refused) return;
    const QByteArray chunk = reply->readAll();
    // Counted before the chunk is kept: with a limit of 4096, 4000 bytes held and 200 arriving
    // make 4200, and the chunk is dropped.
    const qint64 total = (sink ? sink->size() : body->size()) + chunk.size();
    if (total > maxBytes) {
      *refused = tooLarge();
      reply->abort();
      return;
    }
    if (!sink) {
      body->append(chunk);
    } else if (sink->write(chunk) != chunk.size()) {
      *refused = UpdateError::of(UpdateError::Kind::other, sink->errorString());
      reply->abort();
    }
  });
  if (progress) QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
  // A child of the reply, so it goes with it and cannot fire after the end.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, [reply, refused] {
    *refused = UpdateError::of(UpdateError::Kind::other, QStringLiteral("The download took too long."));
    reply->abort();
  });
  deadline->start(totalMs);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, sink, refused, done] {
    reply->deleteLater();
    // The stored reason comes first, or a refusal would be reported as a cancelled operation.
    if (*refused) return done(**refused);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Asked before error(), because Qt also sets an error for a status such as 404, which would
    // then come out as `other` and not as download.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
      return done(UpdateError::of(UpdateError::Kind::download));
    if (reply->error() != QNetworkReply::NoError)
      return done(UpdateError::of(UpdateError::Kind::other, reply->errorString()));
    if (!status.isValid()) return done(UpdateError::of(UpdateError::Kind::download));
    // Buffered bytes may still fail to reach the disk, so success is reported only after the
    // flush.
    if (sink && !sink->flush()) return done(UpdateError::of(UpdateError::Kind::other, sink->errorString()));
    done(*body);
  });
}

// The child's answer when the fetch failed: the error's kind, a line break, its detail.
QByteArray encodeError(const UpdateError& e) {
  return QByteArray::number(int(e.kind)) + '\n' + e.detail.toUtf8();
}

// Reverses encodeError: "2", a line break and no more is download without detail. Only the first
// line break separates, so the detail may contain others. The number is the position in Kind, so
// both processes must agree on the order of that list.
UpdateError decodeError(const QByteArray& text) {
  const qsizetype nl = text.indexOf('\n');
  bool ok = false;
  const int kind = text.left(nl).toInt(&ok);
  // The range is checked before the cast, so no number outside Kind becomes one.
  if (nl < 0 || !ok || kind < 0 || kind > int(UpdateError::Kind::other))
    return UpdateError::of(UpdateError::Kind::other, QStringLiteral("The update check gave no answer."));
  return UpdateError::of(UpdateError::Kind(kind), QString::fromUtf8(text.mid(nl + 1)));
}

// The feed fetched by `program` in its own process, with the same limits; a child that does not
// start, hangs, dies or says too much is a failed check.
void fetchApart(const QString& program, const QUrl& url, QObject* context,
                std::function<void(Fetched)> done) {
  // Owned by the context, so the child process does not outlive the Updater that asked.
  auto* p = new QProcess(context);
  p->setProgram(program);
  p->setArguments({QStringLiteral("--fetch-update-feed"), url.toString(QUrl::FullyEncoded)});
  p->setStandardErrorFile(QProcess::nullDevice());
  auto out = std::make_shared<QByteArray>();
  // Several signals and the deadline can each end the check; only the first one reaches done.
  auto ended = std::make_shared<bool>(false);
  auto finish = [p, done, ended](Fetched r) {
    if (*ended) return;
    *ended = true;
    // Disconnected before the kill, whose own signals would otherwise come back in here.
    QObject::disconnect(p, nullptr, nullptr, nullptr);
    if (p->state() != QProcess::NotRunning) {
      p->kill();
      p->waitForFinished(5000);
    }
    p->deleteLater();
    done(std::move(r));
  };
  auto failed = [](const QString& why) { return UpdateError::of(UpdateError::Kind::other, why); };
  QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p, out, finish, failed] {
    out->append(p->readAllStandardOutput());
    // The child's fetch passes at most 1048576 bytes; the 4096 on top leave room for an encoded
    // error.
    if (out->size() > kMaxManifest + 4096) finish(failed(QStringLiteral("The answer is too large.")));
  });
  QObject::connect(p, &QProcess::errorOccurred, p, [p, program, finish, failed](QProcess::ProcessError e) {
    // Only a failed start is handled here, as no finished signal follows it. After a crash
    // finished does come and gives the answer.
    if (e == QProcess::FailedToStart)
      finish(failed(QStringLiteral("%1 could not be started: %2").arg(program, p->errorString())));
  });
  QObject::connect(p, &QProcess::finished, p,
                   [p, out, finish, failed](int code, QProcess::ExitStatus status) {
                     // Picks up what arrived since the last readyRead, so the end of the manifest
                     // is not lost.
                     out->append(p->readAllStandardOutput());
                     if (status != QProcess::NormalExit)
                       return finish(failed(QStringLiteral("The update check ended abnormally.")));
                     // 0 and 3 are the statuses fetchFeedMain ends with: the body, or an encoded
                     // error.
                     if (code == 0) return finish(*out);
                     if (code == 3) return finish(decodeError(*out));
                     finish(failed(QStringLiteral("The update check ended with status %1.").arg(code)));
                   });
  // The child keeps its own time-outs; this one is for a child that keeps none.
  auto* deadline = new QTimer(p);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, p,
                   [finish, failed] { finish(failed(QStringLiteral("The update check took too long."))); });
  // Ten seconds more than the child allows itself, so the child's own, more exact error normally
  // arrives first.
  deadline->start(Updater::kFeedTimeoutMs + 10000);
  // Started last, so that a failure to start already finds its handler connected.
  p->start();
}

// Gives an empty key unless exactly 32 bytes come out. signatureMatches refuses other sizes, so a
// malformed key stops an install at the signature step.
QByteArray decodeKey(const QByteArray& base64) {
  const auto key = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  return key && key.decoded.size() == 32 ? key.decoded : QByteArray();
}

// Aborts instead of using assert, so the self-test also works in builds that define NDEBUG.
[[noreturn]] void failCheck() {
  std::abort();
}
void expect(bool ok) {
  if (!ok) failCheck();
}
}  // namespace

Updater::Updater(QObject* parent) : Updater(Config{}, parent) {}

Updater::Updater(Config config, QObject* parent) : QObject(parent), config_(std::move(config)) {
  // The epoch stands for "not tried yet".
  lastAttempt_ = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  quit = [] { QCoreApplication::quit(); };
}

// An id of 0 means nothing is scheduled.
Updater::~Updater() {
  if (firstCheck_) Scheduler::instance().cancel(firstCheck_);
  if (timer_) Scheduler::instance().cancel(timer_);
}

// The order of the questions is the precedence. A running install hides an older error, and an
// offer stays visible during a new check. error_ counts only together with an offer.
Updater::FooterState Updater::footerState() const {
  if (installing_) return FooterState::available;
  if (offered_) return error_ ? FooterState::failed : FooterState::available;
  if (checking_) return FooterState::checking;
  if (checkedManually_) return FooterState::upToDate;
  return FooterState::idle;
}

// Tells the listener at each call, even when the offer stays the same.
void Updater::setOffered(std::optional<UpdateManifest> m) {
  offered_ = std::move(m);
  if (pendingChanged) pendingChanged(offered_.has_value());
}

void Updater::start(std::function<void(const UpdateManifest&)> onAnnounce) {
  announce = std::move(onAnnounce);
  // Calling start again replaces the earlier schedule instead of adding a second one.
  if (firstCheck_) Scheduler::instance().cancel(firstCheck_);
  if (timer_) Scheduler::instance().cancel(timer_);
  firstCheck_ = Scheduler::instance().after(kFirstCheckSeconds, this, [this] {
    // The one-shot has fired, so its id is forgotten and the destructor does not cancel it later.
    firstCheck_ = 0;
    check(false);
  });
  timer_ = Scheduler::instance().repeat(kPeriodSeconds, this, [this] { check(false); });
}

void Updater::check(bool manual) {
  // One check at a time, and none during an install, whose progress and error state it would
  // reset.
  if (installing_ || checking_) return;
  lastAttempt_ = QDateTime::currentDateTimeUtc();
  checkedManually_ = false;
  error_.reset();
  checking_ = true;
  publish();
  QPointer<Updater> self(this);
  // Queued, so the fetch begins after check has returned, and the caller sees the checking state
  // before any answer.
  QMetaObject::invokeMethod(
      this,
      [self, manual] {
        if (!self) return;
        self->checkForUpdate([self, manual](const CheckResult& r) {
          if (!self) return;
          // A failed check leaves the earlier offer standing. Failures of automatic checks are not
          // shown.
          if (std::holds_alternative<UpdateError>(r)) {
            // It was the check that failed, whatever the cause: say so, not that a download did.
            if (manual) self->error_ = L(QStringLiteral("Không kiểm tra được bản cập nhật."));
          } else if (manual && !self->offered_) {
            self->checkedManually_ = true;
          }
          // Cleared on success and failure alike; otherwise no further check could begin.
          self->checking_ = false;
          self->publish();
        });
      },
      Qt::QueuedConnection);
}

QUrl Updater::defaultFeed() {
  return QUrl(QStringLiteral("https://quillmaren.app/version.json"));
}

QUrl Updater::feed() const {
  // A stored address that is malformed or not allowed is ignored without an error, and the default
  // is used.
  if (const auto text = Prefs::standard().string(kFeedKey)) {
    const QUrl url(*text, QUrl::StrictMode);
    if (UpdateRules::isAllowedURL(url)) return url;
  }
  return defaultFeed();
}

void Updater::checkForUpdate(std::function<void(const CheckResult&)> done) {
  QPointer<Updater> self(this);
  auto fetched = [self, done](Fetched r) {
    if (!self) return;
    if (auto* e = std::get_if<UpdateError>(&r)) return done(*e);
    auto decoded = UpdateManifest::decode(std::get<QByteArray>(r));
    if (auto* e = std::get_if<UpdateError>(&decoded)) return done(*e);
    const UpdateManifest m = std::get<UpdateManifest>(decoded);
    // Set only once a manifest was decoded, whereas lastAttempt_ also moves when a check fails.
    self->lastCheck_ = QDateTime::currentDateTimeUtc();
    const bool newer = self->runningBuild() < m.build;
    // decode has already parsed minOS, so the fallback value is not expected to be used.
    const bool fits = !(Requirement::current().os < OSVersion::parse(m.minOS).value_or(OSVersion{}));
    // A manifest that is not newer or does not fit also withdraws an earlier offer.
    self->setOffered(newer && fits ? std::optional<UpdateManifest>(m) : std::nullopt);
    Prefs& prefs = Prefs::standard();
    // Each build is announced once, across restarts too: with 7 stored, an offer of 8 is announced
    // and stored, and the next check that finds 8 stays quiet.
    if (self->offered_ && qint64(prefs.number(kAnnouncedKey).value_or(0)) != self->offered_->build) {
      prefs.set(kAnnouncedKey, double(self->offered_->build));
      if (self->announce) self->announce(*self->offered_);
    }
    self->publish();
    done(self->offered_);
  };
  // With a feed program set, the request runs in a child process; both ways end in the same
  // callback.
  if (!config_.feedProgram.isEmpty()) return fetchApart(config_.feedProgram, feed(), this, fetched);
  if (!net_) net_ = new QNetworkAccessManager(this);
  fetch(*net_, feed(), kFeedTimeoutMs, kFeedTimeoutMs, kMaxManifest, nullptr, {}, fetched);
}

// The child's side of fetchApart; it needs a QCoreApplication for its event loop. It ends with 0
// and the manifest on standard output, with 3 and an encoded error, or with 1 when the output
// cannot be opened.
int Updater::fetchFeedMain(const QString& text) {
  QFile out;
  if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
  const QUrl url(text, QUrl::StrictMode);
  // The address comes from the command line, so it is checked here again.
  if (!UpdateRules::isAllowedURL(url)) {
    out.write(encodeError(UpdateError::of(UpdateError::Kind::download)));
    return 3;
  }
  QNetworkAccessManager net;
  fetch(net, url, kFeedTimeoutMs, kFeedTimeoutMs, kMaxManifest, nullptr, {}, [&out](Fetched r) {
    const auto* e = std::get_if<UpdateError>(&r);
    out.write(e ? encodeError(*e) : std::get<QByteArray>(r));
    // Flushed before the exit is asked for, so the parent gets the whole answer.
    out.flush();
    QCoreApplication::exit(e ? 3 : 0);
  });
  return QCoreApplication::exec();
}

void Updater::install() {
  install(std::function<void(std::optional<UpdateError>)>());
}

void Updater::install(std::function<void(std::optional<UpdateError>)> ended) {
  if (!offered_ || installing_) {
    // Without an offer the answer is oldBuild; with one, an install is already running and the
    // answer is pending.
    if (ended) ended(UpdateError::of(offered_ ? UpdateError::Kind::pending : UpdateError::Kind::oldBuild));
    return;
  }
  Track::event(QStringLiteral("update_install"));
  QPointer<Updater> self(this);
  install(*offered_, {}, [self, ended](std::optional<UpdateError> e) {
    if (ended) ended(e);
    if (!self) return;
    // installing_ stays set on success, so nothing new begins while the program is ending.
    if (!e) {
      if (self->quit) self->quit();
      return;
    }
    self->progress_.reset();
    self->installing_ = false;
    // The raw message of an `other` error is not shown; the user reads the general download text
    // instead.
    self->error_ = e->isFailure() ? e->text() : UpdateError::of(UpdateError::Kind::download).text();
    self->publish();
  });
}

void Updater::install(const UpdateManifest& manifest, std::function<void(const QString&)> report,
                      std::function<void(std::optional<UpdateError>)> done) {
  using K = UpdateError::Kind;
  if (installing_) return done(UpdateError::of(K::pending));
  const InstallPaths paths =
      config_.folder.isEmpty() ? InstallPaths::running() : InstallPaths::of(config_.folder);
  if (!paths.isInstallation())
    return done(UpdateError::of(
        K::other, QStringLiteral("%1 is not an installed copy; install with `make install` to update it.")
                      .arg(paths.folder)));
  // One install at a time for the installation, across processes, until its swap has ended.
  auto lock = std::make_shared<InstallLock>(paths);
  if (lock->outcome() == InstallLock::Outcome::busy) return done(UpdateError::of(K::pending));
  if (lock->outcome() == InstallLock::Outcome::unwritable)
    return done(UpdateError::of(K::unwritable, paths.folder));

  // The lock (and below the download folder) go as soon as the install ends, whatever still holds
  // the closures.
  done = [lock, inner = std::move(done)](std::optional<UpdateError> e) {
    // The script has its own copy of the descriptor by now, so this ends only our hold. Released
    // before inner, so that the callback finds the lock free.
    lock->release();
    inner(std::move(e));
  };
  // Set after the refusals above, so a refused call leaves the state untouched.
  installing_ = true;
  progress_ = 0.0;
  error_.reset();
  publish();
  // Done under the lock, so no other install can be using that folder.
  QDir(paths.staged()).removeRecursively();

  auto say = [report](const QString& line) {
    if (report) report(line);
  };
  // The download goes next to where it will be staged: on the installation's disk, never into a
  // temp folder that may live in memory.
  auto temp =
      std::make_shared<QTemporaryDir>(paths.parent() + QStringLiteral("/.quillmaren-download-XXXXXX"));
  if (!temp->isValid()) return done(UpdateError::of(K::other, temp->errorString()));
  done = [temp, inner = std::move(done)](std::optional<UpdateError> e) {
    // This wrapper runs before the one that releases the lock, so the download folder is removed
    // while the install is still locked.
    temp->remove();
    inner(std::move(e));
  };
  auto archive = std::make_shared<QFile>(temp->filePath(QStringLiteral("update.tar")));
  if (!archive->open(QIODevice::WriteOnly)) return done(UpdateError::of(K::other, archive->errorString()));
  if (!net_) net_ = new QNetworkAccessManager(this);

  QPointer<Updater> self(this);
  // Build and key are read on this thread; the worker gets copies and need not touch the Updater
  // for them.
  const qint64 build = runningBuild();
  const QByteArray key = this->key();
  auto progress = [self](qint64 received, qint64 total) {
    // The total is -1 while the length is unknown, and the progress then stays where it is.
    if (self && total > 0) {
      self->progress_ = double(received) / double(total);
      self->publish();
    }
  };
  const qint64 cap = config_.maxDownload > 0 ? config_.maxDownload : kMaxArchive;
  // The closure copies the manifest behind the reference, so a later change of offered_ does not
  // affect the running install.
  fetch(*net_, manifest.url, kDownloadStallMs, kDownloadTotalMs, cap, archive.get(), progress,
        [=](Fetched r) {
          archive->close();
          // With the Updater gone, done is not called; the lock and the download folder go with
          // the last closure that holds them.
          if (!self) return;
          if (auto* e = std::get_if<UpdateError>(&r)) return done(*e);
          QUrl sigUrl = manifest.url;
          // Changes the path alone, so a query stays behind it: "/a.tar?x=1" becomes
          // "/a.tar.sig?x=1".
          sigUrl.setPath(manifest.url.path() + QStringLiteral(".sig"));
          fetch(*self->net_, sigUrl, kDownloadStallMs, kDownloadStallMs, kMaxSignature, nullptr, {},
                [=](Fetched s) {
                  if (!self) return;
                  if (auto* e = std::get_if<UpdateError>(&s)) return done(*e);
                  const QByteArray signature = std::get<QByteArray>(s);
                  say(QStringLiteral("downloaded"));
                  // Staging has no measurable progress, so the fraction is taken away.
                  self->progress_.reset();
                  self->publish();
                  // Staging reads, unpacks and runs tools: off the main thread; its lines come back here.
                  auto line = [self, say](const QString& text) {
                    // Called on the worker thread; the text is posted to the Updater's thread,
                    // where the report callback runs.
                    if (QObject* target = self.data())
                      QMetaObject::invokeMethod(
                          target,
                          [self, say, text] {
                            if (self) say(text);
                          },
                          Qt::QueuedConnection);
                  };
                  // Passed as a name, so the worker opens the archive itself and does not share
                  // the QFile.
                  const QString file = archive->fileName();
                  (void)QtConcurrent::run([=] {
                    auto staged = UpdateInstall::stage(file, signature, manifest, build, paths, key, line);
                    QObject* target = self.data();
                    if (!target) return;
                    QMetaObject::invokeMethod(
                        target,
                        [=] {
                          if (!self) return;
                          if (auto* e = std::get_if<UpdateError>(&staged)) {
                            temp->remove();
                            return done(*e);
                          }
                          say(QStringLiteral("staged"));
                          // Must come before done, which releases the lock: after that fd() is -1,
                          // and the script would run without holding it.
                          if (auto e = UpdateInstall::launchSwap(paths, *lock)) {
                            temp->remove();
                            return done(*e);
                          }
                          say(QStringLiteral("swap started"));
                          temp->remove();
                          // In an install of the current offer, this leads to quit, which the
                          // waiting script needs in order to go on.
                          done(std::nullopt);
                        },
                        Qt::QueuedConnection);
                  });
                });
        });
}

QString Updater::shortVersion() {
  const QString v = QStringLiteral(QM_VERSION);
  return v.isEmpty() ? QStringLiteral("?") : v;
}

qint64 Updater::currentBuild() {
  // Read through a volatile pointer, so that the number comes from the program file as it is.
  const volatile char* p = kBuildMark + kMarkLength;
  QByteArray digits;
  // The loop is bounded by the array as well as by the zero, so it reads at most 23 characters.
  for (int i = 0; i < int(sizeof kBuildMark) - kMarkLength && p[i] != '\0'; ++i) digits.append(p[i]);
  bool ok = false;
  const qint64 n = digits.toLongLong(&ok, 10);
  // Text that is not a number counts as build 0.
  return ok ? n : 0;
}

QByteArray Updater::builtInKey() {
#ifdef QM_TEST_SEAMS
  // Test builds are never installed; their tests sign releases with a key of their own.
  if (const QByteArray k = qgetenv("QUILLMAREN_TEST_UPDATE_KEY"); !k.isEmpty()) return decodeKey(k);
#endif
  return decodeKey(QByteArrayLiteral(QM_UPDATE_PUBLIC_KEY));
}

qint64 Updater::runningBuild() const {
  // An optional, so a configured build of 0 is used and not mistaken for "not set".
  return config_.build.value_or(currentBuild());
}

QByteArray Updater::key() const {
  return config_.publicKey.isEmpty() ? builtInKey() : config_.publicKey;
}

void Updater::removeLeftoversAtLaunch() {
  // In a build tree this does nothing, because removeLeftovers first asks for the folder's name.
  UpdateInstall::removeLeftovers(InstallPaths::running());
}

// Aborts at the first check that fails. It needs no network, but writes and removes one file in
// the temp folder.
void Updater::selfTest() {
  using UpdateRules::isAllowedURL;
  expect(isAllowedURL(QUrl(QStringLiteral("https://example.com/version.json"))));
  expect(isAllowedURL(QUrl(QStringLiteral("http://127.0.0.1/version.json"))));
  expect(!isAllowedURL(QUrl(QStringLiteral("http://example.com/version.json"))));
  expect(!isAllowedURL(QUrl(QStringLiteral("file:///tmp/version.json"))));
  expect(!isAllowedURL(QUrl(QStringLiteral("garbage"))));

  // A further part must not make a version smaller: 26.0.1 is not below 26.0.
  expect(!(*OSVersion::parse(QStringLiteral("26.0.1")) < *OSVersion::parse(QStringLiteral("26.0"))));
  expect(*OSVersion::parse(QStringLiteral("26.9")) < *OSVersion::parse(QStringLiteral("27")));

  // The digest is 64 times "a", the shortest way to satisfy the hexadecimal rule.
  const QByteArray fixture =
      QStringLiteral(R"({"version":"2.0","build":2,"url":"http://127.0.0.1/Quillmaren.tar.gz",)"
                     R"("sha256":"%1","minOS":"26.0","notes":{"en":"English","vi":"Tiếng Việt"}})")
          .arg(QString(64, u'a'))
          .toUtf8();
  const auto decoded = UpdateManifest::decode(fixture);
  expect(std::holds_alternative<UpdateManifest>(decoded));
  const UpdateManifest m = std::get<UpdateManifest>(decoded);
  expect(m.build == 2);
  expect(std::holds_alternative<UpdateError>(UpdateManifest::decode(R"({"version":"2.0","build":2})")));
  // The build is a string here, which decode refuses before it comes to the digest "a", also
  // invalid.
  expect(std::holds_alternative<UpdateError>(UpdateManifest::decode(
      R"({"version":"2.0","build":"2","url":"http://127.0.0.1/a","sha256":"a","minOS":"26.0","notes":{}})")));

  // A fresh UUID in the name keeps self-tests that run at the same time apart.
  const QString file = QDir::temp().filePath(QStringLiteral("quillmaren-update-selftest-") +
                                             QUuid::createUuid().toString(QUuid::WithoutBraces));
  auto write = [&](const char* text) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) >= 0;
  };
  expect(write("signed image"));
  const auto first = UpdateInstall::hash(file);
  const auto again = UpdateInstall::hash(file);
  // The same contents must give the same digest twice; changed contents below must give another.
  expect(first && again && first->compare(*again, Qt::CaseInsensitive) == 0);
  if (write("changed image")) {
    const auto changed = UpdateInstall::hash(file);
    expect(!changed || *changed != *first);
  }
  QFile::remove(file);

  expect(m.note(QStringLiteral("vi")) == QStringLiteral("Tiếng Việt"));
  // "fr" is not in the fixture, so this takes the way back to "en".
  expect(m.note(QStringLiteral("fr")) == QStringLiteral("English"));
}
