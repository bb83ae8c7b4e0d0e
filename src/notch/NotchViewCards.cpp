// The expanded panel's cards: one card view per card the panel shows, from the island's inputs.
#include "notch/NotchView.h"

#include "agents/AgentTools.h"
#include "l10n/L10n.h"
#include "notch/IconViews.h"
#include "notch/cards/CardFaces.h"
#include "notch/cards/DeviceChips.h"
#include "notch/cards/LimitCard.h"
#include "platform/Json.h"
#include "settings/AppSettings.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
QVariant iconView(const ItemIcons::IconLook& look, const std::optional<QColor>& accent, double size) {
  return IconViews::icon(look, accent, size);
}

// The item card's limit row at each narrow level.
QVariantList limitRows(const QList<LimitWindow>& windows, const QDateTime& now) {
  QVariantList rows;
  // One row is added per level, even an empty one, so a row's index in the result is its level.
  for (int level = 0; level < LimitCard::kLevels; ++level) {
    const LimitCard::Result r = LimitCard::badges(windows, level, now);
    LimitRowView row;
    // `used` is a percentage and the view takes a fraction: 42 becomes 0.42 and 130 becomes 1. The
    // finite test comes first because a NaN would pass through the clamp; it gives 0 instead.
    for (const LimitCard::Badge& b : r.shown)
      row.badges.append(QVariant::fromValue(
          LimitBadgeView{b.label.value_or(QString()), b.detail.value_or(QString()),
                         std::isfinite(b.window.used) ? std::clamp(b.window.used, 0.0, 100.0) / 100 : 0.0,
                         LimitCard::colour(b.window.used), LimitCard::tooltip(b.window, now)}));
    // Three hidden limits give "+3"; with none hidden both texts stay empty.
    if (!r.hidden.isEmpty()) {
      row.more = QStringLiteral("+") + QString::number(r.hidden.size());
      row.moreTooltip = LimitCard::hiddenTooltip(r.hidden, now);
    }
    rows.append(QVariant::fromValue(row));
  }
  return rows;
}
}  // namespace

// The pointer leads into in_.asks and holds only until that list changes, so copy the ask before
// calling an action. An unknown id gives null.
const AgentAsk* NotchView::askById(const QString& id) const {
  for (const AgentAsk& a : in_.asks)
    if (a.id == id) return &a;
  return nullptr;
}

// Builds the view of one card that Panel::section() listed. All kinds share the CardView fields,
// so what `value`, `flag` or `rows` holds depends on `kind`, and a change to a field must be
// checked against the kind that reads it. An empty QVariant means the ref no longer matches the
// inputs, for example an ask that has gone.
QVariant NotchView::cardFor(ModuleID module, const Panel::CardRef& ref) const {
  CardView v;
  v.module = module.rawValue();
  v.id = ref.id;
  // Taken once, so the time-based texts of a card are worked out from the same moment.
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
      v.error = in_.askErrors.value(a->id);
      const Cards::Picks picks = picks_.value(a->id);
      v.ready = Cards::ready(*a, picks);
      for (int i = 0; i < a->questions.size(); ++i) {
        const AgentAsk::Question& q = a->questions[i];
        // Built by walking the options, so the picks come out in option order rather than in the
        // order they were tapped. A question without picks gives an empty list.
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
      // The id is looked for only among what Chips::running() returns, not in all of in_.states.
      // An item missing there gives no card.
      const QList<ItemState> run = Chips::running(in_.states);
      for (const ItemState& st : run) {
        if (uuidText(st.item.id) != ref.id) continue;
        const bool build = Chips::isBuild(st.item);
        Chips::FaceContext ctx = faceContext();
        // A build gets an empty list here, so its card never has limit rows.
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
        // Rows and jobs are paired by index: row i has to describe st.jobs[i]. itemCard() must
        // therefore keep the order of the jobs and may shorten the list only at its end.
        for (qsizetype i = 0; i < c.rows.size(); ++i) {
          const Cards::JobRow& r = c.rows[i];
          // The job's own mark when it names an application or a symbol (empty when that
          // application is not installed); otherwise (a tool alone too) the status dot.
          const Job& job = st.jobs[i];
          const bool own = job.icon || job.symbol;
          const ItemIcons::IconLook look =
              own ? ItemIcons::job(job, c.tint, iconLookups()) : ItemIcons::IconLook{};
          const QVariant icon = iconView(look, settings_.accentColor(), 15);
          // A job without progress is sent as false and 0, so the flag, not the number, tells it
          // from a job that stands at 0.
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
      // section() lists the timer's ref without any condition, so this test is what leaves the
      // card out.
      if (!c.shown) return {};
      v.kind = QStringLiteral("timer");
      v.value = c.remaining;
      v.fraction = c.fraction;
      v.detail = L(QStringLiteral("Hẹn giờ {0} phút"), c.totalMinutes);
      // The timer's own colour wins, then the accent colour, and the fixed orange serves when
      // neither is set.
      v.tint =
          settings_.color(ModuleID::timer).value_or(settings_.accentColor().value_or(QColor(255, 159, 10)));
      break;
    }
    case Panel::CardRef::Kind::nowPlaying: {
      static const QStringList browsers{QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox"),
                                        QStringLiteral("chromium"), QStringLiteral("google-chrome")};
      // in_.nowPlaying is read without a test, so this ref may be made only while there is a
      // player; section() ties it to its `nowPlaying` flag. The call card below depends on
      // in_.call in the same way.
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
      // The face repeats the mute state and the microphone's symbol and caption already set on
      // `v`. Both sets come from `c`, which keeps them in agreement.
      v.face = QVariant::fromValue(
          CallFace{c.muted, c.micSymbol, c.micCaption, c.badge, L(QStringLiteral("Mở")), in_.call->app});
      break;
    }
    case Panel::CardRef::Kind::sensors: {
      const Cards::SensorRow r = Cards::sensorRow(in_.sensors);
      v.kind = QStringLiteral("sensors");
      // Read by position: microphone first, camera second.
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
      // Tiles borrow JobRowView, so some fields change meaning: `working` says the file is
      // present, and the place that holds `estimated` for a job says the tile is picked. The
      // address serves as the id too, and shelfToggle() and removeFile() take such an address
      // back.
      for (const Cards::ShelfTile& t : c.tiles)
        v.rows.append(QVariant::fromValue(JobRowView{t.url.toString(), t.name, t.tooltip, !t.missing,
                                                     QString(), QVariant::fromValue(IconView{}), false,
                                                     t.url.toString(), false, 0, t.picked, t.tooltip}));
      break;
    }
    case Panel::CardRef::Kind::events: {
      v.kind = QStringLiteral("events");
      const Cards::EventList l = Cards::eventList(in_.events, t);
      // The three kinds of row share one list, and `group` tells them apart. Only the existence of
      // a link is passed on; joinMeeting() finds the link again from the event's id.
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
      // The chips replace the whole list, so for this kind `rows` holds whatever deviceChips()
      // makes, not job rows.
      v.rows = IslandSystem::deviceChips(in_.deviceList);
      v.tint = DeviceChips::tint(settings_.color(ModuleID::devices));
      break;
    case Panel::CardRef::Kind::mirror:
      v.kind = QStringLiteral("mirror");
      break;
  }
  // Item and alert cards have returned from inside their loops; the other kinds break and end
  // here.
  return QVariant::fromValue(v);
}
