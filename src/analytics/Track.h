#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

// The usage-event entry point. Every event is accepted and dropped: nothing is recorded, queued or
// sent, whatever the user's opt-out ("analytics.off") says.
namespace Track {
// Any thread; returns at once. Parameter values are texts or whole numbers.
void event(const QString& name, const QVariantMap& params = {});

// Pending event records; nothing ever adds to it. Main thread only. The behaviour pane empties it
// when usage statistics are switched off.
QList<QVariantMap>& queue();

// Sees each event in passing and keeps nothing; lets tests and the self-check watch the senders.
// Pass an empty function to remove it.
using Listener = std::function<void(const QString& name, const QVariantMap& params)>;
void setListener(Listener listener);
}  // namespace Track
