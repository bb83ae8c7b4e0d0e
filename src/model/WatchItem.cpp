/*
 * Decides which running processes and applications belong to a watch-list entry, whether the
 * watched program is installed, and how the entry is described and stored. Process matching goes
 * from name to own pid to command line, and asks for the argument list last. Application matching
 * compares desktop ids through desktopIdKey and turns to the process name when the running app has
 * none. The kind texts link toJson and fromJson, so a saved list reads back to the same kinds. The
 * summary shows the same CPU threshold that cpuThreshold returns, default or not.
 */
#include "model/WatchItem.h"

#include "l10n/L10n.h"
#include "platform/DesktopEntries.h"
#include "platform/Json.h"
#include "platform/Paths.h"

#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

// These texts are written to the stored list by toJson, so changing one makes lists saved with the
// old text unreadable to kindFromRaw.
QString WatchItem::kindRaw(Kind kind) {
  switch (kind) {
    case Kind::process:
      return "process";
    case Kind::app:
      return "app";
    case Kind::codex:
      return "codex";
    case Kind::claude:
      return "claude";
    case Kind::dev:
      return "dev";
  }
  return "process";
}

// Inverts kindRaw by trying each kind in turn, so the spellings live in one place. A new kind must
// be added to this list too, or its saved text will not be recognised. The comparison is
// case-sensitive.
std::optional<WatchItem::Kind> WatchItem::kindFromRaw(const QString& raw) {
  for (Kind k : {Kind::process, Kind::app, Kind::codex, Kind::claude, Kind::dev})
    if (kindRaw(k) == raw) return k;
  return std::nullopt;
}

// An explicit threshold wins, even 0. The app test comes before childTasks, so an app item with
// childTasks set gets 5, not 0.5.
double WatchItem::cpuThreshold() const {
  if (threshold) return *threshold;
  if (kind == Kind::app) return 5;
  if (childTasks) return 0.5;
  return 1.5;
}

bool WatchItem::inBuild() const {
  return kind == Kind::dev || build.value_or(false);
}

qint32 WatchItem::ownPid() {
  return qint32(::getpid());
}

bool WatchItem::matchesProcess(qint32 pid, const QString& name, const ArgvLookup& argv) const {
  if (kind != Kind::process) return false;
  // An absent and an empty argument text both become an empty needle, which means no condition on
  // the command line.
  const QString needle = args.value_or(QString());
  if (!process.isEmpty()) {
    if (pid == ownPid()) return false;
    if (name != process) return false;
  } else {
    // With neither a process name nor an argument text the item would match every process, so it
    // matches none.
    if (needle.isEmpty()) return false;
    if (pid == ownPid()) return false;
    // A shell, pager or search whose command line names the agent is not the agent.
    static const QSet<QString> excluded{"zsh", "bash",  "sh",   "fish", "dash", "grep",
                                        "rg",  "login", "sudo", "tail", "less"};
    if (excluded.contains(name)) return false;
  }
  // Settled before the lookup, so argument lists are fetched just for processes that passed the
  // cheaper tests.
  if (needle.isEmpty()) return true;
  // Without a lookup the argument condition cannot be checked, and an unchecked condition counts
  // as no match.
  if (!argv) return false;
  // Joining with spaces lets the needle span arguments: {"node", "server.js"} contains "node
  // server.js".
  return argv(pid).join(' ').contains(needle, Qt::CaseSensitive);
}

QString desktopIdKey(const QString& id) {
  QString key = id.trimmed();
  // 8 is the length of ".desktop": " firefox.desktop " is trimmed and cut to "firefox", the same
  // key as plain "firefox".
  if (key.endsWith(".desktop")) key.chop(8);
  return key;
}

bool WatchItem::matchesApp(const RunningApp& app) const {
  if (kind != Kind::app) return false;
  if (app.desktopId && bundleID) return desktopIdKey(*app.desktopId) == desktopIdKey(*bundleID);
  // The process could not be tied to a desktop entry: the item's process name stands in for it.
  if (!app.desktopId && !process.isEmpty()) return app.process == process;
  return !app.desktopId && !bundleID;
}

QStringList WatchItem::cliFolders() {
  const QString home = QDir::cleanPath(Paths::home());
  QStringList out{"/home/linuxbrew/.linuxbrew/bin",
                  "/usr/local/bin",
                  "/usr/bin",
                  home + "/.local/bin",
                  home + "/.bun/bin",
                  home + "/.cargo/bin",
                  home + "/.npm-global/bin"};
  const QString nvm = home + "/.nvm/versions/node";
  // Each Node version under nvm has its own bin folder. A missing nvm folder yields an empty list
  // and adds nothing. The order is unspecified, which does not matter to isInstalled, since it
  // accepts a hit in any folder.
  const QStringList versions =
      QDir(nvm).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
  for (const QString& v : versions) out.append(nvm + '/' + v + "/bin");
  return out;
}

bool WatchItem::isInstalled() const {
  if (cli) {
    // A slash would let the name point outside the listed folders, so just a bare file name is
    // looked up.
    if (cli->isEmpty() || cli->contains('/')) return false;
    for (const QString& folder : cliFolders()) {
      const QFileInfo info(folder + '/' + *cli);
      if (info.isFile() && info.isExecutable()) return true;
    }
    return false;
  }
  if (kind == Kind::app && bundleID) return DesktopEntries::find(*bundleID).has_value();
  // An item with neither a cli nor a desktop entry to look for counts as installed.
  return true;
}

namespace {
// At most one fractional digit, in the user's locale: 1.5 → "1.5" or "1,5", 5 → "5".
QString thresholdText(double v) {
  const QLocale locale;
  const double tenths = std::round(v * 10) / 10;
  // Rounding to tenths first lets 4.96 become 5 and print as "5", not "5.0". The tolerance absorbs
  // floating-point error in that test.
  if (std::fabs(tenths - std::round(tenths)) < 1e-9) return locale.toString(qint64(std::llround(tenths)));
  return locale.toString(tenths, 'f', 1);
}
}  // namespace

QString WatchItem::summary() const {
  const QString cpu = "CPU > " + thresholdText(cpuThreshold()) + "%";
  switch (kind) {
    case Kind::app:
      return L("Ứng dụng · {0}", cpu);
    case Kind::codex:
    case Kind::claude:
      return L("Theo dõi từng phiên");
    case Kind::dev:
      return L("Hiện khi đang chạy");
    case Kind::process:
      break;
  }
  QStringList parts;
  if (!process.isEmpty()) {
    QString first = L("Tiến trình “{0}”", process);
    if (args) first += L(" · lệnh chứa “{0}”", *args);
    parts.append(first);
  } else {
    parts.append(L("Lệnh chứa “{0}”", args.value_or(QString())));
  }
  if (childTasks) parts.append(L("mỗi lệnh con một dòng"));
  parts.append(cpu);
  return parts.join(" · ");
}

// Optional fields are written only when set, so an unset value stays distinct from an empty or
// false one after a round trip.
QJsonObject WatchItem::toJson() const {
  QJsonObject o;
  o.insert("id", uuidText(id));
  o.insert("name", name);
  o.insert("kind", kindRaw(kind));
  o.insert("process", process);
  if (bundleID) o.insert("bundleID", *bundleID);
  o.insert("childTasks", childTasks);
  o.insert("enabled", enabled);
  if (args) o.insert("args", *args);
  if (threshold) o.insert("threshold", *threshold);
  if (symbolName) o.insert("symbolName", *symbolName);
  if (cli) o.insert("cli", *cli);
  if (build) o.insert("build", *build);
  if (icon) o.insert("icon", icon->toJson());
  return o;
}

std::optional<WatchItem> WatchItem::fromJson(const QJsonValue& value) {
  StrictObject s(value);
  WatchItem w;
  w.id = s.uuid("id");
  w.name = s.str("name");
  w.kind = s.enumValue<Kind>("kind", &WatchItem::kindFromRaw, Kind::process);
  w.process = s.str("process");
  w.bundleID = s.optStr("bundleID");
  w.childTasks = s.boolean("childTasks");
  w.enabled = s.boolean("enabled");
  w.args = s.optStr("args");
  w.threshold = s.optNum("threshold");
  w.symbolName = s.optStr("symbolName");
  w.cli = s.optStr("cli");
  w.build = s.optBool("build");
  if (s.has("icon")) {
    auto badge = Badge::fromJson(s.object().value("icon"));
    if (!badge) return std::nullopt;
    w.icon = *badge;
  }
  // The reads above share one StrictObject, and its verdict is taken once here, so a partly filled
  // item never leaves this function.
  if (!s.ok()) return std::nullopt;
  return w;
}

QJsonArray WatchItem::toJsonArray(const QList<WatchItem>& items) {
  QJsonArray a;
  for (const WatchItem& w : items) a.append(w.toJson());
  return a;
}

std::optional<QList<WatchItem>> WatchItem::fromJsonArray(const QJsonValue& value) {
  // Something other than an array gives nullopt, while an empty array gives an empty list, so
  // callers can tell bad data from no items.
  if (!value.isArray()) return std::nullopt;
  QList<WatchItem> out;
  for (const QJsonValue& v : value.toArray()) {
    auto w = fromJson(v);
    if (!w) return std::nullopt;
    out.append(*w);
  }
  return out;
}
