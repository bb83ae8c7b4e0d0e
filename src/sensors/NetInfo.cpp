/*
 * Decides, from lists handed in, whether a tunnel is up and which file names count as completed
 * downloads. Both answers depend only on the arguments and on fixed tables built at first use.
 */
#include "sensors/NetInfo.h"

namespace NetInfo {
bool vpnUp(const QList<NetInterface>& interfaces) {
  static const QStringList prefixes = {QStringLiteral("utun"), QStringLiteral("ipsec"), QStringLiteral("ppp"),
                                       QStringLiteral("tun"), QStringLiteral("wg")};
  for (const NetInterface& i : interfaces) {
    if (!i.up || !i.ipv4) continue;
    // The text of the kind is not compared, so whoever fills it must leave it empty for ordinary
    // interfaces.
    if (!i.kind.isEmpty()) return true;
    for (const QString& p : prefixes)
      if (i.name.startsWith(p)) return true;
  }
  return false;
}
}  // namespace NetInfo

namespace Downloads {
const QStringList& partial() {
  static const QStringList list = {QStringLiteral("crdownload"), QStringLiteral("download"),
                                   QStringLiteral("part"),       QStringLiteral("partial"),
                                   QStringLiteral("tmp"),        QStringLiteral("opdownload"),
                                   QStringLiteral("aria2")};
  return list;
}

QSet<QString> finished(const QStringList& names) {
  QSet<QString> out;
  for (const QString& name : names) {
    if (name.startsWith(QLatin1Char('.'))) continue;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last suffix decides, in any letter case: "b.zip.CRDOWNLOAD" gives "crdownload" and is
    // dropped, "b.zip" is kept. A name without a dot gets an empty extension, which the table
    // lacks, so it counts as finished.
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (partial().contains(ext)) continue;
    out.insert(name);
  }
  return out;
}
std::optional<QString> selfTestFailure() {
  const QSet<QString> done =
      finished({QStringLiteral("a.pdf"), QStringLiteral("b.zip.crdownload"), QStringLiteral(".DS_Store"),
                QStringLiteral("c.part"), QStringLiteral("Song.mp3")});
  if (done != QSet<QString>{QStringLiteral("a.pdf"), QStringLiteral("Song.mp3")})
    return QStringLiteral("finished");
  return std::nullopt;
}
}  // namespace Downloads
