#pragma once
#include <QString>

// Appends "<time of day> <message>\n" to the named file in the log folder. Never fails towards the
// caller; each line is one atomic append.
//
// Logs are bounded: a file that reaches kAppLogMaxBytes is moved to "<file>.1" (replacing the older
// copy) and started afresh. A line repeated from one source (`peer`, or the line's own text when no
// peer is named) is written at most kAppLogBurst times in kAppLogWindowSeconds; what was left out is
// counted in one line once that source is heard from again after the window.
inline constexpr qint64 kAppLogMaxBytes = 1024 * 1024;
inline constexpr int kAppLogBurst = 5;
inline constexpr double kAppLogWindowSeconds = 60.0;
void appLog(const QString& file, const QString& message, const QString& peer = QString());
