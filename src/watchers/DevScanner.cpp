#include "watchers/DevScanner.h"

#include "l10n/L10n.h"

#include <utility>

namespace {
constexpr double kToolBusy = 40;   // percent of a core: a busy-only tool is working above it
constexpr double kAppBusy = 150;   // a media application is rendering above it
constexpr double kBusyGrace = 8;   // seconds a busy run outlives its last busy scan
constexpr double kXcodeGrace = 4;  // seconds a build outlives its last compiler
constexpr double kToolSettle = 3;  // seconds a tool process lives before it is a run
constexpr double kAppShown = 10;   // seconds a busy application runs before it is listed
constexpr int kMaxAncestors = 40;

const QString kSep = QStringLiteral(" · ");

bool isRunner(const QString& name) {
  return name == QLatin1String("gitlab-runner") || name == QLatin1String("Runner.Worker");
}

double seconds(const QDateTime& from, const QDateTime& to) {
  return double(from.msecsTo(to)) / 1000.0;
}

struct BusyApp {
  const char* prefix;
  const char* name;
};
// Desktop-file ids (distribution packages and Flathub) of applications that render, encode or bake
// for minutes at a time; matched as prefixes, ignoring case.
constexpr BusyApp kBusyApps[] = {
    {"com.blackmagicdesign.resolve", "DaVinci Resolve"},
    {"blender", "Blender"},
    {"org.blender.Blender", "Blender"},
    {"fr.handbrake.ghb", "HandBrake"},
    {"org.kde.kdenlive", "Kdenlive"},
    {"org.shotcut.Shotcut", "Shotcut"},
    {"com.obsproject.Studio", "OBS Studio"},
    {"org.olivevideoeditor.Olive", "Olive"},
    {"org.darktable.darktable", "darktable"},
    {"org.kde.krita", "Krita"},
    {"org.gimp.GIMP", "GIMP"},
    {"org.godotengine.Godot", "Godot"},
    {"com.unity.UnityHub", "Unity"},
    {"unityhub", "Unity"},
    {"com.unrealengine", "Unreal"},
    {"org.freecad.FreeCAD", "FreeCAD"},
};
}  // namespace

// What one scan sees: its inputs and the runs it is building.
struct DevScanner::Scan {
  const std::vector<PInfo>& procs;
  const Kids& kids;
  const Cpu& cpu;
  QDateTime now;
  bool sorted = false;
  const QHash<qint32, const PInfo*>* byPid = nullptr;
  QMap<QString, Running> next;

  const PInfo* find(qint32 pid) const {
    if (!sorted) return byPid->value(pid);
    auto it =
        std::lower_bound(procs.begin(), procs.end(), pid, [](const PInfo& p, qint32 v) { return p.pid < v; });
    return it != procs.end() && it->pid == pid ? &*it : nullptr;
  }
};

DevScanner::DevScanner(Sources sources, Prefs* prefs) : sources_(std::move(sources)), history_(prefs) {}

const QSet<QString>& DevScanner::compilers() {
  static const QSet<QString> s = {QStringLiteral("swift-frontend"),
                                  QStringLiteral("clang"),
                                  QStringLiteral("clang++"),
                                  QStringLiteral("ld"),
                                  QStringLiteral("swift-driver"),
                                  QStringLiteral("actool"),
                                  QStringLiteral("ibtool"),
                                  QStringLiteral("swiftc"),
                                  QStringLiteral("libtool"),
                                  QStringLiteral("dsymutil"),
                                  QStringLiteral("codesign"),
                                  QStringLiteral("swift-build"),
                                  QStringLiteral("ibtoold"),
                                  QStringLiteral("momc"),
                                  QStringLiteral("mapc"),
                                  QStringLiteral("lipo"),
                                  QStringLiteral("swift-plugin-server")};
  return s;
}

std::optional<QString> DevScanner::derivedDataProject(const QStringList& args) {
  static const QString marker = QStringLiteral("/DerivedData/");
  for (const QString& a : args) {
    const qsizetype at = a.indexOf(marker);
    if (at < 0) continue;
    const QString rest = a.mid(at + marker.size());
    const QString folder = rest.left(rest.indexOf(u'/'));  // indexOf -1 keeps it whole
    const qsizetype dash = folder.lastIndexOf(u'-');
    if (dash >= 0) return folder.left(dash);
  }
  return std::nullopt;
}

DevScanner::Lookup DevScanner::match(const PInfo& p) {
  // A name no rule takes is never read nor remembered.
  if (!DevRules::admits(p.name)) return {true, std::nullopt};
  if (auto it = argvCache_.constFind(p.pid); it != argvCache_.cend()) return {true, it->match};
  std::optional<QStringList> argv = sources_.args ? sources_.args(p) : QStringList();
  // Not read yet: ask again next scan rather than remember "no match" for the process's life.
  if (!argv) return {false, std::nullopt};
  std::optional<DevMatch> m = DevRules::classify(p.name, *argv);
  argvCache_.insert(p.pid, Cached{p.name, p.start, m});
  return {true, m};
}

bool DevScanner::nameTaken(const QString& name) {
  auto it = nameTaken_.constFind(name);
  if (it != nameTaken_.cend()) return *it;
  const bool taken = name == QLatin1String("git") || name == QLatin1String("SWBBuildService") ||
                     name == QLatin1String("XCBBuildService") || DevRules::admits(name);
  if (nameTaken_.size() > 4096) nameTaken_.clear();  // names of processes long gone
  nameTaken_.insert(name, taken);
  return taken;
}

DevScanner::Ancestry DevScanner::ancestry(const Scan& s, const PInfo& p) {
  Ancestry result = Ancestry::free;
  const PInfo* a = s.find(p.ppid);
  for (int n = 0; a && a->pid >= 2 && n < kMaxAncestors; ++n, a = s.find(a->ppid)) {
    if (isRunner(a->name)) return Ancestry::blocked;
    const Lookup lk = match(*a);
    if (lk.match) return Ancestry::blocked;
    if (!lk.known) result = Ancestry::unknown;
  }
  return result;
}

double DevScanner::treeCPU(const Scan& s, qint32 pid) const {
  double total = s.cpu(pid);
  QSet<qint32> seen{pid};  // a self-parented entry or a cycle is walked once
  std::vector<qint32> stack{pid};
  while (!stack.empty()) {
    const qint32 at = stack.back();
    stack.pop_back();
    auto kids = s.kids.constFind(at);
    if (kids == s.kids.cend()) continue;
    for (const PInfo& child : *kids) {
      if (seen.contains(child.pid)) continue;
      seen.insert(child.pid);
      total += s.cpu(child.pid);
      stack.push_back(child.pid);
    }
  }
  return total;
}

void DevScanner::xcode(Scan& s, const PInfo& p) {
  const QString key = QStringLiteral("xcode:") + QString::number(p.pid);
  std::vector<PInfo> compilerKids;
  for (const PInfo& child : s.kids.value(p.pid))
    if (compilers().contains(child.name)) compilerKids.push_back(child);
  const Ancestry anc = ancestry(s, p);
  if (anc == Ancestry::blocked) return;
  auto old = running_.constFind(key);
  if (anc == Ancestry::unknown) {
    if (old != running_.cend()) s.next.insert(key, *old);
    return;
  }
  if (!compilerKids.empty()) {
    std::optional<QString> project;
    for (const PInfo& c : compilerKids) {
      // The first compiler whose arguments are known; later ones are read meanwhile.
      std::optional<QStringList> argv = sources_.args ? sources_.args(c) : std::nullopt;
      if (!argv) continue;
      project = derivedDataProject(*argv);
      break;
    }
    Running run;
    if (old != running_.cend()) {
      run = *old;
    } else {
      const QString name = project.value_or(QStringLiteral("Xcode"));
      run.title = name;
      run.since = s.now;
      run.key = QStringLiteral("xcode|") + name;
    }
    run.match = DevMatch{QStringLiteral("Xcode"),
                         QStringLiteral("build"),
                         QStringLiteral("hammer.fill"),
                         DevRules::appIcon(QStringLiteral("Xcode")),
                         std::nullopt,
                         false};
    run.lastBusy = s.now;
    s.next.insert(key, run);
    return;
  }
  if (old != running_.cend() && old->lastBusy && seconds(*old->lastBusy, s.now) < kXcodeGrace)
    s.next.insert(key, *old);
}

void DevScanner::toolRun(Scan& s, const PInfo& p, const DevMatch& m) {
  const QString key = QStringLiteral("dev:") + QString::number(p.pid);
  auto old = running_.constFind(key);
  // Title and history key are fixed when the run is made, so the folder is read only then.
  auto fresh = [&](const QDateTime& since) {
    const std::optional<QString> dir = sources_.cwd ? sources_.cwd(p.pid) : std::nullopt;
    const QString project = dir ? DevRules::project(*dir) : m.tool;
    Running run;
    run.title = m.subject && !m.subject->isEmpty() ? *m.subject : project;
    run.since = since;
    run.key = m.tool + u'|' + m.action + u'|' + project;
    return run;
  };
  if (m.busyOnly) {
    const double c = treeCPU(s, p.pid);
    const bool busy = c > kToolBusy;
    const bool grace = old != running_.cend() && old->lastBusy && seconds(*old->lastBusy, s.now) < kBusyGrace;
    if (!busy && !grace) return;
    Running run = old != running_.cend() ? *old : fresh(s.now);
    run.match = m;
    if (busy) run.lastBusy = s.now;
    s.next.insert(key, run);
    return;
  }
  if (seconds(p.start, s.now) < kToolSettle) return;
  Running run = old != running_.cend() ? *old : fresh(p.start);
  run.match = m;
  run.lastBusy = s.now;
  s.next.insert(key, run);
}

void DevScanner::busyApps(Scan& s) {
  if (!sources_.apps) return;
  for (const RunningApp& app : sources_.apps()) {
    if (!app.desktopId || app.desktopId->isEmpty()) continue;
    const BusyApp* row = nullptr;
    for (const BusyApp& r : kBusyApps)
      if (app.desktopId->startsWith(QLatin1String(r.prefix), Qt::CaseInsensitive)) {
        row = &r;
        break;
      }
    if (!row) continue;
    const QString key = QStringLiteral("app:") + QString::number(app.pid);
    const double c = treeCPU(s, app.pid);
    auto old = running_.constFind(key);
    const bool busy = c > kAppBusy;
    const bool grace = old != running_.cend() && old->lastBusy && seconds(*old->lastBusy, s.now) < kBusyGrace;
    if (!busy && !grace) continue;
    Running run;
    if (old != running_.cend()) {
      run = *old;
    } else {
      run.title = QString::fromUtf8(row->name);
      run.since = s.now;
      run.key = QStringLiteral("app|") + *app.desktopId;
    }
    run.match = DevMatch{QString::fromUtf8(row->name),
                         L(QStringLiteral("đang xử lý · {0}% CPU"), qint64(c)),
                         QStringLiteral("film.stack"),
                         *app.desktopId,
                         std::nullopt,
                         true};
    if (busy) run.lastBusy = s.now;
    s.next.insert(key, run);
  }
}

QList<Job> DevScanner::scan(const std::vector<PInfo>& procs, const Kids& kids, const Cpu& cpu,
                            const QDateTime& now, std::optional<quint64> generation, const ByName* byName) {
  Scan s{procs, kids, cpu, now, false, &byPid_, {}};
  const bool sameTable = generation && generation_ == generation;
  if (!sameTable) {
    // 1. The pid lookup (first entry wins); forget what belonged to processes gone or replaced.
    sorted_ = std::adjacent_find(procs.begin(), procs.end(), [](const PInfo& a, const PInfo& b) {
                return a.pid >= b.pid;
              }) == procs.end();
    byPid_.clear();
    if (!sorted_) {
      byPid_.reserve(qsizetype(procs.size()));
      for (const PInfo& p : procs)
        if (!byPid_.contains(p.pid)) byPid_.insert(p.pid, &p);
    }
  }
  s.sorted = sorted_;
  if (!sameTable) {
    for (auto it = argvCache_.begin(); it != argvCache_.end();) {
      const PInfo* p = s.find(it.key());
      if (p && p->name == it->name && p->start == it->start)
        ++it;
      else
        it = argvCache_.erase(it);
    }
    for (auto it = seenGit_.begin(); it != seenGit_.end();) {
      if (s.find(*it))
        ++it;
      else
        it = seenGit_.erase(it);
    }
  }

  // 2. Pushes, build services and tool runs. With the same table, a process that was passed over
  // (no run of its own, arguments known, not a git still to look at) is passed over again.
  std::vector<size_t> watched;
  auto visit = [&](const PInfo& p, size_t i) {
    if (p.name == QLatin1String("git") && !seenGit_.contains(p.pid)) {
      const std::optional<QStringList> argv = sources_.argsNow ? sources_.argsNow(p)
                                              : sources_.args  ? sources_.args(p)
                                                               : QStringList();
      if (argv) {  // a git process is looked at once, when its arguments are known
        seenGit_.insert(p.pid);
        if (argv->size() >= 2 && argv->at(1) == QLatin1String("push"))
          if (auto dir = sources_.cwd ? sources_.cwd(p.pid) : std::nullopt) onPush(*dir);
      } else {
        watched.push_back(i);
      }
    }
    if (p.name == QLatin1String("SWBBuildService") || p.name == QLatin1String("XCBBuildService")) {
      watched.push_back(i);
      xcode(s, p);
      return;
    }
    const Lookup lk = match(p);
    if (!lk.known || lk.match) watched.push_back(i);
    if (!lk.match) return;
    const Ancestry anc = ancestry(s, p);
    if (anc == Ancestry::blocked) return;
    if (anc == Ancestry::unknown) {
      // An ancestor's arguments are still being read: keep what we had, start nothing yet.
      const QString key = QStringLiteral("dev:") + QString::number(p.pid);
      if (auto old = running_.constFind(key); old != running_.cend()) s.next.insert(key, *old);
      return;
    }
    toolRun(s, p, *lk.match);
  };
  if (sameTable) {
    for (size_t i : watched_) visit(procs[i], i);
  } else if (byName && s.sorted) {
    // Only the names a rule can take, in pid order as the table has them.
    std::vector<const PInfo*> taken;
    for (auto it = byName->cbegin(); it != byName->cend(); ++it) {
      if (!nameTaken(it.key())) continue;
      for (const PInfo& p : *it) taken.push_back(s.find(p.pid));
    }
    taken.erase(std::remove(taken.begin(), taken.end(), nullptr), taken.end());
    std::sort(taken.begin(), taken.end(), [](const PInfo* a, const PInfo* b) { return a->pid < b->pid; });
    for (const PInfo* p : taken) visit(*p, size_t(p - procs.data()));
  } else {
    for (size_t i = 0; i < procs.size(); ++i) visit(procs[i], i);
  }
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
  watched_ = std::move(watched);
  generation_ = generation;

  // 3. A Gradle command hides the busy Gradle daemons it drives.
  bool gradleCommand = false;
  for (const Running& r : std::as_const(s.next))
    if (r.match.tool == QLatin1String("Gradle") && !r.match.busyOnly) gradleCommand = true;
  if (gradleCommand) {
    for (auto it = s.next.begin(); it != s.next.end();) {
      if (it->match.tool == QLatin1String("Gradle") && it->match.busyOnly)
        it = s.next.erase(it);
      else
        ++it;
    }
  }

  // 4. Busy applications.
  busyApps(s);

  // 5-6. Runs that ended leave their duration in the history.
  for (auto it = running_.cbegin(); it != running_.cend(); ++it)
    if (!s.next.contains(it.key())) history_.record(it->key, seconds(it->since, now));
  running_ = std::move(s.next);

  // 7-8. Jobs, in id order (the map's order).
  QList<Job> jobs;
  for (auto it = running_.cbegin(); it != running_.cend(); ++it) {
    const Running& run = *it;
    const double elapsed = seconds(run.since, now);
    const bool working =
        !run.match.busyOnly || it.key().startsWith(QLatin1String("dev:")) || elapsed >= kAppShown;
    if (!working) continue;
    const TaskHistory::Estimate e = TaskHistory::estimate(elapsed, history_.expected(run.key));
    Job j;
    j.id = it.key();
    j.title = run.match.tool + kSep + run.title;
    j.detail = run.match.action + kSep + e.text;
    j.working = true;
    j.progress = e.progress;
    j.estimated = true;
    j.icon = run.match.icon;
    j.symbol = run.match.symbol;
    j.tool = run.match.tool;
    jobs << j;
  }
  return jobs;
}
