#include "agents/ClaudeDir.h"

#include "platform/Paths.h"

#include <QDir>

QString claudeDir() {
  // Read at each call so that tests can move HOME; the application sets neither while it runs.
  const QString configured = qEnvironmentVariable("CLAUDE_CONFIG_DIR");
  if (!configured.isEmpty()) return QDir::cleanPath(configured);
  return Paths::home() + "/.claude";
}
