#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TreeChanges;

// Installed applications, known by their desktop-file ids (what the application bundle identifier
// is elsewhere). Read from the XDG application folders at every call; nothing is cached.
namespace DesktopEntries {
// $XDG_DATA_HOME/applications, then <dir>/applications for each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), then the Flatpak and Snap export folders.
QStringList applicationFolders();
// The path of the desktop entry with this id ("org.example.App" or "org.example.App.desktop"),
// honouring ids of entries in sub-folders ("kde-foo" for "kde/foo.desktop"); nothing when none.
std::optional<QString> find(const QString& desktopId);

// The Name of an installed entry in the language of `locale` ("vi_VN", "sr_RS@latin"): Name[lang_COUNTRY@
// MODIFIER], Name[lang_COUNTRY], Name[lang@MODIFIER], Name[lang], then Name, as desktop entries are
// localised; nothing when the entry is missing or names nothing.
std::optional<QString> localizedName(const QString& desktopId, const QString& locale);
// The same over an entry's text.
std::optional<QString> localizedName(const QByteArray& text, const QString& locale);

// What a desktop entry says of the program it starts.
struct Entry {
  QString id;    // desktop-file id
  QString name;  // Name=, in the messages language where the entry has it (Name[de]=)
  QString exec;  // the program of Exec= (its file name, field codes and arguments dropped)
  QString tryExec;
  QString wmClass;  // StartupWMClass=
  QString icon;
  QString path;           // the entry's file
  QStringList mimeTypes;  // MimeType=
  bool operator==(const Entry&) const = default;
};
// The messages language of the environment (LC_ALL, LC_MESSAGES, LANG), read at each call.
QString messagesLocale();
// The [Desktop Entry] group of an entry's text; nothing unless it is an application. Localised
// keys follow `locale` ("pt_BR.UTF-8@euro" tries pt_BR@euro, pt_BR, pt@euro, pt, then the plain key).
std::optional<Entry> parse(const QByteArray& text, const QString& id,
                           const QString& locale = messagesLocale());
// Every application entry of the folders, the first of each id winning. Reads the folders.
QList<Entry> all(const QStringList& folders = applicationFolders());
// all() for a caller that asks again and again: the entries are read again only when a watch on
// one of the folders saw a change there, when a folder came or went, when the folders or the
// messages language are others, and at least every tenth read (a linked entry's target can change
// unseen). One thread.
class Installed {
 public:
  Installed();
  ~Installed();
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  QList<Entry> read();
  // How often the folders were read (for tests).
  int readings() const { return readings_; }

 private:
  struct Folder;
  std::vector<Folder> folders_;
  QStringList paths_;
  QString locale_;
  QList<Entry> entries_;
  int sinceReading_ = 0;
  int readings_ = 0;
};
// Whether an installed application takes this type ("x-scheme-handler/zoommtg"): an entry that
// lists it, or an association in the user's or the system's mimeapps.list. Reads the folders.
bool handles(const QString& mimeType, const QStringList& folders = applicationFolders());
// The desktop's default application for a content type ("text/calendar"): the first id of the
// "Default Applications" groups of the mimeapps.list files (user's first, then the system's), else
// the first of the types' cache, whose entry is installed. Reads the files.
std::optional<QString> defaultFor(const QString& mimeType, const QStringList& folders = applicationFolders());
// The command of an Exec= value with its field codes (%f, %U, …) dropped and "%%" kept as "%";
// nothing when the value is empty or its quoting is broken.
std::optional<QStringList> command(const QString& exec);
// The program of an Exec= line: the first word, unquoted; `env VAR=x prog`, `flatpak run` and
// sandbox launchers are looked through to the program where they name one.
QString program(const QString& exec);
}  // namespace DesktopEntries
