#pragma once
#include <QJsonObject>
#include <QString>

// The record of one problem report: what the user wrote, under which user and group it is sent,
// the application's and the system's versions, the interface language and the phone count.
// Nothing else goes in: no commands, source, paths, job or project names, tokens or keys.
namespace MacReport {
QJsonObject payload(const QString& uid, const QString& g, int phones, const QString& kind,
                    const QString& text, const QString& contact);
// The first `count` UTF-16 units; a surrogate pair split by the cut becomes U+FFFD.
QString utf16Prefix(const QString& text, int count);
// The first `count` user-perceived characters.
QString characters(const QString& text, int count);
// The record's own checks; a check that fails ends the process.
void selfTest();
}  // namespace MacReport
