#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>

// Cover pictures of media: only https addresses and local files, at most kMaxBytes, an https load
// cut off after kTimeoutMs. The picture arrives as a small PNG in a data: address.
namespace Artwork {
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
constexpr int kTimeoutMs = 5000;
constexpr int kMaxSide = 256;

// `done` runs on the main thread with the data: address, or an empty address when the source is
// refused, too large, too slow or not a picture; never when `context` is gone.
void load(QNetworkAccessManager& network, const QUrl& url, QObject* context, std::function<void(QUrl)> done);
// The picture bytes scaled to at most kMaxSide and encoded as a PNG data: address; empty when the
// bytes are not a picture. Blocking (decodes), any thread.
QUrl dataUrl(const QByteArray& bytes);
}  // namespace Artwork
