#pragma once
#include <QString>

// Claude's configuration folder: $CLAUDE_CONFIG_DIR when set, else ~/.claude.
QString claudeDir();
