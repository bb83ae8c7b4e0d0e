#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <optional>

// One HTTP request to a server on this machine, waited for on the calling thread (background work
// only). The body of any answer, whatever its status; nothing on a transport error or after
// `timeoutMs`, when the request is aborted. Never goes through a proxy.
struct LocalRequest {
  QUrl url;
  QByteArray method = "GET";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int timeoutMs = 5000;
};

std::optional<QByteArray> localHttp(const LocalRequest& request);

// True for http URLs whose host is 127.0.0.1, ::1 or localhost.
bool isLoopbackUrl(const QUrl& url);
