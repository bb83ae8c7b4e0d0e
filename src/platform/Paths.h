#pragma once
#include <QString>

// Every location the application reads or writes, derived from HOME and the XDG variables at each
// call so that tests can point them at temporary folders.
namespace Paths {
QString home();
QString configHome();  // $XDG_CONFIG_HOME or ~/.config
QString dataHome();    // $XDG_DATA_HOME or ~/.local/share
QString stateHome();   // $XDG_STATE_HOME or ~/.local/state
// $XDG_RUNTIME_DIR, else a per-user folder under the temp dir when it is this user's private folder
// (anyone may create that name first), else a folder under the state folder.
QString runtimeDir();

QString prefsFolder();                     // <config>/quillmaren
QString prefsFile(const QString& domain);  // <config>/quillmaren/<domain>.json
QString appSupport();                      // <data>/Quillmaren (the "Application Support" folder)
QString appSupport(const QString& sub);    // <data>/Quillmaren/<sub>, e.g. "Asks", "Badges", "Sounds"
QString logFolder();                       // <state>/Quillmaren/logs
QString downloads();                       // the XDG download folder
QString lockFile();                        // held with flock by the running application

// Creates the folder and its parents; new folders get the given mode. True when it exists afterwards.
bool ensureDir(const QString& path, int mode = 0700);

enum class PrivateDir { ok, tightened, refused };
// A folder only this user can reach: a real folder (never a link) owned by the user with mode 0700.
// Created with its parents when missing. A folder of the user's that others could reach is tightened
// to 0700 when `tighten` is set and refused otherwise; a link, a file or another user's folder is
// refused. The check is made on the folder as opened, so a link swapped in meanwhile is refused too.
PrivateDir ensurePrivateDir(const QString& path, bool tighten);
}  // namespace Paths
