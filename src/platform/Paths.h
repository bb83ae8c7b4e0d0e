#pragma once
#include <QString>
#include <QStringList>

// Every location the application reads or writes, derived from HOME and the XDG variables at each
// call so that tests can point them at temporary folders.
namespace Paths {
QString home();
QString configHome();  // $XDG_CONFIG_HOME or ~/.config
QString dataHome();    // $XDG_DATA_HOME or ~/.local/share
QString stateHome();   // $XDG_STATE_HOME or ~/.local/state
// $XDG_RUNTIME_DIR, else a per-user folder under the temp dir when it is this user's private folder
// (anyone may create that name first), else a folder under the state folder.
// Chosen once per process (for the same variables), so that a squat that goes away later does not
// move the lock away from hooks that found it.
QString runtimeDir();
QString sharedRuntimeDir();  // <temp>/quillmaren-<uid>
QString stateRuntimeDir();   // <state>/Quillmaren/run
// Where a running application's lock may be: with XDG_RUNTIME_DIR set, there only; else this
// process's choice first, then the other places an application started earlier may have chosen.
QStringList lockFileCandidates();

QString prefsFolder();                     // <config>/quillmaren
QString prefsFile(const QString& domain);  // <config>/quillmaren/<domain>.json
QString appSupport();                      // <data>/Quillmaren (the "Application Support" folder)
QString appSupport(const QString& sub);    // <data>/Quillmaren/<sub>, e.g. "Asks", "Badges", "Sounds"
QString logFolder();                       // <state>/Quillmaren/logs
QString downloads();                       // the XDG download folder
QString lockFile();                        // held with flock by the running application

// A folder the application may write into: creates it and its parents (new folders get the given
// mode, parents 0700), then checks it with trustedDir. False when it is missing or refused.
bool ensureDir(const QString& path, int mode = 0700);
// Creates the folder and its parents without judging them (another program's folders, which may be
// links). True when it exists afterwards.
bool makeDirs(const QString& path, int mode = 0700);
// A real folder (never a link) of this user's whose folders up to the home folder (or to the first
// system folder) are the user's too and closed to other writers, so nobody else can rename one away
// and put their own in its place. Folders of the user's below the home folder that others could
// write to are closed (group and others lose write); anything else is refused.
bool trustedDir(const QString& path);

enum class PrivateDir { ok, tightened, refused };
// A folder only this user can reach: a real folder (never a link) owned by the user with mode 0700.
// Created with its parents when missing. A folder of the user's that others could reach is tightened
// to 0700 when `tighten` is set and refused otherwise; a link, a file or another user's folder is
// refused. The check is made on the folder as opened, so a link swapped in meanwhile is refused too.
PrivateDir ensurePrivateDir(const QString& path, bool tighten);
// A real folder of this user's that only this user can reach, looked at without creating anything.
bool isPrivateDir(const QString& path);
}  // namespace Paths
