/*
 * Turns a picture address into a small PNG data: address without decoding on the main thread.
 * load() gathers the bytes from a file or over https and hands them to finish(), which runs
 * dataUrl() on a pool thread and posts the result back. Failures along the way shrink to empty
 * bytes, which become an empty address.
 */
#include "platform/Artwork.h"

#include "platform/Files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace Artwork {
QUrl dataUrl(const QByteArray& bytes) {
  QImage image;
  if (bytes.isEmpty() || !image.loadFromData(bytes)) return {};
  // A 1000x500 picture becomes 256x128; smaller ones are not enlarged.
  if (image.width() > kMaxSide || image.height() > kMaxSide)
    image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
}

namespace {
// Decodes off the main thread and hands the address back.
void finish(QByteArray bytes, QPointer<QObject> context, std::function<void(QUrl)> done) {
  if (bytes.isEmpty()) {
    if (context) done({});
    return;
  }
  (void)QtConcurrent::run([bytes = std::move(bytes), context, done]() {
    QUrl url = dataUrl(bytes);
    // Posted to the application: the context, checked from here, may be gone when the post lands.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context, done, url]() {
          // Tested on the main thread, right before the call, because the context may have died
          // during decoding.
          if (context) done(url);
        },
        Qt::QueuedConnection);
  });
}
}  // namespace

void load(QNetworkAccessManager& network, const QUrl& url, QObject* context, std::function<void(QUrl)> done) {
  QPointer<QObject> ctx(context);
  if (url.isLocalFile()) {
    const QString path = url.toLocalFile();
    (void)QtConcurrent::run([path, ctx, done]() {
      QByteArray bytes = readRegularFile(path, kMaxBytes).value_or(QByteArray());
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [bytes, ctx, done]() {
            // Back on the main thread between reading and decoding, so a picture nobody waits for
            // is not decoded.
            if (ctx) finish(bytes, ctx, done);
          },
          Qt::QueuedConnection);
    });
    return;
  }
  if (url.scheme() != QStringLiteral("https")) {
    // Queued, so the refusal arrives after load() has returned, as the other answers do.
    QMetaObject::invokeMethod(
        context,
        [ctx, done]() {
          if (ctx) done({});
        },
        Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(kTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(3);
  QNetworkReply* reply = network.get(request);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    // total is -1 while the length is unknown, so received is tested too. abort() still emits
    // finished, which delivers the empty address.
    if (received > kMaxBytes || total > kMaxBytes) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, ctx, done]() {
    reply->deleteLater();
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError && reply->url().scheme() == QStringLiteral("https")) {
      bytes = reply->readAll();
      if (bytes.size() > kMaxBytes) bytes.clear();
    }
    finish(bytes, ctx, done);
  });
}
}  // namespace Artwork
