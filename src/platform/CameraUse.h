#pragma once
#include <QList>
#include <QString>
#include <optional>

// Who holds a video capture device open, found in the process table's open files.
namespace CameraUse {
// The ids of processes with a descriptor open on a /dev/video* node (in pid order), leaving out
// `ownPid`; nothing when the process table itself cannot be listed. A machine whose `devRoot` has
// no video node is not searched at all. Blocking: off the main thread.
std::optional<QList<qint32>> holders(const QString& procRoot = QStringLiteral("/proc"), qint32 ownPid = 0,
                                     const QString& devRoot = QStringLiteral("/dev"));
}  // namespace CameraUse
