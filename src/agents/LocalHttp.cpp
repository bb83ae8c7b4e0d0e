/*
 * Sends one HTTP request and waits for it in a local event loop, so the caller gets a plain return
 * value. Two time-outs bound the wait, and an aborted request yields nothing, even if part of the
 * body had arrived.
 */
#include "agents/LocalHttp.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

bool isLoopbackUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme() != QLatin1String("http")) return false;
  // QUrl gives the host in lower case and an IPv6 address without its brackets, so plain
  // comparison is enough.
  const QString host = url.host();
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
         host == QLatin1String("localhost");
}

std::optional<QByteArray> localHttp(const LocalRequest& request) {
  if (!request.url.isValid()) return std::nullopt;
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest req(request.url);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  req.setTransferTimeout(request.timeoutMs);
  // A redirect is not followed: the 3xx answer itself is what the caller gets.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  QNetworkReply* reply = manager.sendCustomRequest(req, request.method, request.body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer time-out covers a silent server; this one also covers a slow trickle.
  QTimer deadline;
  deadline.setSingleShot(true);
  // The abort finishes the reply, which ends the loop below.
  QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
  deadline.start(request.timeoutMs);
  // If the reply had already finished, its quit would have come before the loop ran, and exec
  // would wait for a signal that is past.
  if (!reply->isFinished()) loop.exec();

  std::optional<QByteArray> out;
  // An HTTP status means the server answered; its body counts whatever the status says.
  if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
      reply->error() != QNetworkReply::OperationCanceledError &&
      reply->error() != QNetworkReply::TimeoutError)
    out = reply->readAll();
  delete reply;
  return out;
}
