/*
 * Gives the watch-list pane and its editor sheet their data and actions. WatchListPane changes
 * entries by copying the store's list, altering the copy and handing it back; the store's
 * itemsChanged signal then has the views read again. An ItemEditor works on its own WatchItem,
 * which reaches the store only after its saved signal. Scans of running processes are done on the
 * thread pool and come back as queued calls on the application object's thread. Tool icons live in
 * AppSettings instead, so edits to them apply at once and need no save.
 */
#include "ui/settings/WatchListPane.h"

#include "notch/BadgeFace.h"

#include "l10n/L10n.h"
#include "model/Presets.h"
#include "notch/IconViews.h"
#include "platform/DesktopEntries.h"
#include "platform/FilePicker.h"
#include "platform/Files.h"
#include "platform/Launcher.h"
#include "platform/ProcessTable.h"
#include "settings/AppSettings.h"
#include "settings/watchlist/WatchRules.h"
#include "watchers/DevRules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

namespace MatchCheck {
// Applications are matched by desktop id against the given list; other kinds are resolved by the
// entry's own roots() over one reading of the process table. Both paths read below procRoot, so
// the editor calls this from a pool thread.
QList<MatchRow> rows(const WatchItem& item, const QList<RunningApp>& apps, const QString& procRoot) {
  QList<MatchRow> out;
  auto line = [](MatchRow r) {
    r.line = r.name + QStringLiteral(" · pid ") + QString::number(r.pid);
    return r;
  };
  if (item.kind == WatchItem::Kind::app) {
    for (const RunningApp& a : apps) {
      // With an id on both sides the normalised keys are compared. With an id on neither side they
      // count as the same, and with an id on just one side they do not.
      const bool same = item.bundleID && a.desktopId
                            ? desktopIdKey(*item.bundleID) == desktopIdKey(*a.desktopId)
                            : !item.bundleID && !a.desktopId;
      // The second line is where the application lives: its executable.
      if (same) out << line(MatchRow{a.pid, a.name, Proc::exe(a.pid, procRoot).value_or(QString()), {}});
    }
    return out;
  }
  const std::vector<PInfo> table = Proc::all(procRoot);
  // Arguments are read for a pid when roots() asks for them, not for the whole table up front.
  const ArgvLookup argv = [&procRoot](qint32 pid) { return Proc::procArgs(pid, procRoot).strings; };
  const std::vector<PInfo> roots = item.roots(table, argv);
  for (const PInfo& p : roots) {
    // Tested before the row is built, so the 21st process ends the loop without its command line
    // being read for display.
    if (out.size() == 20) break;
    out << line(MatchRow{p.pid, p.name, Proc::procArgs(p.pid, procRoot).strings.join(u' '), {}});
  }
  return out;
}
}  // namespace MatchCheck

// --- ItemEditor -------------------------------------------------------------------------------

ItemEditor::ItemEditor(WatchItem item, bool isNew, StoreLink& store, QObject* parent)
    : QObject(parent), item_(std::move(item)), isNew_(isNew), store_(store) {}

void ItemEditor::setName(const QString& v) {
  item_.name = v;
  Q_EMIT changed();
}
void ItemEditor::setProcess(const QString& v) {
  item_.process = v;
  Q_EMIT changed();
}
void ItemEditor::setArgs(const QString& v) {
  item_.args = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
  Q_EMIT changed();
  refresh();
}
void ItemEditor::setChildTasks(bool v) {
  item_.childTasks = v;
  Q_EMIT changed();
}
void ItemEditor::setBuild(bool v) {
  item_.build = v ? std::optional<bool>(true) : std::nullopt;
  Q_EMIT changed();
}
// Until a threshold is set, the value from cpuThreshold() is shown; reading it stores nothing in
// the entry.
double ItemEditor::threshold() const {
  return item_.threshold.value_or(item_.cpuThreshold());
}
void ItemEditor::setThreshold(double v) {
  // The range is applied before the step: 0.2 reaches thresholdStep() as 0.5, and 80 as 50.
  item_.threshold = WatchRules::thresholdStep(std::clamp(v, 0.5, 50.0));
  Q_EMIT changed();
}
QString ItemEditor::thresholdLabel() const {
  // Whole values show no decimals and others show one: 2.0 gives "2%", 2.5 gives "2.5%" or "2,5%"
  // depending on the locale.
  return QLocale().toString(threshold(), 'f', std::fmod(threshold(), 1.0) == 0 ? 0 : 1) + u'%';
}
// Also gates refresh(), so the other kinds never start a match check and their rows stay empty. No
// setter changes the kind, which is why the property can be constant.
bool ItemEditor::configurable() const {
  return item_.kind == WatchItem::Kind::process || item_.kind == WatchItem::Kind::app;
}
QString ItemEditor::note() const {
  if (item_.kind == WatchItem::Kind::claude)
    return L(QStringLiteral("{0} được theo dõi theo từng phiên làm việc, không cần chỉnh gì thêm."),
             "Claude");
  if (item_.kind == WatchItem::Kind::codex)
    return L(QStringLiteral("{0} được theo dõi theo từng phiên làm việc, không cần chỉnh gì thêm."), "Codex");
  return {};
}
bool ItemEditor::valid() const {
  return WatchRules::valid(item_);
}
QString ItemEditor::title() const {
  if (isNew_) return L(QStringLiteral("Thêm mục theo dõi"));
  return item_.name.isEmpty() ? L(QStringLiteral("Mục theo dõi")) : item_.name;
}
QString ItemEditor::subtitle() const {
  return item_.inBuild() ? L(QStringLiteral("Build & CI")) : L(QStringLiteral("AI agent"));
}
QString ItemEditor::confirm() const {
  return isNew_ ? L(QStringLiteral("Thêm")) : L(QStringLiteral("Lưu"));
}
// The stored badge wins, then the entry's symbol name, then a default by kind. editIcon() builds
// its first badge from the same fallbacks; keep the two alike, or the symbol would change just by
// opening the icon editor.
QString ItemEditor::symbol() const {
  if (item_.icon) return item_.icon->symbol;
  return item_.symbolName.value_or(item_.kind == WatchItem::Kind::dev ? QStringLiteral("hammer.fill")
                                                                      : QStringLiteral("terminal.fill"));
}
QVariantList ItemEditor::matchList() const {
  QVariantList out;
  for (const MatchRow& r : matches_) out << QVariant::fromValue(r);
  return out;
}
QString ItemEditor::matchHeader() const {
  return L(QStringLiteral("Đang khớp: {0}"), int(matches_.size()));
}
QString ItemEditor::emptyLine() const {
  return item_.kind == WatchItem::Kind::app
             ? L(QStringLiteral("Ứng dụng chưa mở."))
             : L(QStringLiteral("Chưa thấy. Mở công cụ rồi bấm Kiểm tra lại."));
}

// Every call takes a new generation number before the work starts, which marks the results of all
// earlier checks as outdated, even those still running.
void ItemEditor::refresh() {
  if (!configurable()) return;
  const int generation = ++generation_;
  QPointer<ItemEditor> self(this);
  // All the worker needs is copied here, on the calling thread. The worker itself uses neither
  // item_ nor the store, and only carries self along without following it.
  const WatchItem item = item_;
  const QList<RunningApp> apps = store_.runningApps();
  const QString root = Proc::root();
  // Process arguments can block: read them on the pool; only the newest check is kept.
  (void)QtConcurrent::run([self, generation, item, apps, root] {
    QList<MatchRow> rows = MatchCheck::rows(item, apps, root);
    // Posted to the application object because the editor may be destroyed while the check runs;
    // self is tested only once the call is back on that thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, rows = std::move(rows)] {
          // If check 1 is slow and an edit starts check 2, generation_ is 2 when the first result
          // arrives, so 1 != 2 drops it and the newer rows are not overwritten.
          if (!self || generation != self->generation_) return;
          self->matches_ = rows;
          Q_EMIT self->matchesChanged();
        },
        Qt::QueuedConnection);
  });
}

// The match check is skipped for kinds that are not configurable, but the names are read for every
// kind. They do not depend on the edited entry, so they need no generation number: the scan that
// arrives last replaces the list.
void ItemEditor::shown() {
  refresh();
  QPointer<ItemEditor> self(this);
  const QString root = Proc::root();
  (void)QtConcurrent::run([self, root] {
    QList<QPair<QString, QString>> procs;
    // A process whose executable path is not available stays in the list with an empty path,
    // leaving the choice to pickerNames().
    for (const PInfo& p : Proc::all(root)) procs.append({p.name, Proc::exe(p.pid, root).value_or(QString())});
    QStringList names = WatchRules::pickerNames(procs);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, names = std::move(names)] {
          if (!self) return;
          self->runningNames_ = names;
          Q_EMIT self->runningNamesChanged();
        },
        Qt::QueuedConnection);
  });
}

// Choosing a name is a finished input, unlike typing, so the check that setProcess() leaves out is
// started here.
void ItemEditor::pick(const QString& name) {
  setProcess(name);
  refresh();
}

// An invalid entry is not sent and the sheet stays open. Otherwise the pane stores the entry and
// closes the sheet while handling the signal, so this object is already due for deletion when the
// emit returns.
void ItemEditor::save() {
  if (!valid()) return;
  Q_EMIT saved(WatchRules::forSave(item_), isNew_);
}

void ItemEditor::cancel() {
  Q_EMIT cancelled();
}

// --- WatchListPane ----------------------------------------------------------------------------

namespace {
// Names kept as written where they are stored (a preset group, a build tool), looked up when shown.
QString shownName(const QString& name) {
  if (name == QStringLiteral("Agent trong terminal")) return L(QStringLiteral("Agent trong terminal"));
  if (name == QStringLiteral("Tải file")) return L(QStringLiteral("Tải file"));
  return name;
}
}  // namespace

WatchListPane::WatchListPane(StoreLink& store, AgentHooks& agents, QObject* parent)
    : QObject(parent), store_(store), agents_(agents) {
  connect(&store_, &StoreLink::itemsChanged, this, &WatchListPane::itemsChanged);
  // The menu marks and disables presets that are already in the list, so it goes stale whenever
  // the entries change.
  connect(&store_, &StoreLink::itemsChanged, this, &WatchListPane::menuChanged);
  AppSettings& s = AppSettings::shared();
  // tools() is built from both the stored icons and the seen tools, so a change to either has to
  // announce it.
  connect(&s, &AppSettings::toolIconsChanged, this, &WatchListPane::toolsChanged);
  connect(&s, &AppSettings::seenToolsChanged, this, &WatchListPane::toolsChanged);
}

QVariantList WatchListPane::rows() const {
  QVariantList out;
  for (const WatchItem& i : store_.items()) {
    const QString symbol = i.icon ? i.icon->symbol
                                  : i.symbolName.value_or(i.inBuild() ? QStringLiteral("hammer.fill")
                                                                      : QStringLiteral("terminal.fill"));
    // The id travels through QML as upper-case text without braces. setEnabled(), remove() and
    // edit() parse it back into a QUuid, so the letter case does not matter there.
    out << QVariant::fromValue(WatchRow{i.id.toString(QUuid::WithoutBraces).toUpper(), i.name,
                                        WatchRules::subtitlePrefix(i) + i.summary(), symbol, i.enabled,
                                        IconViews::item(i, AppSettings::shared(), 26)});
  }
  return out;
}

// Preset groups come in their own order and the build presets last; menu() depends on that order
// to find each title. Within a section, installed presets move to the front and the rest keep
// their order: A, B, C, D with B and D installed becomes B, D, A, C.
QList<QList<WatchItem>> WatchListPane::sections() const {
  QList<QList<WatchItem>> out;
  auto sorted = [](QList<WatchItem> list) {
    std::stable_sort(list.begin(), list.end(), [](const WatchItem& a, const WatchItem& b) {
      return a.isInstalled() && !b.isInstalled();
    });
    return list;
  };
  for (const PresetGroup& g : presetGroups()) out << sorted(g.items);
  out << sorted(buildPresets());
  return out;
}

QVariantList WatchListPane::menu() const {
  QVariantList out;
  const QList<WatchItem> items = store_.items();
  const auto all = sections();
  const auto& groups = presetGroups();
  for (int s = 0; s < all.size(); ++s) {
    // sections() returns one list more than there are groups. With three groups, indexes 0 to 2
    // take the group titles and index 3 is the build section.
    MenuSection section{s < groups.size() ? shownName(groups.at(s).title) : L(QStringLiteral("Build & CI")),
                        {}};
    for (const WatchItem& p : all.at(s)) {
      // An added preset stays visible but cannot be clicked; if it is also installed, its title
      // has both the tick in front and the suffix behind.
      const bool added = WatchRules::added(p, items);
      QString title = (p.isInstalled() ? QStringLiteral("✓ ") : QString()) + p.name;
      if (added) title += L(QStringLiteral(" (đã thêm)"));
      section.entries << QVariant::fromValue(MenuEntry{title, !added, presetKey(p)});
    }
    out << QVariant::fromValue(section);
  }
  return out;
}

// The matching fields are part of the key, so two presets of the same kind and name stay distinct
// when they match differently. Kind 1 named Foo with process foo and no other field gives
// "1|Foo|proc:foo".
QString WatchListPane::presetKey(const WatchItem& p) {
  QString key = QString::number(int(p.kind)) + QLatin1Char('|') + p.name;
  if (p.bundleID) key += QStringLiteral("|app:") + *p.bundleID;
  if (!p.process.isEmpty()) key += QStringLiteral("|proc:") + p.process;
  if (p.args) key += QStringLiteral("|args:") + *p.args;
  return key;
}

// The key is looked up in freshly built sections, so a changed order since the menu was drawn
// cannot lead to another preset. The first one with the key ends the search, whether it is added
// or not.
void WatchListPane::addPreset(const QString& key) {
  for (const auto& section : sections())
    for (const WatchItem& p : section)
      if (presetKey(p) == key) {
        // Asked again at the click, since the entry may have been added after the menu was drawn.
        if (!WatchRules::added(p, store_.items())) store_.add(p);
        return;
      }
}

// Applications starting or quitting send no signal to this pane, so the property's notification is
// sent by hand to have the list read again.
void WatchListPane::menuOpening() {
  Q_EMIT menuChanged();
}

// Leaves out this process itself and applications without a desktop id. runningEntries()
// dereferences the id without a test and relies on that filter.
QList<RunningApp> WatchListPane::running() const {
  QList<RunningApp> apps;
  for (const RunningApp& a : store_.runningApps())
    if (a.desktopId && a.pid != WatchItem::ownPid()) apps << a;
  // Names are compared by character code, not by the rules of the user's language, so upper-case
  // Latin letters come before lower-case ones.
  std::stable_sort(apps.begin(), apps.end(),
                   [](const RunningApp& a, const RunningApp& b) { return a.name < b.name; });
  return apps;
}

QVariantList WatchListPane::runningEntries() const {
  QVariantList out;
  for (const RunningApp& a : running())
    out << QVariant::fromValue(MenuEntry{a.name.isEmpty() ? *a.desktopId : a.name, true, *a.desktopId});
  return out;
}

// The application the menu showed, even when it has quit since the menu was drawn.
void WatchListPane::addRunning(const QString& desktopId, const QString& name) {
  if (desktopId.isEmpty()) return;
  WatchItem i;
  // The menu titles a nameless application with its id; it is stored as "App".
  i.name = name.isEmpty() || name == desktopId ? QStringLiteral("App") : name;
  // While the application still runs, its current name replaces the title taken from the menu;
  // once it has quit, the name chosen above stays.
  for (const RunningApp& a : running())
    if (a.desktopId == desktopId) i.name = a.name.isEmpty() ? QStringLiteral("App") : a.name;
  i.kind = WatchItem::Kind::app;
  i.bundleID = desktopId;
  store_.add(i);
}

// Accepts both a URL and a path. Text with a file scheme is turned into a path; a plain
// /usr/share/applications/foo.desktop has no scheme and is used as it is.
bool WatchListPane::addDesktopFile(const QString& url) {
  const QString path = QUrl(url).isLocalFile() ? QUrl(url).toLocalFile() : url;
  const QFileInfo info(path);
  std::optional<DesktopEntries::Entry> entry;
  // A wrong suffix, an unreadable file and a failed parse all leave entry empty and end in the
  // same message. When the launcher knows no installed id for the path, the file name without its
  // last suffix serves: org.foo.Bar.desktop gives org.foo.Bar.
  if (info.suffix() == QLatin1String("desktop"))
    if (const auto bytes = readRegularFile(path, 1'000'000))
      entry =
          DesktopEntries::parse(*bytes, Launcher::installedEntryId(path).value_or(info.completeBaseName()));
  if (!entry) {
    setPickMessage(L(QStringLiteral("File này không phải ứng dụng.")));
    return false;
  }
  WatchItem i;
  i.name = entry->name.isEmpty() ? entry->id : entry->name;
  i.kind = WatchItem::Kind::app;
  i.bundleID = entry->id;
  store_.add(i);
  // A successful pick clears the message that an earlier failed one left behind.
  setPickMessage({});
  return true;
}

void WatchListPane::setPickMessage(const QString& text) {
  // Setting the same text again stays silent, so clearing an already empty message does not notify
  // the views.
  if (text == pickMessage_) return;
  pickMessage_ = text;
  Q_EMIT pickMessageChanged();
}

QString WatchListPane::systemApplications() {
  const QStringList folders = DesktopEntries::applicationFolders();
  // The first system folder that exists; the user's own comes first in the list and is skipped.
  for (const QString& f : folders.mid(1))
    if (QFileInfo(f).isDir()) return f;
  // Reached when the list holds no folder after the user's own, or when none of those exist; this
  // path is returned without a look at the disk.
  return QStringLiteral("/usr/share/applications");
}

void WatchListPane::pickApp() {
  FilePicker::pick({L(QStringLiteral("Chọn ứng dụng khác…")),
                    {L(QStringLiteral("Ứng dụng")) + QStringLiteral(" (*.desktop)")},
                    false,
                    false,
                    systemApplications()},
                   [self = QPointer<WatchListPane>(this)](const QList<QUrl>& files) {
                     // The pane may be gone by the time the user answers, hence the guarded
                     // pointer. An empty choice adds nothing and leaves the present message alone.
                     if (self && !files.isEmpty()) self->addDesktopFile(files.first().toString());
                   });
}

// Works on a copy of the list, so nothing changes in the store until setItems(). An id that
// matches no entry writes the same entries back.
void WatchListPane::setEnabled(const QString& id, bool on) {
  QList<WatchItem> items = store_.items();
  for (WatchItem& i : items)
    if (i.id == QUuid(id)) i.enabled = on;
  store_.setItems(items);
}

void WatchListPane::remove(const QString& id) {
  QList<WatchItem> items = store_.items();
  items.removeIf([&](const WatchItem& i) { return i.id == QUuid(id); });
  store_.setItems(items);
}

void WatchListPane::move(int from, int to) {
  store_.setItems(WatchRules::moved(store_.items(), from, to));
}

// There is one sheet at a time: an open one is closed first and its unsaved edits are lost. The
// editor takes the entry by value, so the store's own copy is untouched while the user types.
void WatchListPane::open(const WatchItem& item, bool isNew) {
  close();
  editor_ = new ItemEditor(item, isNew, store_, this);
  connect(editor_, &ItemEditor::saved, this, [this](const WatchItem& e, bool isNew) {
    if (isNew) {
      store_.add(e);
    } else {
      // The entry is found by id in the list as it is now, because entries can be moved or removed
      // while the sheet is open. If it is gone, nothing is stored and the sheet still closes.
      QList<WatchItem> items = store_.items();
      for (WatchItem& i : items)
        if (i.id == e.id) {
          i = e;
          store_.setItems(items);
          break;
        }
    }
    close();
  });
  connect(editor_, &ItemEditor::cancelled, this, &WatchListPane::close);
  // Leaving for the icon store drops the unsaved sheet: the pane it belongs to goes.
  connect(editor_, &ItemEditor::openPane, this, [this](const QString& pane) {
    close();
    Q_EMIT openPane(pane);
  });
  Q_EMIT editorChanged();
}

// Runs from inside the editor's own saved, cancelled and openPane signals, so the object must
// outlive the call: deleteLater() leaves it to the event loop. editor_ is cleared at once, so the
// views see no editor from here on. With no sheet open, nothing is emitted.
void WatchListPane::close() {
  if (!editor_) return;
  editor_->deleteLater();
  editor_ = nullptr;
  Q_EMIT editorChanged();
}

void WatchListPane::newProcess() {
  WatchItem i;
  i.kind = WatchItem::Kind::process;
  open(i, true);
}

void WatchListPane::edit(const QString& id) {
  for (const WatchItem& i : store_.items())
    if (i.id == QUuid(id)) open(i, false);
}

void WatchListPane::debug(const QString& object) {
  if (object != QLatin1String("edit-item")) return;
  const auto items = store_.items();
  // With nothing to edit, a sheet that may still be open for a new entry is closed instead.
  if (items.isEmpty())
    close();
  else
    open(items.first(), false);
}

void WatchListPane::setShowAll(bool v) {
  // Emitted even when the value is the same, so fresh() makes the views read the tools again
  // although the flag was already off.
  showAll_ = v;
  Q_EMIT toolsChanged();
}

QVariantList WatchListPane::tools() const {
  const AppSettings& s = AppSettings::shared();
  QVariantList out;
  const ItemIcons::IconLookups lookups = IconViews::lookups(s);
  for (const QString& t : WatchRules::tools(s.seenTools(), showAll_)) {
    const auto icon = s.toolIcons().find(t);
    const bool custom = icon != s.toolIcons().end();
    // A made-up running job, used just for this lookup: it carries the tool's name, application
    // icon and default symbol, so that ItemIcons::job() picks the picture by its usual rules.
    Job job;
    job.id = job.title = t;
    job.working = true;
    job.icon = DevRules::appIcon(t);
    job.symbol = DevRules::defaultSymbol(t);
    job.tool = t;
    // Tools without a stored icon also get a badge value, made from an empty Badge; the custom
    // flag tells QML which case it has.
    out << QVariant::fromValue(
        ToolEntry{t, custom ? icon->symbol : DevRules::defaultSymbol(t), custom,
                  badgeView(t, custom ? *icon : Badge{}, s.accentColor(), 20), shownName(t),
                  DevRules::appIcon(t).value_or(QString()),
                  IconViews::icon(ItemIcons::job(job, s.accentColor().value_or(QColor(Qt::gray)), lookups),
                                  s.accentColor(), 20)});
  }
  return out;
}

// The hint to switch on the full list appears only while no tool has been seen and the full list
// is off.
QString WatchListPane::toolsCaption() const {
  return (!AppSettings::shared().seenTools().isEmpty() || showAll_)
             ? L(QStringLiteral(
                   "Không cần thêm: công cụ nào chạy là hiện. Bấm một công cụ để đổi biểu tượng."))
             : L(QStringLiteral("Chưa thấy lần build nào. Bật \"Hiện tất cả\" để đặt biểu tượng trước."));
}

QVariant ItemEditor::icon() const {
  return IconViews::item(item_, AppSettings::shared(), 28);
}

QVariant ItemEditor::headerIcon() const {
  return IconViews::item(item_, AppSettings::shared(), 36);
}

// The default badge goes into the working copy before the editor opens and stays there when the
// editor is closed by done; the reset action takes it out again. None of this reaches the store
// before save().
void ItemEditor::editIcon() {
  if (!item_.icon) {
    Badge b;
    b.symbol = item_.symbolName.value_or(
        item_.kind == WatchItem::Kind::dev ? QStringLiteral("hammer.fill") : QStringLiteral("terminal.fill"));
    b.shape = BadgeShape::rounded;
    item_.icon = b;
    Q_EMIT changed();
  }
  if (iconEditor_) iconEditor_->deleteLater();
  // Used by both actions below, which the badge editor holds and may run from its own code, so its
  // deletion is deferred here too.
  auto close = [this] {
    if (iconEditor_) iconEditor_->deleteLater();
    iconEditor_ = nullptr;
    Q_EMIT iconEditorChanged();
  };
  BadgeEditing::Actions actions;
  // The icon edits change only the working copy; pictures it drops stay in the badges folder.
  actions.discard = [](const std::optional<QString>&) {};
  actions.reset = [this, close] {
    item_.icon.reset();
    Q_EMIT changed();
    close();
  };
  actions.done = close;
  // The badge editor reads and writes item_ through these two functions, so each edit redraws the
  // sheet through changed(). After a reset the icon is empty while the editor still waits for
  // deletion; value_or() covers a read in that gap. Making it a child of this object ends it
  // together with the sheet whose pointer they capture.
  iconEditor_ = new BadgeEditing([this] { return item_.icon.value_or(Badge{}); },
                                 [this](const Badge& b) {
                                   item_.icon = b;
                                   Q_EMIT changed();
                                 },
                                 L("Biểu tượng"), item_.name, actions, this);
  connect(iconEditor_, &BadgeEditing::openPane, this, &ItemEditor::openPane);
  Q_EMIT iconEditorChanged();
}

void WatchListPane::fresh() {
  close();
  if (toolEditor_) {
    toolEditor_->deleteLater();
    toolEditor_ = nullptr;
    Q_EMIT toolEditorChanged();
  }
  setShowAll(false);
  setPickMessage({});
}

void WatchListPane::openTool(const QString& name) {
  AppSettings& s = AppSettings::shared();
  // The default icon is written to the settings right away, so the tool counts as custom as soon
  // as its editor opens, and remains so until resetTool() removes the entry.
  if (!s.toolIcons().contains(name)) {
    Badge b;
    b.symbol = DevRules::defaultSymbol(name);
    b.shape = BadgeShape::rounded;
    BadgeMap map = s.toolIcons();
    map.insert(name, b);
    s.setToolIcons(map);
  }
  if (toolEditor_) toolEditor_->deleteLater();
  BadgeEditing::Actions actions;
  // A picture dropped from a tool's icon stays in the badges folder.
  actions.discard = [](const std::optional<QString>&) {};
  actions.reset = [this, name] { resetTool(name); };
  actions.done = [this] {
    // Runs as a callback of the very editor it closes, so the deletion has to wait for the event
    // loop.
    if (toolEditor_) toolEditor_->deleteLater();
    toolEditor_ = nullptr;
    Q_EMIT toolEditorChanged();
  };
  // Both functions look the tool up by name in the shared settings on each call, so they keep no
  // iterator or reference into a map that is replaced on every write. A name that is no longer
  // there, as after resetTool(), reads as an empty Badge.
  toolEditor_ = new BadgeEditing(
      [name] {
        const BadgeMap& map = AppSettings::shared().toolIcons();
        if (auto it = map.find(name); it != map.end()) return *it;
        return Badge{};
      },
      [name](const Badge& b) {
        BadgeMap map = AppSettings::shared().toolIcons();
        map.insert(name, b);
        AppSettings::shared().setToolIcons(map);
      },
      L("Biểu tượng"), name, actions, this);
  connect(toolEditor_, &BadgeEditing::openPane, this, &WatchListPane::openPane);
  Q_EMIT toolEditorChanged();
}

// Reached from the editor's reset action and directly from QML, so it has to work with or without
// an open editor. Removing a name that has no stored icon leaves the map as it was.
void WatchListPane::resetTool(const QString& name) {
  AppSettings& s = AppSettings::shared();
  BadgeMap map = s.toolIcons();
  map.remove(name);
  s.setToolIcons(map);
  if (toolEditor_) toolEditor_->deleteLater();
  toolEditor_ = nullptr;
  Q_EMIT toolEditorChanged();
}
