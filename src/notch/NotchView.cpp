/*
 * Turns the island's inputs and the settings into the values its views draw: chips, extras, toast,
 * level, cards and meters. Setters, edit() and settings signals only ask for an update; schedule()
 * gathers these requests into one queued refresh(), which rebuilds the values, compares them with
 * the stored ones, feeds the keyed list models and emits changed only on a difference. Geometry
 * signals go out at once, ahead of that refresh. Texts that run with the clock are worked out on
 * request against now(), and nowChanged tells when to ask again.
 */
#include "notch/NotchView.h"

#include "notch/IslandMotion.h"
#include "notch/cards/Icons.h"
#include "notch/cards/LimitCard.h"

#include "agents/AgentTools.h"
#include "l10n/L10n.h"
#include "notch/BadgeFace.h"
#include "notch/IconViews.h"
#include "notch/NotchLook.h"
#include "notch/cards/DeviceChips.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include "l10n/Duration.h"
#include "notch/Toasts.h"
#include "notch/cards/CardFaces.h"
#include "notch/cards/FileThumbs.h"
#include "platform/Json.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "sprites/Animations.h"

#include <QCoreApplication>

namespace {
// The switch has no default, so a compiler can warn when a new kind has no name yet; a value
// outside the enum gives an empty string.
QString kindName(Chip::Kind k) {
  switch (k) {
    case Chip::Kind::alerts:
      return QStringLiteral("alerts");
    case Chip::Kind::media:
      return QStringLiteral("media");
    case Chip::Kind::timer:
      return QStringLiteral("timer");
    case Chip::Kind::event:
      return QStringLiteral("event");
    case Chip::Kind::agent:
      return QStringLiteral("agent");
    case Chip::Kind::call:
      return QStringLiteral("call");
    case Chip::Kind::sensor:
      return QStringLiteral("sensor");
    case Chip::Kind::ask:
      return QStringLiteral("ask");
    case Chip::Kind::limit:
      return QStringLiteral("limit");
  }
  return {};
}

QString actionName(Toasts::Button::Action a) {
  switch (a) {
    case Toasts::Button::Action::open:
      return QStringLiteral("open");
    case Toasts::Button::Action::allow:
      return QStringLiteral("allow");
    case Toasts::Button::Action::deny:
      return QStringLiteral("deny");
    case Toasts::Button::Action::close:
      return QStringLiteral("close");
  }
  return {};
}

QVariant iconView(const ItemIcons::IconLook& look, const std::optional<QColor>& accent, double size) {
  return IconViews::icon(look, accent, size);
}

// Flattens a chip and its face into one value, which refresh() can compare with the previous one.
// A face without a ring gives hasRing false and ring 0, so a ring of 0 alone does not mean that
// there is none.
QVariant chipView(const Chip& c, const Chips::Face& f, const std::optional<QColor>& accent, double size) {
  ChipView v;
  v.id = c.id();
  v.kind = kindName(c.kind);
  v.symbol = f.symbol;
  v.symbolScale = f.symbolScale;
  v.artwork = f.artwork ? f.artwork->toString() : QString();
  v.symbolColor = f.symbolColor;
  v.icon = iconView(f.icon, accent, size);
  v.hasRing = f.ring.has_value();
  v.ring = f.ring.value_or(0);
  v.text = f.text;
  v.textColor = f.textColor;
  v.tooltip = f.tooltip;
  v.pulse = f.pulse;
  v.raisedHand = f.raisedHand;
  v.sensorMic = f.sensorMic;
  v.sensorCamera = f.sensorCamera;
  v.ticking = f.ticking;
  return QVariant::fromValue(v);
}

}  // namespace

// settings and actions are held, not copied, so both have to outlive the view.
NotchView::NotchView(AppSettings& settings, NotchActions& actions, std::function<QDateTime()> now,
                     QObject* parent)
    : QObject(parent), settings_(settings), actions_(actions), now_(std::move(now)) {
  // The panel's width depends on the width of the header's left part, which system_ can change
  // without a refresh here.
  connect(&system_, &IslandSystem::widthChanged, this, &NotchView::checkWidth);
  // The texts it works out follow the language.
  connect(L10nNotifier::instance(), &L10nNotifier::changed, this, &NotchView::schedule);
  ticker_.setInterval(1000);
  // The refresh comes first, so whoever reads a running text on nowChanged finds the chips and
  // cards already up to date.
  connect(&ticker_, &QTimer::timeout, this, [this] {
    refresh();
    Q_EMIT nowChanged();
  });
  // A new pet pose or animation epoch restarts the sprites on show.
  connect(&Animations::Signals::instance(), &Animations::Signals::petPoseChanged, this,
          &NotchView::settingsChanged);
  connect(&Animations::Signals::instance(), &Animations::Signals::epochChanged, this,
          &NotchView::settingsChanged);
  // Every settings change can change what shows.
  const QMetaObject* mo = settings.metaObject();
  // Starting at methodOffset() leaves out the signals inherited from the base class, such as
  // destroyed. A new parameterless signal in the settings class is picked up without a change
  // here. The slot is found by its name at run time: renaming settingsChanged() would still
  // compile, but the connections would fail.
  for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0)
      connect(&settings, m, this, metaObject()->method(metaObject()->indexOfSlot("settingsChanged()")));
  }
  // Runs directly rather than through the queue, so the values are filled in before anyone can
  // read them.
  refresh();
}

void NotchView::settingsChanged() {
  schedule();
}

// Schedules before the caller has written anything, which works because the refresh is queued and
// runs after the caller returns to the event loop. Ask again for each round of changes: writing
// later through a kept reference schedules nothing.
IslandInputs& NotchView::edit() {
  schedule();
  return in_;
}

void NotchView::setInputs(const IslandInputs& in) {
  in_ = in;
  schedule();
}

// Many changes in one turn of the event loop end in a single refresh: the first sets pending_ and
// queues the call, the others return at once. It runs on this object's thread.
void NotchView::schedule() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct refresh() in the meantime has cleared the flag and already covered the change,
        // so the queued call has nothing left to do.
        if (pending_) refresh();
      },
      Qt::QueuedConnection);
}

// The new size is announced at once; toast frames and other values that depend on it follow with
// the refresh.
void NotchView::setNotchWidth(double w) {
  if (w == notchWidth_) return;
  notchWidth_ = w;
  Q_EMIT geometryChanged();
  schedule();
}
void NotchView::setIsland(bool v) {
  if (v == island_) return;
  island_ = v;
  Q_EMIT geometryChanged();
  schedule();
}
// curve_ is set before geometryChanged goes out, so an animation started by that signal reads the
// right curve. The next refresh() may choose again from what changed.
void NotchView::setExpanded(bool v) {
  if (v == expanded_) return;
  expanded_ = v;
  // The outline starts moving before the next refresh: its curve is known now.
  const QString curve = curveName(v ? IslandMoves::Curve::open : IslandMoves::Curve::close);
  if (curve != curve_) {
    curve_ = curve;
    Q_EMIT curveChanged();
  }
  system_.setExpanded(v);       // every opening starts with the fan panel closed
  if (v) shelfPicked_.clear();  // and with nothing picked on the shelf
  Q_EMIT geometryChanged();
  schedule();
}

QString NotchView::curveName(IslandMoves::Curve c) {
  return c == IslandMoves::Curve::open ? QStringLiteral("open") : QStringLiteral("close");
}

// Reads the curve in force back from its text; anything but "open" counts as close. refresh()
// passes it on for changes that do not call for a curve of their own.
IslandMoves::Curve NotchView::curveFallback() const {
  return curve_ == QLatin1String("open") ? IslandMoves::Curve::open : IslandMoves::Curve::close;
}

// A snapshot of what can make the island change size. refresh() compares it with the previous one
// to pick the curve; an empty string stands for something that is not there.
IslandMoves::ChangeState NotchView::changeState(const QDateTime& now) const {
  IslandMoves::ChangeState c;
  // Taken with milliseconds, so that two attempts within the same second still count as two
  // flashes.
  c.flashAt = lockScreen_ && in_.authFlash ? in_.authFlashAt.toString(Qt::ISODateWithMs) : QString();
  c.expanded = expanded_ && !lockScreen_;
  c.toast = in_.toast ? in_.toast->id.toString() : QString();
  c.layoutKey = layoutKey(now);
  if (in_.level && !lockScreen_ && !settings_.disabled().contains(ModuleID::levels))
    c.levelKind =
        in_.level->kind == LevelInput::Kind::volume ? QStringLiteral("volume") : QStringLiteral("brightness");
  return c;
}

// Takes ids, counts and flags but no progress or titles, so a running job that moves from 40 to 41
// % leaves the key alone while a job that is added changes it.
QStringList NotchView::layoutKey(const QDateTime& now) const {
  IslandMoves::LayoutInputs li;
  for (const ItemState& st : Chips::running(in_.states))
    li.running.append({uuidText(st.item.id), int(st.jobs.size())});
  for (const JobAlert& a : in_.alerts) li.alerts << a.id;
  if (const auto np = Chips::playingNow(in_.nowPlaying)) li.playing = np->source;
  li.timer = in_.timerEnd.has_value();
  if (const auto e = Chips::soonEvent(in_.events, now)) li.event = e->id;
  li.shelf = int(in_.shelf.size());
  li.call = in_.call ? in_.call->app : QString();
  li.mic = !in_.sensors.micApps.isEmpty();
  li.camera = in_.sensors.camera;
  for (const Badge& b : settings_.badges()) li.badges << uuidText(b.id);
  return IslandMoves::layoutKey(li);
}

void NotchView::setLockScreen(bool v) {
  if (v == lockScreen_) return;
  lockScreen_ = v;
  system_.setLockScreen(v);
  Q_EMIT geometryChanged();
  schedule();
}

// Reads what the last refresh() stored, so new inputs count only after the next one.
bool NotchView::hasCollapsed() const {
  // The lock screen counts its extras (its badges follow its own settings); other copies count
  // the badges set.
  return !chips_.isEmpty() || (lockScreen_ ? extrasSet_ : badgesSet_);
}

void NotchView::setDropTargeted(bool v) {
  if (v == dropTargeted_) return;
  dropTargeted_ = v;
  schedule();
}

QColor NotchView::itemTint(const WatchItem& item) const {
  return Icons::tint(item, settings_.accentColor());
}

ItemIcons::IconLookups NotchView::iconLookups() const {
  return IconViews::lookups(settings_);
}

// The functions capture this and are meant for use at once; build a fresh context for each round
// of faces, since it also holds the time and a copy of the items.
Chips::FaceContext NotchView::faceContext() const {
  Chips::FaceContext ctx;
  ctx.moduleColor = [this](ModuleID m) { return settings_.color(m); };
  ctx.accent = settings_.accentColor();
  ctx.itemTint = [this](const WatchItem& i) { return itemTint(i); };
  ctx.items = in_.items;
  ctx.hasApp = [](const QString& id) { return Icons::app(id).has_value(); };
  ctx.toolIcons = settings_.toolIcons();
  ctx.now = now();
  return ctx;
}

// Builds everything into local values first, then compares them with the stored ones, stores them,
// and only then updates models, clocks and width, because those steps read the stored values. The
// views hear of it at the very end.
void NotchView::refresh() {
  // Cleared first, so a change made while this runs can queue another refresh instead of being
  // swallowed.
  pending_ = false;
  const QDateTime t = now();
  shelfPicked_.intersect(QSet<QUrl>(in_.shelf.begin(), in_.shelf.end()));  // picks follow the shelf
  // An ask's answer picks go with its card.
  for (auto it = picks_.begin(); it != picks_.end();)
    it = askById(it.key()) ? std::next(it) : picks_.erase(it);
  ChipInputs ci;
  ci.states = in_.states;
  ci.nowPlaying = in_.nowPlaying;
  ci.visibleEvents = in_.events;
  ci.alerts = int(in_.alerts.size());
  ci.timerEnd = in_.timerEnd;
  ci.limits = in_.limits;
  ci.call = in_.call;
  ci.sensors = in_.sensors;
  ci.asks = in_.asks;
  ci.activeModules = settings_.activeModules();
  ci.disabled = settings_.disabled();
  ci.limitWarn = settings_.limitWarn();
  ci.lockScreen = lockScreen_;
  ci.lockShowsActivity = settings_.lockShows().contains(LockContent::activity);
  ci.now = t;
  // Kept as chips, not only as views, because chipText() and updateTicker() look through them
  // later.
  chipList_ = Chips::build(ci);
  badgesSet_ = !settings_.badges().isEmpty();

  const Chips::FaceContext ctx = faceContext();
  auto views = [&](const QList<Chip>& list) {
    QVariantList out;
    for (const Chip& c : list)
      out.append(chipView(c, Chips::face(c, ctx), settings_.accentColor(), iconSize()));
    return out;
  };
  QVariantList chips = views(chipList_);
  // Splits the same chips by the side each module is placed on; single is set when the split
  // yields one lone chip, and is otherwise left as an invalid variant.
  const Chips::Sides s = Chips::sides(chipList_, [this](ModuleID m) { return settings_.placement(m); });
  QVariantList left = views(s.left), right = views(s.right);
  QVariant single =
      s.single ? chipView(*s.single, Chips::face(*s.single, ctx), settings_.accentColor(), iconSize())
               : QVariant();

  // The left and right extras are worked out from the same inputs, for the lock screen and the
  // ordinary notch alike.
  ExtrasInput ei;
  ei.lockScreen = lockScreen_;
  ei.badges = settings_.badges();
  ei.lockOwnBadges = settings_.lockOwnBadges();
  ei.lockBadges = settings_.lockBadges();
  ei.lockShows = settings_.lockShows();
  ei.lockIconRight = settings_.lockIconRight();
  ei.lockBatteryLeft = settings_.lockBatteryLeft();
  ei.flash = in_.authFlash;
  ei.battery = in_.battery;
  auto extraViews = [&](const QList<NotchExtra>& extras) {
    QVariantList out;
    for (const NotchExtra& e : extras) {
      ExtraView x;
      x.id = e.id();
      if (e.kind == NotchExtra::Kind::badge) {
        const Badge& b = e.badge;
        x.kind = QStringLiteral("badge");
        x.badge = badgeView(x.id, b, settings_.accentColor(), iconSize());
      } else if (e.kind == NotchExtra::Kind::lock) {
        const Extras::LockFace f = Extras::lock(in_.authFlash, iconSize());
        x.kind = QStringLiteral("lock");
        x.symbol = f.symbol;
        x.color = f.color;
        x.text = f.text;
        x.symbolSize = f.symbolSize;
      } else if (in_.battery) {
        const Extras::BatteryFace f = Extras::battery(*in_.battery);
        x.kind = QStringLiteral("battery");
        x.symbol = f.symbol;
        x.color = f.color;
        x.text = f.text;
        x.symbolSize = 10;
      }
      out.append(QVariant::fromValue(x));
    }
    return out;
  };
  const QVariantList leftExtras = extraViews(Extras::left(ei)), rightExtras = extraViews(Extras::right(ei));
  // hasCollapsed() goes by this on the lock screen, so it has to be set before the flags are read
  // further down.
  extrasSet_ = !leftExtras.isEmpty() || !rightExtras.isEmpty();

  // An invalid variant means no toast; inlineToast() and cardToast() test for exactly that.
  QVariant toast = in_.toast ? toastView(*in_.toast) : QVariant();

  // Never on the lock-screen copy.
  QVariant level;
  if (in_.level && !lockScreen_ && !settings_.disabled().contains(ModuleID::levels)) {
    const Panel::Level l = Panel::level(*in_.level);
    level = QVariant::fromValue(LevelView{l.symbol, l.fill, l.text, l.muted});
  }

  // Sections, calls first.
  const QList<ItemState> run = Chips::running(in_.states);
  // Only ids and yes-or-no facts go in: Panel::section() decides which cards a module has, and
  // cardFor() then fills each one.
  Panel::SectionInputs si;
  for (const AgentAsk& a : in_.asks) si.askIds << a.id;
  for (const ItemState& st : run)
    (Chips::isBuild(st.item) ? si.buildItemIds : si.agentItemIds) << uuidText(st.item.id);
  for (const JobAlert& a : in_.alerts) si.alertIds << a.id;
  si.nowPlaying = in_.nowPlaying.has_value();
  si.events = !in_.events.isEmpty();
  si.shelf = !in_.shelf.isEmpty();
  si.dropTargeted = dropTargeted_;
  si.devices = in_.devices || !in_.deviceList.isEmpty();
  si.call = in_.call.has_value();
  si.sensorsInUse = !in_.sensors.micApps.isEmpty() || in_.sensors.camera;
  si.mirrorOn = in_.mirrorOn;
  QVariantList cards;
  // The modules set the order of the cards. A reference for which cardFor() has nothing to show
  // gives an invalid variant and is left out.
  for (ModuleID m : Chips::callsFirst(settings_.activeModules()))
    for (const Panel::CardRef& ref : Panel::section(m, si)) {
      const QVariant c = cardFor(m, ref);
      if (c.isValid()) cards.append(c);
    }

  const bool shelfOff = settings_.disabled().contains(ModuleID::shelf);
  const bool empty =
      Panel::emptyLine(!chips.isEmpty() || badgesSet_, shelfOff, !in_.shelf.isEmpty(), dropTargeted_);
  const QString sum = Chips::summary(in_.states, in_.nowPlaying);
  QVariantList meters;
  if (settings_.systemLoad() && in_.load) {
    for (const auto& [label, value] : {std::pair{QStringLiteral("CPU"), in_.load->first},
                                       std::pair{QStringLiteral("RAM"), in_.load->second}}) {
      const Panel::Meter m = Panel::meter(label, value, in_.systemMonitor.has_value());
      meters.append(QVariant::fromValue(MeterView{label, m.arc, m.color, m.percent, m.tooltip}));
    }
  }
  // Settings the views draw directly, which appear in none of the lists. Gathered here so that
  // changing one of them alone still counts as a difference.
  const QStringList looks{background(),
                          motion(),
                          gradientA(),
                          gradientB(),
                          toastStyle(),
                          accent().name(),
                          QString::number(iconSize()),
                          QString::number(int(settings_.size()))};
  const Panel::QuickBar quick = Panel::quickBar(settings_.disabled(), in_.timerEnd.has_value(), in_.mirrorOn,
                                                in_.shelf.isEmpty(), dropTargeted_, in_.updatePending);

  // Views are woken only when something they draw changed.
  // Which curve the size changes of this update take.
  const IslandMoves::ChangeState motion = changeState(t);
  // Needs both the previous snapshot and the new one, so lastChange_ is replaced only afterwards.
  const QString curve = curveName(IslandMoves::curveFor(lastChange_, motion, curveFallback()));
  lastChange_ = motion;

  // Sent before changed, so that size changes started by that signal already run on the new curve.
  if (curve != curve_) {
    curve_ = curve;
    Q_EMIT curveChanged();
  }
  // Has to be worked out before the assignments below: after them, every comparison would be true
  // and the views would never be woken.
  const bool same = chips == chips_ && left == left_ && right == right_ && single == single_ &&
                    toast == toast_ && leftExtras == leftExtras_ && rightExtras == rightExtras_ &&
                    level == level_ && cards == cards_ && empty == emptyLine_ && sum == summary_ &&
                    meters == meters_ && quick == quick_ && looks == looks_ && failedAt() == failedSeen_;
  failedSeen_ = failedAt();
  chips_ = chips;
  left_ = left;
  right_ = right;
  single_ = single;
  leftExtras_ = leftExtras;
  rightExtras_ = rightExtras;
  toast_ = toast;
  level_ = level;
  // The held copies are replaced only by valid values, so the last toast, level or single chip can
  // still be drawn after it has ended.
  if (toast_.isValid()) heldToast_ = toast_;
  if (level_.isValid()) heldLevel_ = level_;
  if (single_.isValid()) heldSingle_ = single_;
  cards_ = cards;
  emptyLine_ = empty;
  summary_ = sum;
  meters_ = meters;
  quick_ = quick;
  looks_ = looks;
  // The models tell rows apart by these keys, which stay the same while a row's content changes.
  auto keyed = [](const QVariantList& list, auto key) {
    QStringList keys;
    for (const QVariant& v : list) keys << key(v);
    return keys;
  };
  // The kind is part of the key, so two cards of different kinds with the same id remain two rows.
  cardModel_.set(cards_, keyed(cards_, [](const QVariant& v) -> QString {
                   const CardView c = v.value<CardView>();
                   return c.kind + QLatin1Char(':') + c.id;
                 }));
  auto chipKey = [](const QVariant& v) -> QString { return v.value<ChipView>().id; };
  auto extraKey = [](const QVariant& v) -> QString { return v.value<ExtraView>().id; };
  // Chips and extras that go stay while their exit plays.
  const int lingerMs = IslandMoves::lingerMs(this->motion());
  // Set before the new lists go in, because those calls are what removes rows.
  for (ViewList* m : {&leftModel_, &rightModel_, &leftExtrasModel_, &rightExtrasModel_})
    m->setLinger(lingerMs);
  leftModel_.set(left_, keyed(left_, chipKey));
  rightModel_.set(right_, keyed(right_, chipKey));
  leftExtrasModel_.set(leftExtras_, keyed(leftExtras_, extraKey));
  rightExtrasModel_.set(rightExtras_, keyed(rightExtras_, extraKey));
  // Looks at cards_ and chipList_, so it has to come after both are stored.
  updateTicker();
  // Comes before checkWidth(), whose result depends on the width system_ reports.
  system_.update(in_.machine, settings_.systemLoad(), settings_.accentColor());
  checkWidth();
  // The look's flags also follow the open state, which none of the lists above holds.
  const std::array<bool, 4> flags{idleIsland(), inlineToast(), cardToast(), hasCollapsed()};
  // The flags are stored before the signal, so a refresh set off by a receiver compares with the
  // new ones and does not announce them twice.
  if (!same || flags != lookFlags_) {
    lookFlags_ = flags;
    Q_EMIT changed();
  }
}

// Starts and stops the two clocks to fit what shows, so that neither runs for nothing: a slow one
// for the calendar card and one that ticks each second for waiting asks, the timer, a call and
// event chips.
void NotchView::updateTicker() {
  // The calendar card's own refresh, every 30 s from when it shows: its countdowns and progress move
  // on while nothing else changes.
  const bool eventsCard =
      expanded_ && !lockScreen_ && std::any_of(cards_.begin(), cards_.end(), [](const QVariant& c) {
        return c.value<CardView>().kind == QLatin1String("events");
      });
  // Started only when none is running. This code also runs on every refresh in between, and a new
  // start each time would keep pushing the next one back.
  if (eventsCard && !eventsRefresh_) {
    eventsRefresh_ = Scheduler::instance().repeat(kEventsRefresh, this, [this] { refresh(); });
  } else if (!eventsCard && eventsRefresh_) {
    Scheduler::instance().cancel(*eventsRefresh_);
    eventsRefresh_.reset();
  }
  bool counts = !in_.asks.isEmpty() || in_.timerEnd.has_value() || in_.call.has_value();
  for (const Chip& c : chipList_)
    if (c.kind == Chip::Kind::event) counts = true;
  // start() on a running QTimer begins the interval again, so frequent refreshes could hold the
  // tick off; hence the check.
  if (counts && !ticker_.isActive()) ticker_.start();
  if (!counts && ticker_.isActive()) ticker_.stop();
}

// Joins the frame, which depends on the style and the notch width, with the toast's own texts,
// icon, art and buttons. A toast without a valid tint is drawn white.
QVariant NotchView::toastView(const Toast& t) const {
  const ToastStyle style = settings_.toastStyle();
  const Toasts::Frame f = Toasts::frame(t, style, notchWidth_);
  ToastView v;
  v.id = t.id.toString(QUuid::WithoutBraces);
  v.layout =
      f.layout == Toasts::Frame::Layout::compact
          ? QStringLiteral("compact")
          : (f.layout == Toasts::Frame::Layout::card ? QStringLiteral("card") : QStringLiteral("twoRow"));
  v.banner = f.banner;
  v.width = f.width;
  v.wingWidth = f.wingWidth;
  v.rightText = f.rightText;
  v.rightTinted = f.rightTinted;
  v.tooltip = f.tooltip;
  v.elideMiddle = f.elideMiddle;
  v.title = t.title;
  v.subtitle = t.subtitle;
  v.symbol = t.symbol;
  v.tint = t.tint.isValid() ? t.tint : QColor(Qt::white);
  v.hasIcon = t.icon.has_value();
  // Filled even without an icon, from an empty look; hasIcon tells the two apart. The size is
  // fixed at 20 and does not follow the icon size setting.
  v.icon = iconView(t.icon ? ItemIcons::item(*t.icon, iconLookups()) : ItemIcons::IconLook{},
                    settings_.accentColor(), 20);
  // The art holds one of several alternatives. Whatever is neither a charge nor a device is shown
  // as loading, so a new alternative needs its own branch before the last one.
  if (t.art) {
    if (const auto* c = std::get_if<ToastArt::Charge>(&t.art->value)) {
      v.art = QStringLiteral("charge");
      v.artPercent = c->percent;
      v.artPlugged = c->plugged;
    } else if (const auto* d = std::get_if<ToastArt::Device>(&t.art->value)) {
      v.art = QStringLiteral("device");
      v.artSymbol = d->symbol;
      v.artKey = DeviceChips::themeIcon(d->art);
      v.artConnected = d->connected;
    } else {
      v.art = QStringLiteral("loading");
    }
  }
  for (const Toasts::Button& b : Toasts::buttons(t))
    v.buttons.append(QVariant::fromValue(ButtonView{b.title, b.primary, actionName(b.action)}));
  return QVariant::fromValue(v);
}

// The open state counts at once, while chips, toast and level are those of the last refresh.
// refresh() therefore compares this flag separately.
bool NotchView::idleIsland() const {
  return island_ && !expanded_ && !inlineToast() && !hasCollapsed() && !level_.isValid();
}

// Differs from cardToast() only in the style, so at most one of the two is true. Both are false
// while expanded and on the lock screen.
bool NotchView::inlineToast() const {
  return toast_.isValid() && !lockScreen_ && !expanded_ && settings_.toastStyle() != ToastStyle::card;
}

bool NotchView::cardToast() const {
  return toast_.isValid() && !lockScreen_ && !expanded_ && settings_.toastStyle() == ToastStyle::card;
}

// Reached both from refresh() and from system_'s own signal; shownWidth_ is the width last
// announced, so the same width is not sent twice.
void NotchView::checkWidth() {
  const double w = panelWidth();
  if (w == shownWidth_) return;
  shownWidth_ = w;
  Q_EMIT panelWidthChanged();
}

double NotchView::panelWidth() const {
  // An island keeps the gap of its small notch size too.
  return Panel::width(settings_.size(), system_.topLeftWidth(), IslandHeader::kRightWidth, notchWidth_);
}

// Repacked as a variant list, which QML can use as a model.
QVariantList NotchView::presetMinutes() const {
  QVariantList out;
  for (int m : Panel::presetMinutes()) out << m;
  return out;
}

QString NotchView::background() const {
  return rawValue(settings_.background());
}
QString NotchView::motion() const {
  return rawValue(settings_.motion());
}
QString NotchView::gradientA() const {
  return settings_.gradientA();
}
QString NotchView::gradientB() const {
  return settings_.gradientB();
}
// Falls back to the same colours as NotchLook's gradient, so the cards and the surface still match
// when the setting's text is not a colour; keep the two alike.
QColor NotchView::cardGradientStart() const {
  const QColor c = colorFromHex(gradientA());
  return c.isValid() ? c : QColor(0x5E, 0x5C, 0xE6);  // indigo
}
QColor NotchView::cardGradientEnd() const {
  const QColor c = colorFromHex(gradientB());
  return c.isValid() ? c : QColor(Qt::black);
}
QString NotchView::toastStyle() const {
  return rawValue(settings_.toastStyle());
}
// Cyan where no accent is set, the same fallback as the glow's colour.
QColor NotchView::accent() const {
  return settings_.accentColor().value_or(QColor(Qt::cyan));
}
int NotchView::iconSize() const {
  return settings_.iconSize();
}

// Worked out afresh against the current time instead of read from the stored views, so a running
// text moves on between refreshes. An id that was not among the chips of the last refresh gives an
// empty text.
QString NotchView::chipText(const QString& id) const {
  const Chips::FaceContext ctx = faceContext();
  for (const Chip& c : chipList_)
    if (c.id() == id) return Chips::face(c, ctx).text;
  return {};
}

// Looks the ask up by id on each call, because it may have been answered and removed since the
// view was made; the text is then empty.
QString NotchView::waitText(const QString& askId) const {
  const AgentAsk* a = askById(askId);
  return a ? Cards::waitText(*a, now()) : QString();
}

// Shares Cards::timerCard() with timerFraction(), so text and ring come from the same calculation,
// each at the moment it is asked for.
QString NotchView::timerText() const {
  return Cards::timerCard(in_.timerEnd, in_.timerTotal, now()).remaining;
}

double NotchView::timerFraction() const {
  return Cards::timerCard(in_.timerEnd, in_.timerTotal, now()).fraction;
}

// Empty when no call is going on. The ticker runs during a call, so nowChanged prompts a new
// reading each second.
QString NotchView::callText() const {
  return in_.call ? Cards::callCard(*in_.call, now()).duration : QString();
}
