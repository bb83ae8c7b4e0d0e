#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The process's modes, in their order of precedence.
enum class EntryMode {
  Hook,
  Help,
  Version,
  Unknown,
  SelfTest,
  UpdateCheck,
  UpdateInstall,
  FetchFeed,
  Dump,
  Launch
};

namespace Entry {
inline constexpr const char* kOldDomain = "local.quillmaren";

// A mode word counts only when some argument equals it exactly (the executable path included).
// After the hook, `--help` and `--version` win; an option that no mode knows gives Unknown.
EntryMode chooseMode(const QStringList& args);
// The options the program knows, and the usage line that lists them.
bool knownOption(const QString& arg);
QString usage();
// "Quillmaren <version> (<build>)".
QString versionLine();
// The agent named after "--hook" (empty when nothing follows it).
QString hookAgent(const QStringList& args);

// Copies the old preference domain whole into the application's own domain, once: only when the
// own domain is empty and the old one is not. Never overwrites existing preferences. True when copied.
bool migratePreferences(const QString& bundleId, const QString& oldDomain = QString::fromLatin1(kOldDomain));

// The whole process entry: picks the mode before any GUI application object exists.
int run(int argc, char** argv);
}  // namespace Entry
