/*
 * Finds desktop entries in the XDG application folders and reads what they say.
 * applicationFolders() sets the search order, and in find() and all() the earliest folder wins for
 * an id. all() puts the text of each file through parse(), which takes the name by the ranks of
 * localeKeys() and the program from program(), itself built on command(). defaultFor() and
 * handles() read the association lists as well. The free functions keep nothing between calls;
 * Installed keeps the last list and decides from folder watches, the environment and a counter
 * when all() must run again.
 */
#include "platform/DesktopEntries.h"

#include "platform/TreeChanges.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <algorithm>

#include <QFileInfo>
#include <QRegularExpression>

namespace DesktopEntries {

QStringList applicationFolders() {
  QStringList out;
  // Keeps the first place of a folder named twice, since its place decides which entry wins.
  auto add = [&out](const QString& dir) {
    if (!dir.isEmpty() && !out.contains(dir)) out.append(dir);
  };
  add(Paths::dataHome() + "/applications");
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  // A variable that is set but empty counts as unset here.
  if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
  for (const QString& d : dirs.split(':', Qt::SkipEmptyParts)) add(d + "/applications");
  // These export folders are often in XDG_DATA_DIRS already; then add() skips them and they keep
  // their earlier rank.
  add(Paths::dataHome() + "/flatpak/exports/share/applications");
  add("/var/lib/flatpak/exports/share/applications");
  add("/var/lib/snapd/desktop/applications");
  return out;
}

namespace {
// The ids listed for `type` under `[group]` of an INI-like list file, in their order.
QStringList listed(const QString& file, const QString& group, const QString& type) {
  const auto bytes = readRegularFile(file, 1024 * 1024);
  if (!bytes) return {};
  bool inGroup = false;
  for (const QByteArray& raw : bytes->split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith('[')) {
      // Any other group header ends the match, so the same type under another group is not taken.
      inGroup = line == '[' + group + ']';
    } else if (inGroup && line.startsWith(type + '=')) {
      // The "=" in the test keeps "text/x" from matching a line for "text/x-foo". The first
      // matching line decides, even if its list is empty.
      return line.mid(type.size() + 1).split(';', Qt::SkipEmptyParts);
    }
  }
  return {};
}
}  // namespace

// Goes through the mimeapps.list files in order of precedence and only then the caches. An id
// whose entry is not installed is passed over, so a stale default gives way to the next id or the
// next file. The result has no ".desktop" suffix.
std::optional<QString> defaultFor(const QString& mimeType, const QStringList& folders) {
  QStringList lists{Paths::configHome() + "/mimeapps.list"};
  QString configDirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
  if (configDirs.isEmpty()) configDirs = "/etc/xdg";
  for (const QString& d : configDirs.split(':', Qt::SkipEmptyParts)) lists << d + "/mimeapps.list";
  for (const QString& f : folders) lists << f + "/mimeapps.list";
  // The direct test expects the id as lists write it, with its suffix. find() then covers ids
  // without the suffix and ids of entries in sub-folders; it searches applicationFolders(),
  // whatever `folders` holds.
  const auto installed = [&folders](const QString& id) {
    for (const QString& f : folders)
      if (QFileInfo(f + '/' + id).isFile()) return true;
    return find(id).has_value();
  };
  for (const QString& list : lists)
    for (const QString& id : listed(list, QStringLiteral("Default Applications"), mimeType))
      if (installed(id)) return QString(id).remove(QRegularExpression(QStringLiteral("\\.desktop$")));
  for (const QString& f : folders)
    for (const QString& id : listed(f + "/mimeinfo.cache", QStringLiteral("MIME Cache"), mimeType))
      if (installed(id)) return QString(id).remove(QRegularExpression(QStringLiteral("\\.desktop$")));
  return std::nullopt;
}

std::optional<QString> find(const QString& desktopId) {
  QString id = desktopId.trimmed();
  if (id.endsWith(".desktop")) id.chop(8);
  // An id is a name, not a path: "../x" or ".x" finds nothing.
  if (id.isEmpty() || id.contains('/') || id.startsWith('.')) return std::nullopt;
  // An entry in a sub-folder has the folder name and "-" in front of its file name.
  QStringList candidates{id};
  // Turns one "-" at a time into "/": "a-b-c" gives a-b-c, a/b-c and a-b/c. A "-" at the very
  // start is left alone, as no folder name stands before it.
  for (qsizetype i = id.indexOf('-'); i > 0; i = id.indexOf('-', i + 1)) {
    QString c = id;
    c[i] = '/';
    candidates.append(c);
  }
  // Folders are the outer loop, so any spelling found in an earlier folder beats the plain
  // spelling in a later one.
  for (const QString& folder : applicationFolders()) {
    for (const QString& c : candidates) {
      const QFileInfo info(folder + '/' + c + ".desktop");
      if (info.isFile()) return info.absoluteFilePath();
    }
  }
  return std::nullopt;
}

// Splits the value in one pass, with `cur` as the word being built. For example, prog "a b" %U 5%%
// gives the three words prog, a b and 5%; the %U adds nothing and so leaves no empty word.
std::optional<QStringList> command(const QString& exec) {
  QStringList out;
  QString cur;
  // `any` records that the current word had quotes, so that "" still counts as a word although
  // `cur` is empty.
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == u'\\' && i + 1 < exec.size()) {
        // Within quotes a backslash makes the next character literal, so \" does not close the
        // quotes.
        cur += exec.at(++i);
      } else if (c == u'"') {
        quoted = false;
      } else {
        cur += c;
      }
      continue;
    }
    if (c == u'"') {
      quoted = any = true;
    } else if (c.isSpace()) {
      if (any || !cur.isEmpty()) out << cur;
      cur.clear();
      any = false;
    } else if (c == u'%' && i + 1 < exec.size()) {
      // Field codes stand for files and URLs handed over; none are.
      const QChar code = exec.at(++i);
      if (code == u'%') cur += u'%';
    } else {
      cur += c;
    }
  }
  // The quotes were never closed, so the last word has no known end and the whole value is
  // refused.
  if (quoted) return std::nullopt;
  if (any || !cur.isEmpty()) out << cur;
  if (out.isEmpty()) return std::nullopt;
  return out;
}

QString program(const QString& exec) {
  // A value that command() refuses becomes an empty list and ends as an empty string.
  QStringList w = command(exec).value_or(QStringList());
  // Look through launchers that run the real program.
  while (!w.isEmpty()) {
    const QString first = QFileInfo(w.first()).fileName();
    if (first == u"env") {
      // Drops env itself, then its options and assignments: "env -i A=1 /usr/bin/prog --x" leaves
      // "/usr/bin/prog --x". The outer loop then looks again, as the next word may be flatpak or
      // another env.
      w.removeFirst();
      while (!w.isEmpty() && (w.first().contains(u'=') || w.first().startsWith(u'-'))) w.removeFirst();
    } else if (first == u"flatpak" && w.size() >= 2 && w.at(1) == u"run") {
      // The application id is the last word before the arguments that are not options.
      w = w.mid(2);
      while (!w.isEmpty() && w.first().startsWith(u'-')) w.removeFirst();
      // This is an application id and not a path, so it is returned whole: "flatpak run
      // --branch=stable org.example.App" gives "org.example.App".
      return w.isEmpty() ? QString() : w.first();
    } else {
      break;
    }
  }
  return w.isEmpty() ? QString() : QFileInfo(w.first()).fileName();
}

QString messagesLocale() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty()) return v;
  }
  return {};
}

namespace {
// The locale keys to try, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
QStringList localeKeys(const QString& locale) {
  QString rest = locale;
  QString modifier;
  // The modifier must come off before the encoding, because cutting at the dot drops everything
  // after it. "sr_RS.UTF-8@latin" splits into "latin" and "sr_RS", which gives sr_RS@latin, sr_RS,
  // sr@latin, sr.
  if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
    modifier = rest.mid(at + 1);
    rest = rest.left(at);
  }
  if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0) rest = rest.left(dot);
  const qsizetype under = rest.indexOf(u'_');
  const QString lang = under >= 0 ? rest.left(under) : rest;
  // These locales ask for untranslated text; with no keys, parse() takes only the plain Name.
  // "C.UTF-8" ends here too, its encoding being gone by now.
  if (lang.isEmpty() || lang == u"C" || lang == u"POSIX") return {};
  QStringList out;
  if (under >= 0 && !modifier.isEmpty()) out << rest + u'@' + modifier;
  if (under >= 0) out << rest;
  if (!modifier.isEmpty()) out << lang + u'@' + modifier;
  out << lang;
  return out;
}

// A string value with its escapes (\s, \n, \t, \r, \\) read.
QString unescaped(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    // A backslash at the very end has nothing to escape and is kept.
    if (c != u'\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const QChar n = value.at(++i);
    // With any other character the backslash is dropped and the character kept, which also turns a
    // doubled backslash into one.
    out += n == u's'   ? QChar(u' ')
           : n == u'n' ? QChar(u'\n')
           : n == u't' ? QChar(u'\t')
           : n == u'r' ? QChar(u'\r')
                       : n;
  }
  return out;
}
}  // namespace

std::optional<Entry> parse(const QByteArray& text, const QString& id, const QString& locale) {
  Entry e;
  e.id = id;
  const QStringList keys = localeKeys(locale);
  // A lower rank is better. For "pt_BR" the keys are pt_BR (0) and pt (1), and the plain name
  // starts at 2.
  qsizetype nameRank = keys.size();  // the plain Name= ranks after every localised one
  bool inMain = false, application = false, hidden = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(u'[')) {
      inMain = line == u"[Desktop Entry]";
      continue;
    }
    // Other groups, such as those of desktop actions, can have a Name and Exec of their own, which
    // must not replace the main ones.
    if (!inMain || line.startsWith(u'#')) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if (key == u"Type")
      application = value == u"Application";
    else if (key == u"Name") {
      // While nameRank is still at its start no localised name was taken, so the plain one may be
      // set; after that it may not, wherever it stands in the file.
      if (e.name.isEmpty() || nameRank == keys.size()) e.name = unescaped(value);
    } else if (key.startsWith(u"Name[") && key.endsWith(u']')) {
      // Takes what is between the brackets: "Name[de]" has 8 characters, so 2 are read from
      // position 5. A language that is not wanted gives -1.
      const qsizetype rank = keys.indexOf(key.mid(5, key.size() - 6));
      if (rank >= 0 && rank < nameRank && !value.isEmpty()) {
        nameRank = rank;
        e.name = unescaped(value);
      }
    } else if (key == u"Exec")
      e.exec = program(value);
    else if (key == u"TryExec")
      e.tryExec = QFileInfo(value).fileName();
    else if (key == u"StartupWMClass")
      e.wmClass = value;
    else if (key == u"Icon")
      e.icon = value;
    else if (key == u"Hidden")
      hidden = value == u"true";
    else if (key == u"MimeType")
      e.mimeTypes = value.split(u';', Qt::SkipEmptyParts);
  }
  // Decided after the last line, as Type and Hidden may come after the other keys.
  if (!application || hidden) return std::nullopt;
  return e;
}

std::optional<QString> localizedName(const QByteArray& text, const QString& locale) {
  // lang_COUNTRY.ENCODING@MODIFIER, the encoding dropped.
  QString lang = locale, country, modifier;
  if (const qsizetype at = lang.indexOf(u'@'); at >= 0) {
    modifier = lang.mid(at + 1);
    lang.truncate(at);
  }
  if (const qsizetype dot = lang.indexOf(u'.'); dot >= 0) lang.truncate(dot);
  if (const qsizetype bar = lang.indexOf(u'_'); bar >= 0) {
    country = lang.mid(bar + 1);
    lang.truncate(bar);
  }
  QStringList keys;
  if (!lang.isEmpty()) {
    if (!country.isEmpty() && !modifier.isEmpty()) keys << lang + u'_' + country + u'@' + modifier;
    if (!country.isEmpty()) keys << lang + u'_' + country;
    if (!modifier.isEmpty()) keys << lang + u'@' + modifier;
    keys << lang;
  }
  // All names are gathered first and chosen afterwards, so their order in the file does not
  // matter. For a key given twice, the first value that is not empty stays.
  QHash<QString, QString> names;
  bool inMain = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(u'[')) {
      inMain = line == u"[Desktop Entry]";
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (!inMain || line.startsWith(u'#') || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    if (key == u"Name" || (key.startsWith(QStringLiteral("Name[")) && key.endsWith(u']'))) {
      const QString value = line.mid(eq + 1).trimmed();
      if (!value.isEmpty() && !names.contains(key)) names.insert(key, value);
    }
  }
  for (const QString& k : keys)
    if (const auto it = names.constFind(QStringLiteral("Name[") + k + u']'); it != names.constEnd())
      return *it;
  if (const auto it = names.constFind(QStringLiteral("Name")); it != names.constEnd()) return *it;
  return std::nullopt;
}

std::optional<QString> localizedName(const QString& desktopId, const QString& locale) {
  const auto path = find(desktopId);
  if (!path) return std::nullopt;
  const auto text = readRegularFile(*path, 256 * 1024);
  if (!text) return std::nullopt;
  return localizedName(*text, locale);
}

bool handles(const QString& mimeType, const QStringList& folders) {
  // An association names an entry of its own accord, whatever the entry lists.
  QStringList lists = {Paths::configHome() + QStringLiteral("/mimeapps.list")};
  for (const QString& folder : folders) lists << folder + QStringLiteral("/mimeapps.list");
  for (const QString& list : lists) {
    const auto text = readRegularFile(list, 256 * 1024);
    if (!text) continue;
    bool inAssociations = false;
    for (const QByteArray& raw : text->split('\n')) {
      const QString line = QString::fromUtf8(raw).trimmed();
      if (line.startsWith(u'[')) {
        inAssociations = line == u"[Default Applications]" || line == u"[Added Associations]";
        continue;
      }
      const qsizetype eq = line.indexOf(u'=');
      // An association with an empty list names no entry and does not count.
      if (inAssociations && eq > 0 && line.left(eq).trimmed() == mimeType &&
          !line.mid(eq + 1).split(u';', Qt::SkipEmptyParts).isEmpty())
        return true;
    }
  }
  // Reading every entry is the costly way, so it comes only after the lists gave no answer.
  const QList<Entry> entries = all(folders);
  return std::any_of(entries.begin(), entries.end(),
                     [&](const Entry& e) { return e.mimeTypes.contains(mimeType); });
}

QList<Entry> all(const QStringList& folders) {
  QList<Entry> out;
  QSet<QString> seen;
  for (const QString& folder : folders) {
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // Sub-folders join the id with "-": applications/kde/foo.desktop is "kde-foo".
      QString id = QDir(folder).relativeFilePath(path);
      // Takes off ".desktop", which the name filter guarantees is there.
      id.chop(8);
      id.replace(u'/', u'-');
      if (seen.contains(id)) continue;
      // Marked before the file is read and parsed, so an entry that is hidden, unreadable or no
      // application still masks entries with the same id in later folders.
      seen.insert(id);
      const auto bytes = readRegularFile(path, 256 * 1024);
      if (!bytes) continue;
      if (auto e = parse(*bytes, id)) {
        e->path = path;
        out << *e;
      }
    }
  }
  return out;
}

namespace {
constexpr int kReadEvery = 10;
}  // namespace

struct Installed::Folder {
  std::unique_ptr<TreeChanges> changes;
  bool found = false;
};

// Defined here and not in the header, because destroying the folders needs the full types of
// Folder and TreeChanges, which the header only declares.
Installed::Installed() = default;
Installed::~Installed() = default;

QList<Entry> Installed::read() {
  const QStringList paths = applicationFolders();
  const QString locale = messagesLocale();
  // The first call reads because paths_ is still empty while the folder list never is. After a
  // reading the counter runs from 0: nine quiet calls return the kept list and the tenth reads
  // again.
  bool stale = paths != paths_ || locale != locale_ || ++sinceReading_ >= kReadEvery;
  if (paths != paths_) {
    // The watches belong to the old paths, so a new set of folders gets new ones, each starting as
    // not found.
    folders_.clear();
    for (const QString& path : paths) folders_.push_back(Folder{std::make_unique<TreeChanges>(path), false});
  }
  // Every folder is asked, so that each watch is set again after what it saw.
  for (Folder& f : folders_) {
    const TreeChanges::Changes c = f.changes->changed();
    const bool found = f.changes->rootFound();
    // A folder that is still not there changed nothing.
    if ((found || f.found) && (c.everything || !c.files.isEmpty())) stale = true;
    // Kept even when nothing is read again, since the next call needs it to tell a folder that has
    // just gone from one that was never there.
    f.found = found;
  }
  if (!stale) return entries_;
  paths_ = paths;
  locale_ = locale;
  sinceReading_ = 0;
  ++readings_;
  entries_ = all(paths);
  return entries_;
}

}  // namespace DesktopEntries
