/*
 * Turns a symbol name into an icon URL; a resource path ":/a.svg" becomes "qrc:/a.svg".
 */
#include "ui/settings/SymbolIcons.h"

#include "badges/SymbolLibrary.h"

namespace SymbolIcons {
QUrl source(const QString& name) {
  const QString path = SymbolLibrary::iconPath(name);
  if (path.isEmpty()) return {};
  return QUrl(path.startsWith(u':') ? QStringLiteral("qrc") + path : path);
}
}  // namespace SymbolIcons
