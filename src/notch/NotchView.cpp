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

// The item card's limit row at each narrow level.
QVariantList limitRows(const QList<LimitWindow>& windows, const QDateTime& now) {
  QVariantList rows;
  for (int level = 0; level < LimitCard::kLevels; ++level) {
    const LimitCard::Result r = LimitCard::badges(windows, level, now);
    LimitRowView row;
    for (const LimitCard::Badge& b : r.shown)
      row.badges.append(QVariant::fromValue(
          LimitBadgeView{b.label.value_or(QString()), b.detail.value_or(QString()),
                         std::isfinite(b.window.used) ? std::clamp(b.window.used, 0.0, 100.0) / 100 : 0.0,
                         LimitCard::colour(b.window.used), LimitCard::tooltip(b.window, now)}));
    if (!r.hidden.isEmpty()) {
      row.more = QStringLiteral("+") + QString::number(r.hidden.size());
      row.moreTooltip = LimitCard::hiddenTooltip(r.hidden, now);
    }
    rows.append(QVariant::fromValue(row));
  }
  return rows;
}

}  // namespace

NotchView::NotchView(AppSettings& settings, NotchActions& actions, std::function<QDateTime()> now,
                     QObject* parent)
    : QObject(parent), settings_(settings), actions_(actions), now_(std::move(now)) {
  connect(&system_, &IslandSystem::widthChanged, this, &NotchView::checkWidth);
  // The texts it works out follow the language.
  connect(L10nNotifier::instance(), &L10nNotifier::changed, this, &NotchView::schedule);
  ticker_.setInterval(1000);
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
  for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0)
      connect(&settings, m, this, metaObject()->method(metaObject()->indexOfSlot("settingsChanged()")));
  }
  refresh();
}

void NotchView::settingsChanged() {
  schedule();
}

IslandInputs& NotchView::edit() {
  schedule();
  return in_;
}

void NotchView::setInputs(const IslandInputs& in) {
  in_ = in;
  schedule();
}

void NotchView::schedule() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (pending_) refresh();
      },
      Qt::QueuedConnection);
}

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

IslandMoves::Curve NotchView::curveFallback() const {
  return curve_ == QLatin1String("open") ? IslandMoves::Curve::open : IslandMoves::Curve::close;
}

IslandMoves::ChangeState NotchView::changeState(const QDateTime& now) const {
  IslandMoves::ChangeState c;
  c.flashAt = lockScreen_ && in_.authFlash ? in_.authFlashAt.toString(Qt::ISODateWithMs) : QString();
  c.expanded = expanded_ && !lockScreen_;
  c.toast = in_.toast ? in_.toast->id.toString() : QString();
  c.layoutKey = layoutKey(now);
  if (in_.level && !lockScreen_ && !settings_.disabled().contains(ModuleID::levels))
    c.levelKind =
        in_.level->kind == LevelInput::Kind::volume ? QStringLiteral("volume") : QStringLiteral("brightness");
  return c;
}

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

void NotchView::refresh() {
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
  const Chips::Sides s = Chips::sides(chipList_, [this](ModuleID m) { return settings_.placement(m); });
  QVariantList left = views(s.left), right = views(s.right);
  QVariant single =
      s.single ? chipView(*s.single, Chips::face(*s.single, ctx), settings_.accentColor(), iconSize())
               : QVariant();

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
  extrasSet_ = !leftExtras.isEmpty() || !rightExtras.isEmpty();

  QVariant toast = in_.toast ? toastView(*in_.toast) : QVariant();

  // Never on the lock-screen copy.
  QVariant level;
  if (in_.level && !lockScreen_ && !settings_.disabled().contains(ModuleID::levels)) {
    const Panel::Level l = Panel::level(*in_.level);
    level = QVariant::fromValue(LevelView{l.symbol, l.fill, l.text, l.muted});
  }

  // Sections, calls first.
  const QList<ItemState> run = Chips::running(in_.states);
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
  const QString curve = curveName(IslandMoves::curveFor(lastChange_, motion, curveFallback()));
  lastChange_ = motion;

  if (curve != curve_) {
    curve_ = curve;
    Q_EMIT curveChanged();
  }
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
  if (toast_.isValid()) heldToast_ = toast_;
  if (level_.isValid()) heldLevel_ = level_;
  if (single_.isValid()) heldSingle_ = single_;
  cards_ = cards;
  emptyLine_ = empty;
  summary_ = sum;
  meters_ = meters;
  quick_ = quick;
  looks_ = looks;
  auto keyed = [](const QVariantList& list, auto key) {
    QStringList keys;
    for (const QVariant& v : list) keys << key(v);
    return keys;
  };
  cardModel_.set(cards_, keyed(cards_, [](const QVariant& v) -> QString {
                   const CardView c = v.value<CardView>();
                   return c.kind + QLatin1Char(':') + c.id;
                 }));
  auto chipKey = [](const QVariant& v) -> QString { return v.value<ChipView>().id; };
  auto extraKey = [](const QVariant& v) -> QString { return v.value<ExtraView>().id; };
  // Chips and extras that go stay while their exit plays.
  const int lingerMs = IslandMoves::lingerMs(this->motion());
  for (ViewList* m : {&leftModel_, &rightModel_, &leftExtrasModel_, &rightExtrasModel_})
    m->setLinger(lingerMs);
  leftModel_.set(left_, keyed(left_, chipKey));
  rightModel_.set(right_, keyed(right_, chipKey));
  leftExtrasModel_.set(leftExtras_, keyed(leftExtras_, extraKey));
  rightExtrasModel_.set(rightExtras_, keyed(rightExtras_, extraKey));
  updateTicker();
  system_.update(in_.machine, settings_.systemLoad(), settings_.accentColor());
  checkWidth();
  // The look's flags also follow the open state, which none of the lists above holds.
  const std::array<bool, 4> flags{idleIsland(), inlineToast(), cardToast(), hasCollapsed()};
  if (!same || flags != lookFlags_) {
    lookFlags_ = flags;
    Q_EMIT changed();
  }
}

void NotchView::updateTicker() {
  // The calendar card's own refresh, every 30 s from when it shows: its countdowns and progress move
  // on while nothing else changes.
  const bool eventsCard =
      expanded_ && !lockScreen_ && std::any_of(cards_.begin(), cards_.end(), [](const QVariant& c) {
        return c.value<CardView>().kind == QLatin1String("events");
      });
  if (eventsCard && !eventsRefresh_) {
    eventsRefresh_ = Scheduler::instance().repeat(kEventsRefresh, this, [this] { refresh(); });
  } else if (!eventsCard && eventsRefresh_) {
    Scheduler::instance().cancel(*eventsRefresh_);
    eventsRefresh_.reset();
  }
  bool counts = !in_.asks.isEmpty() || in_.timerEnd.has_value() || in_.call.has_value();
  for (const Chip& c : chipList_)
    if (c.kind == Chip::Kind::event) counts = true;
  if (counts && !ticker_.isActive()) ticker_.start();
  if (!counts && ticker_.isActive()) ticker_.stop();
}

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
  v.icon = iconView(t.icon ? ItemIcons::item(*t.icon, iconLookups()) : ItemIcons::IconLook{},
                    settings_.accentColor(), 20);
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

const AgentAsk* NotchView::askById(const QString& id) const {
  for (const AgentAsk& a : in_.asks)
    if (a.id == id) return &a;
  return nullptr;
}

QVariant NotchView::cardFor(ModuleID module, const Panel::CardRef& ref) const {
  CardView v;
  v.module = module.rawValue();
  v.id = ref.id;
  const QDateTime t = now();
  switch (ref.kind) {
    case Panel::CardRef::Kind::ask: {
      const AgentAsk* a = askById(ref.id);
      if (!a) return {};
      const Cards::AskCard c = Cards::askCard(*a);
      v.kind = QStringLiteral("ask");
      v.title = c.title;
      v.subtitle = c.session;
      v.action = c.action;
      v.summary = c.summary;
      v.passText = c.passText;
      v.passTooltip = c.passTooltip;
      v.question = c.question;
      v.sendButton = c.sendButton;
      const Cards::Picks picks = picks_.value(a->id);
      v.ready = Cards::ready(*a, picks);
      for (int i = 0; i < a->questions.size(); ++i) {
        const AgentAsk::Question& q = a->questions[i];
        QStringList picked;
        for (const QString& o : q.options)
          if (picks.value(i).contains(o)) picked << o;
        v.questions.append(
            QVariant::fromValue(QuestionView{i, q.question, q.multiSelect, q.options, picked}));
      }
      // The agent's own icon, as its toast shows it; the sparkles only for an agent without a preset.
      if (const auto agent = AgentAsks::agentItem(a->agent.value_or(AgentKind::claude), in_.items))
        v.icon = iconView(ItemIcons::item(*agent, iconLookups()), settings_.accentColor(), 28);
      else
        v.symbol = QStringLiteral("sparkles");
      break;
    }
    case Panel::CardRef::Kind::item: {
      const QList<ItemState> run = Chips::running(in_.states);
      for (const ItemState& st : run) {
        if (uuidText(st.item.id) != ref.id) continue;
        const bool build = Chips::isBuild(st.item);
        Chips::FaceContext ctx = faceContext();
        const QList<LimitWindow> limits = build ? QList<LimitWindow>() : Chips::limitsOf(st.item, in_.limits);
        const Cards::ItemCard c = Cards::itemCard(st, limits, Chips::agentTint(st, ctx));
        v.kind = QStringLiteral("item");
        v.title = c.name;
        v.symbol = c.symbol;
        v.tint = c.tint;
        v.icon = iconView(ItemIcons::item(st.item, iconLookups()), settings_.accentColor(), 20);
        v.count = c.count;
        v.countTooltip = c.countTooltip;
        v.overflow = c.overflow;
        v.tappable = !build;
        for (qsizetype i = 0; i < c.rows.size(); ++i) {
          const Cards::JobRow& r = c.rows[i];
          // The job's own mark when it names an application or a symbol (empty when that
          // application is not installed); otherwise (a tool alone too) the status dot.
          const Job& job = st.jobs[i];
          const bool own = job.icon || job.symbol;
          const ItemIcons::IconLook look =
              own ? ItemIcons::job(job, c.tint, iconLookups()) : ItemIcons::IconLook{};
          const QVariant icon = iconView(look, settings_.accentColor(), 15);
          v.rows.append(QVariant::fromValue(JobRowView{
              r.id, r.title, r.detail, r.working, r.symbol, icon, !own, r.url ? r.url->toString() : QString(),
              r.progress.has_value(), r.progress.value_or(0), r.estimated, r.tooltip}));
        }
        if (!c.limits.isEmpty()) v.limits = limitRows(c.limits, t);
        return QVariant::fromValue(v);
      }
      return {};
    }
    case Panel::CardRef::Kind::alert: {
      for (const JobAlert& a : in_.alerts) {
        if (a.id != ref.id) continue;
        const Cards::AlertCard c = Cards::alertCard(a);
        v.kind = QStringLiteral("alert");
        v.title = c.title;
        v.subtitle = c.line;
        v.hasLog = c.hasLog;
        v.tooltip = c.tooltip;
        return QVariant::fromValue(v);
      }
      return {};
    }
    case Panel::CardRef::Kind::timer: {
      const Cards::TimerCard c = Cards::timerCard(in_.timerEnd, in_.timerTotal, t);
      if (!c.shown) return {};
      v.kind = QStringLiteral("timer");
      v.value = c.remaining;
      v.fraction = c.fraction;
      v.detail = L(QStringLiteral("Hẹn giờ {0} phút"), c.totalMinutes);
      v.tint =
          settings_.color(ModuleID::timer).value_or(settings_.accentColor().value_or(QColor(255, 159, 10)));
      break;
    }
    case Panel::CardRef::Kind::nowPlaying: {
      static const QStringList browsers{QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox"),
                                        QStringLiteral("chromium"), QStringLiteral("google-chrome")};
      const Cards::NowPlayingCard c = Cards::nowPlayingCard(*in_.nowPlaying, browsers, in_.browserBlocked);
      v.kind = QStringLiteral("nowPlaying");
      v.title = c.title;
      v.subtitle = c.subtitle;
      v.detail = c.app;
      v.flag = c.playing;
      v.value = c.position;
      v.fraction = c.fraction;
      v.flag2 = c.enableControl;
      WatchItem source;  // stands for the player: its icon and tint
      source.kind = WatchItem::Kind::app;
      source.name = c.app;
      source.bundleID = in_.nowPlaying->source;
      MediaFace face{c.artTip,
                     c.artwork ? c.artwork->toString() : QString(),
                     c.playSymbol,
                     c.seekBar,
                     c.seek,
                     in_.nowPlaying->position,
                     in_.nowPlaying->duration,
                     c.enableControl,
                     c.enableText,
                     c.enableTip,
                     settings_.color(ModuleID::media).value_or(itemTint(source))};
      const ItemIcons::IconLook player = ItemIcons::item(source, iconLookups());
      face.artIcon = iconView(player, settings_.accentColor(), 46);
      face.appIcon = iconView(player, settings_.accentColor(), 12);
      v.face = QVariant::fromValue(face);
      break;
    }
    case Panel::CardRef::Kind::call: {
      const Cards::CallCard c = Cards::callCard(*in_.call, t);
      v.kind = QStringLiteral("call");
      v.title = c.title;
      v.value = c.duration;
      v.flag = c.muted;
      v.symbol = c.micSymbol;
      v.detail = c.micCaption;
      v.face = QVariant::fromValue(
          CallFace{c.muted, c.micSymbol, c.micCaption, c.badge, L(QStringLiteral("Mở")), in_.call->app});
      break;
    }
    case Panel::CardRef::Kind::sensors: {
      const Cards::SensorRow r = Cards::sensorRow(in_.sensors);
      v.kind = QStringLiteral("sensors");
      v.texts = {r.micText, r.cameraText};
      break;
    }
    case Panel::CardRef::Kind::shelf: {
      const Cards::ShelfCard c =
          Cards::shelfCard(in_.shelf, shelfPicked_, dropTargeted_,
                           [](const QString& path) { return QFileInfo::exists(path); });
      v.kind = QStringLiteral("shelf");
      v.title = c.title;
      v.count = c.count;
      v.flag = dropTargeted_;
      v.flag2 = c.selection;
      v.value = c.selectToggle;
      v.symbol = c.removeSymbol;
      v.tooltip = c.removeTip;
      v.texts = {c.shareTip};
      v.detail = c.hint;
      v.summary = c.emptyText;
      for (const Cards::ShelfTile& t : c.tiles)
        v.rows.append(QVariant::fromValue(JobRowView{t.url.toString(), t.name, t.tooltip, !t.missing,
                                                     QString(), QVariant::fromValue(IconView{}), false,
                                                     t.url.toString(), false, 0, t.picked, t.tooltip}));
      break;
    }
    case Panel::CardRef::Kind::events: {
      v.kind = QStringLiteral("events");
      const Cards::EventList l = Cards::eventList(in_.events, t);
      auto add = [&v](const QString& group, const Cards::EventRow& r) {
        v.rows.append(
            QVariant::fromValue(EventRowView{group, r.id, r.title, r.detail, r.span, r.status, r.running,
                                             r.soon, r.elapsed, r.color, r.tooltip, r.link.has_value()}));
      };
      for (const Cards::EventRow& r : l.allDay) add(QStringLiteral("allDay"), r);
      if (l.featured) add(QStringLiteral("featured"), *l.featured);
      for (const Cards::EventRow& r : l.rows) add(QStringLiteral("row"), r);
      v.overflow = l.overflow;
      break;
    }
    case Panel::CardRef::Kind::devices:
      v.kind = QStringLiteral("devices");
      v.rows = IslandSystem::deviceChips(in_.deviceList);
      v.tint = DeviceChips::tint(settings_.color(ModuleID::devices));
      break;
    case Panel::CardRef::Kind::mirror:
      v.kind = QStringLiteral("mirror");
      break;
  }
  return QVariant::fromValue(v);
}

bool NotchView::idleIsland() const {
  return island_ && !expanded_ && !inlineToast() && !hasCollapsed() && !level_.isValid();
}

bool NotchView::inlineToast() const {
  return toast_.isValid() && !lockScreen_ && !expanded_ && settings_.toastStyle() != ToastStyle::card;
}

bool NotchView::cardToast() const {
  return toast_.isValid() && !lockScreen_ && !expanded_ && settings_.toastStyle() == ToastStyle::card;
}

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
QColor NotchView::accent() const {
  return settings_.accentColor().value_or(QColor(Qt::cyan));
}
int NotchView::iconSize() const {
  return settings_.iconSize();
}

QString NotchView::chipText(const QString& id) const {
  const Chips::FaceContext ctx = faceContext();
  for (const Chip& c : chipList_)
    if (c.id() == id) return Chips::face(c, ctx).text;
  return {};
}

QString NotchView::waitText(const QString& askId) const {
  const AgentAsk* a = askById(askId);
  return a ? Cards::waitText(*a, now()) : QString();
}

QString NotchView::timerText() const {
  return Cards::timerCard(in_.timerEnd, in_.timerTotal, now()).remaining;
}

double NotchView::timerFraction() const {
  return Cards::timerCard(in_.timerEnd, in_.timerTotal, now()).fraction;
}

QString NotchView::callText() const {
  return in_.call ? Cards::callCard(*in_.call, now()).duration : QString();
}

void NotchView::tap() {
  actions_.setExpanded(true);
}

void NotchView::toastButton(const QString& action) {
  if (!in_.toast) return;
  const Toast t = *in_.toast;
  if (action == QLatin1String("close")) {
    actions_.showNextToast();
  } else if (action == QLatin1String("open")) {
    openToast();
  } else if (t.ask && (action == QLatin1String("allow") || action == QLatin1String("deny"))) {
    actions_.reply(*t.ask, action == QLatin1String("allow") ? AskReply::allow() : AskReply::deny());
  }
}

void NotchView::openToast() {
  if (!in_.toast) return;
  const Toast t = *in_.toast;
  const Toasts::Open o = Toasts::open(t);
  switch (o.kind) {
    case Toasts::Open::Kind::expand:
      actions_.showNextToast();
      actions_.setExpanded(true);
      return;
    case Toasts::Open::Kind::pane:
      actions_.showSettings(o.pane);
      break;
    case Toasts::Open::Kind::reveal:
      actions_.reveal(o.url);
      break;
    case Toasts::Open::Kind::link:
      actions_.openLink(o.url);
      break;
    case Toasts::Open::Kind::app:
      actions_.launchEntry(o.url);
      break;
    case Toasts::Open::Kind::nothing:
      break;
  }
  actions_.showNextToast();
}

void NotchView::reply(const QString& askId, const QString& kind) {
  const AgentAsk* a = askById(askId);
  if (!a) return;
  const AgentAsk ask = *a;
  if (kind == QLatin1String("allow"))
    actions_.reply(ask, AskReply::allow());
  else if (kind == QLatin1String("deny"))
    actions_.reply(ask, AskReply::deny());
  else if (kind == QLatin1String("pass"))
    actions_.reply(ask, AskReply::pass());
}

void NotchView::pick(const QString& askId, int question, const QString& label) {
  const AgentAsk* a = askById(askId);
  if (!a) return;
  const AgentAsk ask = *a;
  const std::optional<AskReply> r = Cards::tapOption(ask, picks_[askId], question, label);
  refresh();
  if (r) actions_.reply(ask, *r);
}

void NotchView::send(const QString& askId) {
  const AgentAsk* a = askById(askId);
  if (!a) return;
  const AgentAsk ask = *a;
  const Cards::Picks picks = picks_.value(askId);
  if (!Cards::ready(ask, picks)) return;
  actions_.reply(ask, AskReply::withAnswers(Cards::answers(ask, picks)));
}

void NotchView::openItem(const QString& itemId) {
  for (const ItemState& st : in_.states)
    if (uuidText(st.item.id) == itemId && !Chips::isBuild(st.item)) {
      actions_.openItem(st.item);
      return;
    }
}

void NotchView::openJob(const QString& url) {
  const QUrl u(url);
  if (u.isLocalFile())
    actions_.openFile(u);  // a log file opens in its application
  else
    actions_.openLink(u);
}

void NotchView::openAlert(const QString& alertId) {
  for (const JobAlert& a : in_.alerts)
    if (a.id == alertId && a.url) {
      actions_.openLink(*a.url);
      return;
    }
}

void NotchView::dismissAlert(const QString& alertId) {
  for (const JobAlert& a : in_.alerts)
    if (a.id == alertId) {
      actions_.dismissAlert(a);
      return;
    }
}

void NotchView::openEvent(const QString& eventId) {
  for (const CalEvent& e : in_.events)
    if (e.id == eventId) {
      actions_.openEvent(e);
      return;
    }
}

void NotchView::joinMeeting(const QString& eventId) {
  for (const CalEvent& e : in_.events)
    if (e.id == eventId) {
      const Cards::EventList l = Cards::eventList({e}, now());
      const Cards::EventRow& r =
          l.featured ? *l.featured : (l.allDay.isEmpty() ? l.rows.value(0) : l.allDay.first());
      if (r.link) actions_.openLink(*r.link);
      return;
    }
}

void NotchView::dismissEvent(const QString& eventId) {
  actions_.dismissEvent(eventId);
}

bool NotchView::dropFiles(const QList<QUrl>& urls) {
  setDropTargeted(false);
  // With the shelf off the drop is refused, so the drag source does not count it as delivered.
  if (settings_.disabled().contains(ModuleID::shelf)) return false;
  const QList<QUrl> files = Cards::acceptedDrops(urls);
  if (!files.isEmpty()) actions_.receiveDrop(files);
  return true;
}

void NotchView::shelfToggle(const QString& url) {
  const QUrl u(url);
  if (!shelfPicked_.remove(u)) shelfPicked_.insert(u);
  refresh();
}

void NotchView::shelfSelectAll() {
  QSet<QUrl> onShelf(in_.shelf.begin(), in_.shelf.end());
  shelfPicked_.intersect(onShelf);
  shelfPicked_ = shelfPicked_.size() == onShelf.size() ? QSet<QUrl>() : onShelf;
  refresh();
}

void NotchView::shelfReveal() {
  actions_.revealAll(Cards::shelfTargets(in_.shelf, shelfPicked_));
}

void NotchView::shelfShare() {
  const QList<QUrl> targets = Cards::shelfTargets(in_.shelf, shelfPicked_);
  if (!targets.isEmpty()) actions_.shareFiles(targets);
}

void NotchView::shareFile(const QString& url) {
  const QUrl u(url);
  if (u.isLocalFile()) actions_.shareFiles({u});
}

void NotchView::shelfRemove() {
  const QList<QUrl> targets = Cards::shelfTargets(in_.shelf, shelfPicked_);
  QList<QUrl> kept;
  for (const QUrl& u : in_.shelf)
    if (!targets.contains(u)) kept << u;
  shelfPicked_.clear();
  actions_.setShelf(kept);
}

void NotchView::revealFile(const QString& url) {
  const QUrl u(url);
  if (u.isLocalFile()) actions_.reveal(u);
}

void NotchView::startTimer(int minutes) {
  actions_.startTimer(minutes);
}
void NotchView::extendTimer(int minutes) {
  actions_.extendTimer(minutes);
}
void NotchView::stopTimer() {
  actions_.stopTimer();
}
void NotchView::openMirror() {
  actions_.setMirrorOn(true);
}
void NotchView::closeMirror() {
  actions_.setMirrorOn(false);
}
void NotchView::pickShelf(bool folders) {
  actions_.pickShelfFiles(folders);
}
void NotchView::openSystemMonitor() {
  if (!in_.systemMonitor) return;
  actions_.openSystemMonitor();
  actions_.setExpanded(false);
}

void NotchView::openSettings() {
  actions_.showSettings(QString());
}
void NotchView::quit() {
  actions_.quit();
}

QString NotchView::tr(const QString& source) const {
  return L(source);
}

double NotchView::maxPanelHeight(double availableHeight, double islandTop) const {
  return Panel::maxHeight(availableHeight, islandTop);
}

void NotchView::media(const QString& command) {
  actions_.media(command);
}

void NotchView::seek(double seconds) {
  actions_.seek(seconds);
}

void NotchView::shelfOpen() {
  QList<QUrl> picked;
  for (const QUrl& u : in_.shelf)
    if (shelfPicked_.contains(u)) picked << u;
  for (const QUrl& u : picked) actions_.openFile(u);
}

void NotchView::openFile(const QString& url) {
  const QUrl u(url);
  if (u.isLocalFile()) actions_.openFile(u);
}

void NotchView::removeFile(const QString& url) {
  QList<QUrl> kept = in_.shelf;
  kept.removeAll(QUrl(url));
  actions_.setShelf(kept);
}

QString NotchView::shelfDrag(const QString& url) const {
  return Cards::uriList(Cards::dragFiles(in_.shelf, shelfPicked_, QUrl(url)));
}

QString NotchView::shelfDragImage(const QString& url) const {
  return FileThumbs::dragImage(Cards::dragFiles(in_.shelf, shelfPicked_, QUrl(url)), 40);
}

void NotchView::dragBegan() {
  actions_.setDragging(true);
}

void NotchView::setPresenting(bool on) {
  actions_.setPresenting(on);
}

void NotchView::callMute() {
  actions_.toggleMute();
}

void NotchView::callOpen() {
  actions_.openCallApp();
}
