#pragma once
#include "platform/AppLog.h"
#include "sync/HostedClient.h"

// One line in "sync.log". Callers never pass a key, token or pairing text; query strings are cut anyway.
inline void syncLog(const QString& line) {
  appLog(QStringLiteral("sync.log"), redacted(line));
}
