#include "platform/CameraUse.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>

namespace CameraUse {
std::optional<QList<qint32>> holders(const QString& procRoot, qint32 ownPid, const QString& devRoot) {
  QDir proc(procRoot);
  if (!proc.exists()) return std::nullopt;
  // A readable process table is never empty (one entry tells; the whole list is read only below).
  if (!QDirIterator(procRoot, QDir::Dirs | QDir::NoDotAndDotDot).hasNext()) return std::nullopt;
  QList<qint32> out;
  // Every descriptor of every process is a lot of reading: only worth it when a camera exists.
  // Asked every second, so without a pattern (which would be compiled each time).
  bool camera = false;
  for (QDirIterator dev(devRoot, QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
       !camera && dev.hasNext();) {
    dev.next();
    camera = dev.fileName().startsWith(QLatin1String("video"));
  }
  if (!camera) return out;
  const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QString& name : entries) {
    bool ok = false;
    const qint32 pid = name.toInt(&ok);
    if (!ok || pid == ownPid) continue;
    // Processes of other users may refuse the listing: they count as holding nothing.
    QDir fds(procRoot + u'/' + name + QStringLiteral("/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      const QString target = QFile::symLinkTarget(fds.filePath(fd));
      if (target.startsWith(QStringLiteral("/dev/video"))) {
        out.append(pid);
        break;
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace CameraUse
