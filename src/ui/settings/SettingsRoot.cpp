/*
 * Drives the settings window: which page is open, the suggested next steps, and the order,
 * placement and colour of modules. Pages come from one table, and the text id, the index and the
 * side list are all derived from it. Next steps are worked out afresh on each read from
 * permissions, agents, settings and paired phones, so the constructor ties the signals of those
 * sources to this object's own notifications. Acting on a step remembers it, which lets stepNote()
 * report the outcome after the step has left the list.
 */
#include "ui/settings/SettingsRoot.h"

#include "analytics/Track.h"
#include "fans/FanControl.h"
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "sync/SyncHub.h"
#include "ui/onboarding/ModuleTiles.h"

#include <QGuiApplication>

namespace Panes {
namespace {
// One page: raw is the id used by setPane and in the screen event, title is the source text handed
// to L, and symbol names the icon.
struct Row {
  Pane pane;
  const char* raw;
  const char* title;
  const char* symbol;
};
// The order must match the Pane enum, because row() uses the enum value as an index. It is also
// the order in which the pages are listed.
constexpr Row kRows[] = {
    {Pane::overview, "overview", "Tổng quan", "square.grid.2x2.fill"},
    {Pane::modules, "modules", "Mô-đun", "puzzlepiece.extension.fill"},
    {Pane::permissions, "permissions", "Quyền", "lock.shield.fill"},
    {Pane::agents, "agents", "Theo dõi", "eye.fill"},
    {Pane::phone, "phone", "Ghép nối", "link"},
    {Pane::fans, "fans", "Quạt & nhiệt độ", "fan.fill"},
    {Pane::appearance, "appearance", "Giao diện", "paintbrush.fill"},
    {Pane::badges, "badges", "Biểu tượng & khoá", "star.square.on.square.fill"},
    {Pane::store, "store", "Kho biểu tượng", "sparkles.rectangle.stack.fill"},
    {Pane::sounds, "sounds", "Âm thanh", "speaker.wave.2.fill"},
    {Pane::behavior, "behavior", "Hành vi", "hand.tap.fill"},
};
const Row& row(Pane p) {
  return kRows[int(p)];
}
}  // namespace

const QList<Pane>& all() {
  static const QList<Pane> panes = [] {
    QList<Pane> out;
    for (const Row& r : kRows) out << r.pane;
    return out;
  }();
  return panes;
}

QString raw(Pane p) {
  return QString::fromLatin1(row(p).raw);
}

// The match is exact and case-sensitive; an unknown id gives nullopt, which setPane ignores.
std::optional<Pane> fromRaw(const QString& text) {
  for (const Row& r : kRows)
    if (text == QLatin1String(r.raw)) return r.pane;
  return std::nullopt;
}

// Titles contain Vietnamese letters and need UTF-8 decoding; the ids and symbols are plain ASCII,
// so Latin-1 is enough for them.
QString title(Pane p) {
  return L(QString::fromUtf8(row(p).title));
}

QString symbol(Pane p) {
  return QString::fromLatin1(row(p).symbol);
}

// Dropping the fans page moves the later ones up by one: index 5 is fans with it and appearance
// without it. Indexes are therefore valid just for the same value of the flag.
QList<Pane> visible(bool fans) {
  QList<Pane> out;
  for (Pane p : all())
    if (p != Pane::fans || fans) out << p;
  return out;
}
}  // namespace Panes

SettingsRoot::SettingsRoot(Permissions& permissions, AgentHooks& agents, StoreLink& store, QObject* parent)
    : QObject(parent), permissions_(permissions), agents_(agents), store_(store) {
  AppSettings& s = AppSettings::shared();
  for (auto signal : {&AppSettings::disabledChanged, &AppSettings::modulesChanged,
                      &AppSettings::placementsChanged, &AppSettings::moduleColorsChanged})
    connect(&s, signal, this, &SettingsRoot::modulesChanged);
  // These signals, with the permission, agent and phone ones, cover what steps() and
  // showNextSteps() read. A new input to either needs its signal connected too, or the list goes
  // stale.
  for (auto signal : {&AppSettings::disabledChanged, &AppSettings::modulesChanged,
                      &AppSettings::systemNotificationsChanged, &AppSettings::onboardingDoneChanged})
    connect(&s, signal, this, &SettingsRoot::nextStepsChanged);
  connect(&permissions_, &Permissions::itemsChanged, this, &SettingsRoot::nextStepsChanged);
  connect(&permissions_, &Permissions::itemsChanged, this, &SettingsRoot::countersChanged);
  connect(&agents_, &AgentHooks::changed, this, &SettingsRoot::nextStepsChanged);
  // stepNote() shows a permission's hint or state, so it has to be read again when either changes.
  for (auto signal : {&Permissions::itemsChanged, &Permissions::hintChanged})
    connect(&permissions_, signal, this, &SettingsRoot::stepNoteChanged);
  connect(&agents_, &AgentHooks::changed, this, &SettingsRoot::stepNoteChanged);
  connect(&store_, &StoreLink::countersChanged, this, &SettingsRoot::countersChanged);
  // Another language rebuilds the window at the overview; that is no page the user chose.
  connect(L10nNotifier::instance(), &L10nNotifier::changed, this, [this] {
    // Sets the field directly because setPane would also record a screen view.
    if (pane_ == Pane::overview) return;
    pane_ = Pane::overview;
    Q_EMIT paneChanged();
  });
  // Coming back to the application (from the desktop's settings, a terminal): look again.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) shown();
    });
}

// Unknown ids and the page already open are ignored, so one real change gives one signal and one
// event. Opening "fans" records the screen name "settings_fans".
void SettingsRoot::setPane(const QString& raw) {
  const auto p = Panes::fromRaw(raw);
  if (!p || *p == pane_) return;
  pane_ = *p;
  Q_EMIT paneChanged();
  Track::event(QStringLiteral("screen_view"),
               QVariantMap{{QStringLiteral("screen_name"), QString(QStringLiteral("settings_") + raw)}});
}

// indexOf gives -1 when the open page is not in the visible list, which happens if fans is opened
// by id on a machine without them; the index then falls back to 0.
int SettingsRoot::paneIndex() const {
  return std::max(0, int(Panes::visible(fanPresent()).indexOf(pane_)));
}

// The index is looked up in the same filtered list that panes() shows, then goes through setPane
// by id so that the signal and event are shared.
void SettingsRoot::setPaneIndex(int index) {
  const QList<Pane> panes = Panes::visible(fanPresent());
  if (index >= 0 && index < panes.size()) setPane(Panes::raw(panes.at(index)));
}

void SettingsRoot::openPane(const QString& raw) {
  setPane(raw);
}

// "pane-sounds" opens the page "sounds": the prefix is five characters long. An unknown page name
// falls through to setPane, which ignores it.
void SettingsRoot::debugPane(const QString& object) {
  if (object.startsWith(QLatin1String("pane-"))) setPane(object.mid(5));
  if (object == QLatin1String("report")) showReport();
}

// Permissions and agent setups can change outside the application, so both are read again when the
// window asks or the application becomes active.
void SettingsRoot::shown() {
  permissions_.refresh();
  agents_.rescan();
}

QVariantList SettingsRoot::panes() const {
  QVariantList out;
  for (Pane p : Panes::visible(fanPresent()))
    out << QVariant::fromValue(PaneEntry{Panes::raw(p), Panes::title(p), Panes::symbol(p)});
  return out;
}

bool SettingsRoot::fanPresent() const {
  return Requirement::current().appleSilicon;
}

bool SettingsRoot::fanOn() const {
  return fanPresent() && fan_ && fan_->enabled();
}

// The old controller is disconnected first, or its later changes would still be announced here.
// Null is accepted and makes fanOn() false.
void SettingsRoot::setFanControl(FanControl* control) {
  if (fan_) disconnect(fan_, nullptr, this, nullptr);
  fan_ = control;
  if (fan_) connect(fan_, &FanControl::enabledChanged, this, &SettingsRoot::fanOnChanged);
  Q_EMIT fanOnChanged();
}

// Swapping the hub can change whether a phone is paired, so the next steps are announced even
// before the new hub signals anything.
void SettingsRoot::setSyncHub(SyncHub* hub) {
  if (sync_) disconnect(sync_, nullptr, this, nullptr);
  sync_ = hub;
  if (sync_) connect(sync_, &SyncHub::phonesChanged, this, &SettingsRoot::nextStepsChanged);
  Q_EMIT nextStepsChanged();
}

// The two directions differ: off disables the controller at once, while on just opens the fans
// page and leaves the enabling to it. Where no fans are present, on does nothing but reset the
// switch.
void SettingsRoot::setFanOn(bool on) {
  if (!on) {
    if (fan_) fan_->disable();
  } else if (fanPresent()) {
    setPane(QStringLiteral("fans"));
  }
  Q_EMIT fanOnChanged();  // the switch shows the controller's state again
}

QString SettingsRoot::grantedText() const {
  return QStringLiteral("%1/%2").arg(permissions_.grantedCount()).arg(permissions_.count());
}

// Nothing is cached, so two calls can differ if a source changed between them. A missing hub
// counts as no paired phone.
QList<OnboardingGuide::NextStep> SettingsRoot::steps() const {
  const AppSettings& s = AppSettings::shared();
  const ModuleList active = s.activeModules();
  return OnboardingGuide::nextSteps(permissions_.items(), QSet<ModuleID>(active.begin(), active.end()),
                                    s.systemNotifications(), agents_.scan().found, agents_.scan().installed,
                                    sync_ && !sync_->phones().isEmpty());
}

// Gives exactly one row per step in the same order, because actStep() takes an index from this
// list and applies it to steps().
QList<NextStepRow> SettingsRoot::stepRows() const {
  QList<NextStepRow> out;
  for (const OnboardingGuide::NextStep& step : steps()) {
    if (const auto* id = std::get_if<QString>(&step)) {
      const auto item = permissions_.item(*id);
      if (!item) {
        // A permission that cannot be found still gets a blank row; skipping it would shift the
        // rows after it and make their buttons act on the wrong step.
        out << NextStepRow{};
        continue;
      }
      // The button names what will help: open the application when it is needed, open the settings
      // after a refusal, and otherwise ask for permission.
      const QString button = item->state == PermState::needsApp ? L(QStringLiteral("Mở ứng dụng"))
                             : item->state == PermState::denied ? L(QStringLiteral("Mở Cài đặt"))
                                                                : L(QStringLiteral("Cho phép"));
      out << NextStepRow{item->symbol, item->title, button};
    } else if (const auto* agent = std::get_if<AgentKind>(&step)) {
      out << NextStepRow{QStringLiteral("sparkles"),
                         AgentKinds::displayName(*agent) + QStringLiteral(" · ") +
                             L(QStringLiteral("Trả lời agent trên notch")),
                         L(QStringLiteral("Bật"))};
    } else {
      // The one kind of step left is pairing a phone.
      out << NextStepRow{QStringLiteral("iphone"), L(QStringLiteral("Ghép nối")),
                         L(QStringLiteral("Ghép nối"))};
    }
  }
  return out;
}

QVariantList SettingsRoot::nextStepList() const {
  QVariantList out;
  for (const NextStepRow& r : stepRows()) out << QVariant::fromValue(r);
  return out;
}

// The steps stay hidden until onboarding is done, even when some are open.
bool SettingsRoot::showNextSteps() const {
  return AppSettings::shared().onboardingDone() && !steps().isEmpty();
}

void SettingsRoot::actStep(int index) {
  // A local copy, so the reference to the step stays valid while the action below changes what
  // steps() would return.
  const auto all = steps();
  if (index < 0 || index >= all.size()) return;
  const OnboardingGuide::NextStep& step = all.at(index);
  // The step and its text are stored before acting. A granted permission can drop out of the list,
  // and its text could then no longer be looked up by index.
  acted_ = step;
  actedText_ = stepRows().value(index).text;
  if (const auto* id = std::get_if<QString>(&step)) {
    // Clears the hint of an earlier request first, since stepNote() puts a hint ahead of the state
    // and would show the old one for this step.
    permissions_.clearHint();
    permissions_.request(*id);
  } else if (const auto* agent = std::get_if<AgentKind>(&step)) {
    agents_.setOn(AgentKinds::raw(*agent), true);
  } else {
    setPane(QStringLiteral("phone"));
  }
  Q_EMIT stepNoteChanged();
}

// Describes the last step acted on, in its present state. For a permission a hint wins over the
// state; for an agent an error wins over the ready text, and a terminal hint is added on a second
// line. The pairing step gives no note, as it opens its own page.
QString SettingsRoot::stepNote() const {
  if (!acted_) return {};
  if (const auto* id = std::get_if<QString>(&*acted_)) {
    if (!permissions_.hint().isEmpty()) return permissions_.hint();
    const auto item = permissions_.item(*id);
    return item ? actedText_ + QStringLiteral(": ") + label(item->state) : QString();
  }
  if (const auto* agent = std::get_if<AgentKind>(&*acted_)) {
    if (!agents_.error().isEmpty()) return agents_.error();
    QString note = actedText_ + QStringLiteral(": ") +
                   (agents_.on(*agent) ? L(QStringLiteral("Sẵn sàng")) : label(PermState::notAsked));
    if (!agents_.terminalHint().isEmpty()) note += u'\n' + agents_.terminalHint();
    return note;
  }
  return {};
}

QVariantList SettingsRoot::moduleGroups() const {
  return ModuleTiles::groups();
}

QVariantList SettingsRoot::moduleRows() const {
  QVariantList out;
  for (ModuleID m : AppSettings::shared().modules()) out << QVariant::fromValue(ModuleTiles::tile(m));
  return out;
}

// An id that names no module is ignored.
void SettingsRoot::setModuleOn(const QString& id, bool on) {
  if (const auto m = ModuleID::fromRaw(id)) AppSettings::shared().set(*m, on);
}

// The index counts in the order of allCases<Placement>(). The automatic placement is stored by
// removing the entry, so the map holds just the modules with a placement of their own.
void SettingsRoot::setPlacement(const QString& id, int index) {
  const auto m = ModuleID::fromRaw(id);
  const QList<Placement>& cases = allCases<Placement>();
  if (!m || index < 0 || index >= cases.size()) return;
  AppSettings& s = AppSettings::shared();
  StringMap map = s.placements();
  if (cases.at(index) == Placement::auto_)
    map.remove(id);
  else
    map.insert(id, rawValue(cases.at(index)));
  s.setPlacements(map);
}

// Stores the colour as upper-case "#RRGGBB", for example "#FF8800"; transparency is dropped.
// Invalid colours and unknown modules leave the map unchanged.
void SettingsRoot::setColor(const QString& id, const QColor& color) {
  if (!ModuleID::fromRaw(id) || !color.isValid()) return;
  AppSettings& s = AppSettings::shared();
  StringMap map = s.moduleColors();
  map.insert(id, color.name(QColor::HexRgb).toUpper());
  s.setModuleColors(map);
}

// Removes the module's own colour. An id without an entry leaves the map's content as it was.
void SettingsRoot::resetColor(const QString& id) {
  AppSettings& s = AppSettings::shared();
  StringMap map = s.moduleColors();
  map.remove(id);
  s.setModuleColors(map);
}

// The target is a gap in the list before the move, so it may equal the size, meaning the end.
// Taking the module out shifts later gaps down by one: in A B C D, moving 0 to 3 inserts at 2 and
// gives B C A D, while moving 3 to 1 inserts at 1 and gives A D B C. A target of from or from + 1
// keeps the order.
void SettingsRoot::moveModule(int from, int to) {
  AppSettings& s = AppSettings::shared();
  ModuleList list = s.modules();
  if (from < 0 || from >= list.size() || to < 0 || to > list.size()) return;
  const ModuleID m = list.takeAt(from);
  list.insert(to > from ? to - 1 : to, m);
  s.setModules(list);
}
