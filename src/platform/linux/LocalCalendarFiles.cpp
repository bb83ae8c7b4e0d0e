/*
 * Finds calendars kept as .ics files on this computer and returns their contents with a version
 * stamp for each file. discover() gathers them from Evolution's data folder, the fixed vdir roots
 * and the user's own entries in the preferences. load(), accessible() and watchPaths() all start
 * from discover(), so each call walks the disk again. What load() can save is reading: it asks its
 * caller, by stamp, whether a file's current version is already held.
 */
#include "platform/linux/LocalCalendarFiles.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The starting folder is depth 0, so folders up to three levels below it are examined.
constexpr int kMaxDepth = 3;
constexpr int kMaxFilesPerCalendar = 20000;
const QColor kDefaultColor(0x3B, 0x82, 0xF6);

QString readSmallText(const QString& path) {
  auto bytes = readRegularFile(path, 64 * 1024);
  return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

// A tiny reader for the key files Evolution writes: "[Group]" lines and "Key=Value" lines.
QHash<QString, QString> readKeyFile(const QString& path) {
  QHash<QString, QString> out;
  auto bytes = readRegularFile(path, 256 * 1024);
  if (!bytes) return out;
  QString group;
  for (const QString& raw : QString::fromUtf8(*bytes).split('\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      group = line.mid(1, line.size() - 2);
      continue;
    }
    // The line is split at the first '=', so a value may contain more of them; a line with no '='
    // or no key before it is skipped.
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    // Keys are stored with their group: "DisplayName=Work" under "[Data Source]" becomes "Data
    // Source/DisplayName". A repeated key keeps its last value.
    out.insert(group + '/' + line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return out;
}

QStringList icsFiles(const QString& folder) {
  QStringList out;
  const QFileInfoList entries =
      QDir(folder).entryInfoList({"*.ics"}, QDir::Files | QDir::Readable, QDir::Name);
  for (const QFileInfo& f : entries) {
    if (out.size() >= kMaxFilesPerCalendar) break;
    out.append(f.absoluteFilePath());
  }
  return out;
}

// Adds a calendar for each folder that directly holds .ics files, then descends into its
// subfolders. All walks of one discover() share the set of seen folders, so overlapping roots do
// not list a folder twice.
void walkVdir(const QString& folder, int depth, QList<LocalCalendarFiles::Found>& out, QSet<QString>& seen) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  // The canonical path is empty for a folder that does not exist. Comparing resolved paths also
  // ends the walk when a link leads back to a folder already visited.
  if (canonical.isEmpty() || seen.contains(canonical)) return;
  seen.insert(canonical);
  const QStringList files = icsFiles(folder);
  // A folder without .ics files makes no calendar itself, but its subfolders are still searched.
  if (!files.isEmpty()) {
    LocalCalendarFiles::Found c;
    c.folder = folder;
    c.files = files;
    c.title = readSmallText(folder + "/displayname");
    if (c.title.isEmpty()) c.title = QFileInfo(folder).fileName();
    c.color = LocalCalendarFiles::parseColor(readSmallText(folder + "/color")).value_or(kDefaultColor);
    out.append(c);
  }
  if (depth >= kMaxDepth) return;
  const QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& s : subs) walkVdir(folder + '/' + s, depth + 1, out, seen);
}

QStringList userEntries() {
  QStringList out;
  const auto list = Prefs::standard().stringArray(LocalCalendarFiles::kFoldersKey);
  if (!list) return out;
  for (QString p : *list) {
    p = p.trimmed();
    if (p == "~")
      p = Paths::home();
    else if (p.startsWith("~/"))
      p = Paths::home() + p.mid(1);
    // Relative entries are dropped, and with them forms such as "~name/cal", which are not
    // expanded.
    if (!p.isEmpty() && QDir::isAbsolutePath(p)) out.append(QDir::cleanPath(p));
  }
  return out;
}

// A regular file under the size limit (links followed, as the read does): its path, device, inode,
// size and modification and change times. Taken before the read, so a file that changes meanwhile
// reads as changed again next time rather than never.
std::optional<QByteArray> stamp(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > LocalCalendarFiles::kMaxFileBytes)
    return std::nullopt;
  QByteArray out = name;
  // A path cannot contain a zero byte, so it marks clearly where the path ends and the numbers
  // begin.
  out += '\0';
  for (qint64 v : {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                   qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)})
    out += QByteArray::number(v) + ' ';
  return out;
}

QStringList vdirRoots() {
  return {Paths::dataHome() + "/vdirsyncer", Paths::home() + "/.calendars", Paths::dataHome() + "/calendars"};
}
}  // namespace

// Accepts six hex digits, or eight with the last two ignored: "#3B82F6FF" gives "#3B82F6". Passing
// all eight to QColor would misread them, as it expects alpha first.
std::optional<QColor> LocalCalendarFiles::parseColor(const QString& text) {
  static const QRegularExpression re("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$");
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return QColor('#' + m.captured(1));
}

// Lists the locations searched, whether or not they exist.
QStringList LocalCalendarFiles::places() {
  return QStringList{Paths::dataHome() + "/evolution/calendar"} + vdirRoots() + userEntries();
}

QList<LocalCalendarFiles::Found> LocalCalendarFiles::discover() {
  QList<Found> out;
  QSet<QString> seen;

  const QString evolution = Paths::dataHome() + "/evolution/calendar";
  const QString sources = Paths::configHome() + "/evolution/sources";
  for (const QString& name : QDir(evolution).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString file = evolution + '/' + name + "/calendar.ics";
    if (!QFileInfo(file).isFile()) continue;
    QHash<QString, QString> keys = readKeyFile(sources + '/' + name + ".source");
    // The key file may have either of two names. With neither, the calendar is still listed, under
    // its folder's name and in the default colour.
    if (keys.isEmpty()) keys = readKeyFile(sources + '/' + name + "-calendar.source");
    // Only an explicit "false" hides a calendar; a missing key counts as enabled.
    if (keys.value("Data Source/Enabled") == "false") continue;
    Found c;
    c.folder = evolution + '/' + name;
    c.files = {file};
    c.title = keys.value("Data Source/DisplayName");
    if (c.title.isEmpty()) c.title = name;
    c.color = parseColor(keys.value("Calendar/Color")).value_or(kDefaultColor);
    // Marked as seen so that a later walk reaching this folder does not add it again.
    seen.insert(QFileInfo(c.folder).canonicalFilePath());
    out.append(c);
  }

  for (const QString& root : vdirRoots()) walkVdir(root, 0, out, seen);

  for (const QString& entry : userEntries()) {
    const QFileInfo info(entry);
    if (info.isFile() && entry.endsWith(".ics", Qt::CaseInsensitive)) {
      Found c;
      c.folder = info.absolutePath();
      c.files = {info.absoluteFilePath()};
      c.title = info.completeBaseName();
      c.color = kDefaultColor;
      out.append(c);
    } else if (info.isDir()) {
      walkVdir(entry, 0, out, seen);
    }
  }
  return out;
}

// Stops at the first file that can actually be read, since finding a file does not prove
// permission to open it.
bool LocalCalendarFiles::accessible() {
  for (const Found& c : discover())
    for (const QString& f : c.files)
      if (readRegularFile(f, kMaxFileBytes)) return true;
  return false;
}

// Within each calendar, texts and stamps run in parallel: the entries at one index belong to the
// same file, so both have to be appended together.
QList<CalendarData> LocalCalendarFiles::load(const Held& held) {
  QList<CalendarData> out;
  for (const Found& c : discover()) {
    CalendarData d{c.title, c.color, {}, {}};
    for (const QString& f : c.files) {
      // Looked at first: a version already held costs a stat, not a read and a parse.
      const std::optional<QByteArray> version = stamp(f);
      // Files that are gone, not regular or over the size limit are left out.
      if (!version) continue;
      // Without a callback, each file is read.
      if (held && held(*version)) {
        // The empty text holds the place of a version the caller already has, and its stamp says
        // which one.
        d.texts.append(QByteArray());
        d.stamps.append(*version);
      } else if (auto bytes = readRegularFile(f, kMaxFileBytes)) {
        d.texts.append(*bytes);
        d.stamps.append(*version);
      }
    }
    // A calendar from which no file could be taken is not reported.
    if (!d.texts.isEmpty()) out.append(d);
  }
  return out;
}

// Returns existing folders without duplicates.
QStringList LocalCalendarFiles::watchPaths() {
  QStringList out;
  auto add = [&out](const QString& p) {
    if (!p.isEmpty() && QFileInfo(p).isDir() && !out.contains(p)) out.append(p);
  };
  add(Paths::dataHome() + "/evolution/calendar");
  for (const QString& r : vdirRoots()) add(r);
  for (const Found& c : discover()) add(c.folder);
  // For an entry that is not a folder, its parent is watched, so an entry that does not exist yet
  // is covered when the parent does.
  for (const QString& e : userEntries()) add(QFileInfo(e).isDir() ? e : QFileInfo(e).absolutePath());
  return out;
}

std::shared_ptr<CalendarFiles> CalendarFiles::system() {
  static const std::shared_ptr<CalendarFiles> files = std::make_shared<LocalCalendarFiles>();
  return files;
}
