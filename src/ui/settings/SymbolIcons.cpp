#include "ui/settings/SymbolIcons.h"

namespace SymbolIcons {
QUrl source(const QString& name) {
  (void)name;
  return {};
}
}  // namespace SymbolIcons
