#pragma once
#include "platform/AppLog.h"
#include "sync/HostedClient.h"

// One line in "sync.log". Callers never pass a key, token or pairing text; query strings are cut anyway.
// Lines about one connection name its `peer` (the remote address), so that one host that connects
// over and over is held to a few lines whatever each of them says.
inline void syncLog(const QString& line, const QString& peer = QString()) {
  appLog(QStringLiteral("sync.log"), redacted(line), peer);
}
