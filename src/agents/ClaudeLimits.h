#pragma once
#include "agents/Limits.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Claude's windows from "quillmaren-status.json" in its configuration folder, left there by another
// program: only windows not yet reset; none without a usable file.
std::optional<ProviderLimits> claudeLimits(const QDateTime& now);

// The report that the `claude` tool prints for its usage command.
namespace ClaudeUsage {
// The tool in ~/.local/bin, Homebrew's Linux prefix or /usr/local/bin, looked up on every call.
std::optional<QString> cli();
// The arguments of the usage query.
QStringList arguments();
// The "Current session" ("5h") and "Current week (all models)" ("7d") lines, in their order.
QList<LimitWindow> parse(const QString& text, const QDateTime& now);
}  // namespace ClaudeUsage

// Claude's limits made from the windows of one usage report and when it arrived.
ProviderLimits claudeProvider(const QList<LimitWindow>& windows, const QDateTime& updated);
