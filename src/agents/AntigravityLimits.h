#pragma once
#include "agents/Limits.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Antigravity's per-model quotas, asked of its local language server over the loopback interface.
namespace AntigravityLimits {
// ~/.gemini/antigravity/daemon, where each running server leaves a JSON file.
QString daemon();
// Blocking (background work only): the daemon files newest first, one live server after another,
// until one gives a usable answer. Each request has a 5 s time-out.
std::optional<ProviderLimits> fetch(const QDateTime& now, const QString& folder = daemon(),
                                    int timeoutMs = 5000);
// One window per group of models sharing a quota (same reset within 120 s, same use within 0.5 %),
// most used first; none when no entry has a readable quota.
std::optional<ProviderLimits> parse(const QByteArray& answer, const QDateTime& now);
// The request body, exactly as the server expects it.
QByteArray requestBody();
// The built-in check of the answer parser and the short reset texts; false at the first miss.
bool selfTest();
}  // namespace AntigravityLimits
