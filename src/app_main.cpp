#include "agents/HookInstaller.h"
#include "app/Entry.h"

#include <QFileInfo>

int main(int argc, char** argv) {
  // Started through the installed `quillmaren` command: that command is what hooks and the login
  // item must name.
  const QString command = qEnvironmentVariable("QUILLMAREN_COMMAND");
  if (QFileInfo(command).isAbsolute() && QFileInfo(command).isExecutable())
    AgentAsks::setExecutablePathOverride(command);
  return Entry::run(argc, argv);
}
