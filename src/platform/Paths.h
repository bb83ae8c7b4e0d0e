#pragma once
#include <QString>

// Every location the application reads or writes, derived from HOME and the XDG variables at each
// call so that tests can point them at temporary folders.
namespace Paths {
QString home();
QString configHome();  // $XDG_CONFIG_HOME or ~/.config
QString dataHome();    // $XDG_DATA_HOME or ~/.local/share
QString stateHome();   // $XDG_STATE_HOME or ~/.local/state
QString runtimeDir();  // $XDG_RUNTIME_DIR, else a per-user folder under the temp dir

QString prefsFolder();                     // <config>/quillmaren
QString prefsFile(const QString& domain);  // <config>/quillmaren/<domain>.json
QString appSupport();                      // <data>/Quillmaren (the "Application Support" folder)
QString appSupport(const QString& sub);    // <data>/Quillmaren/<sub>, e.g. "Asks", "Badges", "Sounds"
QString logFolder();                       // <state>/Quillmaren/logs
QString downloads();                       // the XDG download folder
QString lockFile();                        // held with flock by the running application

// Creates the folder and its parents; new folders get the given mode. True when it exists afterwards.
bool ensureDir(const QString& path, int mode = 0700);
}  // namespace Paths
