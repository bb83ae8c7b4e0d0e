#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// What a recognised developer command is doing, for one command line.
struct DevMatch {
  QString tool;                    // display name: "Cargo", "npm", "Docker"
  QString action;                  // "build", "compose build", or an already translated verb
  QString symbol;                  // symbol name drawn for the run
  std::optional<QString> icon;     // desktop-file id whose icon stands for the tool
  std::optional<QString> subject;  // what the run works on; replaces the project folder as title
  bool busyOnly = false;           // lives on between pieces of work: a run only while busy

  bool operator==(const DevMatch&) const = default;
};

// Decides whether a process is a developer tool doing work worth showing, and how to name it.
// Pure functions over a process name and its argument vector (argument 0 first); thread-safe.
namespace DevRules {
// Process names whose arguments are worth reading and classifying.
const QSet<QString>& names();
// Sub-commands and scripts that run until stopped.
const QSet<QString>& endless();
// The catalogue gate: a catalogue name, "Python", any name beginning with "python", or the name of
// a Python or Ruby tool that starts through its "#!" line (the process then carries the script's
// name: "pip3", "pytest-3", "bundle").
bool admits(const QString& name);
bool isScriptName(const QString& name);

// A script started through its "#!" line: the kernel names the process after the script and puts
// the interpreter first ("/usr/bin/python3 /usr/bin/pip3 install x" under the name "pip3").
bool isScriptRun(const QString& name, const QStringList& argv);
// Such a script: the interpreter's rule over it, or for a shell script the tool as if started
// directly with what follows the script, so the script's path is never part of the action.
std::optional<DevMatch> shebang(const QString& name, const QStringList& argv);

std::optional<DevMatch> classify(const QString& name, const QStringList& argv);

// Interpreters: the arguments here exclude the program path.
std::optional<DevMatch> node(const QStringList& args);
std::optional<DevMatch> python(const QStringList& args);
std::optional<DevMatch> ruby(const QStringList& args);

// The last path component, without one script or scene ending (".js", ".py", ".blend", …).
QString base(const QString& path);
// Symbol for an action, by the words it contains.
QString symbol(const QString& action);
// Project name of a folder: platform sub-folders ("ios", "android", "web", …) are climbed out of.
QString project(const QString& folder);
// A package script started by name, when it is a finite build-like job.
std::optional<DevMatch> script(const QString& tool, const std::optional<QString>& name);

// Default pictures of a display tool name (a match's tool, or "GitHub Actions", "Tải file", …).
std::optional<QString> appIcon(const QString& tool);
QString defaultSymbol(const QString& tool);
}  // namespace DevRules
