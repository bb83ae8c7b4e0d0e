#pragma once
#include <QString>

// Appends "<time of day> <message>\n" to the named file in the log folder. Never fails towards the
// caller; each line is one atomic append.
void appLog(const QString& file, const QString& message);
