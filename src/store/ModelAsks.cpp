// Agent asks: the pending list, one sticky toast per new ask, and carrying the answer back.
#include "store/Model.h"

#include "agents/AgentAsks.h"
#include "agents/AgentTools.h"
#include "agents/AskSummary.h"
#include "agents/CodexScanner.h"
#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/Json.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace {
// Marks an ask as a Codex question. reply() branches on this prefix, so hook asks must never carry
// it.
const QString kCodexPrefix = QStringLiteral("codex|");
const QColor kOrange(QStringLiteral("#FF9500"));

// The watch item that stands for an agent, as the user has it in the list.
std::optional<WatchItem> agentItem(AgentKind kind, const QList<WatchItem>& items) {
  const QList<PresetGroup> groups = presetGroups();
  // With no preset groups there is nothing to match against, and the toast simply gets no icon.
  if (groups.isEmpty()) return std::nullopt;
  return AgentAsks::agentItem(kind, groups.first().items, items);
}

// An ask that names no agent is shown as Claude's, the same default refreshAsks() uses for the
// icon.
QString agentName(const std::optional<AgentKind>& agent) {
  return AgentKinds::displayName(agent.value_or(AgentKind::claude));
}
}  // namespace

QString Model::askTitle(const AgentAsk& ask) const {
  return agentName(ask.agent) +
         (ask.isQuestion() ? L(QStringLiteral(" đang hỏi")) : L(QStringLiteral(" cần bạn duyệt")));
}

QList<AgentAsk> Model::codexQuestions(const QDateTime& now) {
  // One enabled Codex item is enough; without it the scanner is not queried at all.
  const bool watched = std::any_of(items_.begin(), items_.end(), [](const WatchItem& item) {
    return item.enabled && item.kind == WatchItem::Kind::codex;
  });
  if (!watched) return {};
  QList<AgentAsk> out;
  for (const auto& [question, title] : codex_->questions(now)) {
    AgentAsk ask;
    // For thread t1 and call c7 this gives "codex|t1|c7", which reply() splits again to find the
    // thread, so the order of the parts matters.
    ask.id = kCodexPrefix + question.thread + QLatin1Char('|') + question.callID;
    // An answered question may still be reported by the scanner; without this check the next
    // refresh would list it as new and raise another toast.
    if (answeredCodex_.contains(ask.id)) continue;
    // No process stands behind the ask; reply() returns from its Codex branch before it would use
    // the pid.
    ask.pid = 0;
    ask.session = title.startsWith(QStringLiteral("g-p-")) ? QStringLiteral("Codex") : title;
    ask.tool = QStringLiteral("request_user_input");
    ask.summary =
        AgentAsks::cutSummary(question.questions.isEmpty() ? QString() : question.questions.first().question);
    ask.questions = question.questions;
    ask.at = question.at;
    ask.agent = AgentKind::codex;
    out << ask;
  }
  return out;
}

void Model::refreshAsks() {
  // Kept apart from the Codex questions because only these may be sent a pass when the module is
  // off.
  const QList<AgentAsk> hookAsks = AgentAsks::pending();
  QList<AgentAsk> pending = hookAsks;
  if (services_.codexQuestions) pending += services_.codexQuestions();

  if (!settings_->on(ModuleID::agents)) {
    // The hook processes step aside and the agents ask in their own windows. Only asks of the ask
    // store are answered, and only under ids of the form the ask store makes, so text read from
    // another program's logs never names a file here.
    for (const AgentAsk& ask : hookAsks)
      if (isUpperUuidText(ask.id)) AgentAsks::send(AskReply::pass(), ask);
    if (!asks_.isEmpty()) {
      asks_.clear();
      Q_EMIT asksChanged();
    }
    return;
  }

  // The diff goes by id: with a and b listed before and b and c pending now, c is fresh and a is
  // gone. An ask whose id stays gets no second toast, even if its content changed.
  QSet<QString> before, now;
  for (const AgentAsk& a : asks_) before.insert(a.id);
  for (const AgentAsk& a : pending) now.insert(a.id);
  QList<AgentAsk> fresh;
  for (const AgentAsk& a : pending)
    if (!before.contains(a.id)) fresh << a;
  QSet<QString> gone = before - now;

  // The new list is in place before any toast is dropped or announced, and an unchanged poll emits
  // nothing.
  if (asks_ != pending) {
    asks_ = pending;
    Q_EMIT asksChanged();
  }
  // Toasts of vanished asks leave first, so the new ones don't queue behind a sticky toast nobody
  // can answer.
  if (!gone.isEmpty()) dropAskToasts(gone);

  for (const AgentAsk& ask : fresh) {
    Toast t;
    // holdToast() compares this id to tell whether its toast is still the one showing, so two
    // toasts must not share it.
    t.id = QUuid::createUuid();
    t.symbol =
        ask.isQuestion() ? QStringLiteral("questionmark.bubble.fill") : QStringLiteral("hand.raised.fill");
    t.tint = kOrange;
    t.title = askTitle(ask);
    t.subtitle = ask.session + QStringLiteral(" · ") +
                 (ask.isQuestion() ? ask.summary : ask.action() + QStringLiteral(": ") + ask.summary);
    t.icon = agentItem(ask.agent.value_or(AgentKind::claude), items_);
    t.event = SoundEvent::agentAsk;
    t.sticky = true;
    t.ask = ask;
    announce(t, true);
  }
}

void Model::reply(const AgentAsk& ask, const AskReply& answer) {
  track(QStringLiteral("ask_reply"));
  // Takes the ask off the list and out of the toasts at once instead of at the next refresh;
  // asksChanged fires only if something was removed.
  auto forget = [this](const QString& id) {
    const qsizetype n = asks_.size();
    asks_.removeIf([&](const AgentAsk& a) { return a.id == id; });
    if (asks_.size() != n) Q_EMIT asksChanged();
    dropAskToasts({id});
  };

  if (ask.id.startsWith(kCodexPrefix)) {
    // Remembered whichever way the reply goes, so codexQuestions() stops listing it even when
    // Codex is only brought forward.
    answeredCodex_.insert(ask.id);
    // Empty parts are dropped, so an id lacking its thread or call yields fewer than three pieces
    // and falls back to focusing Codex.
    const QStringList pieces = ask.id.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (answer.kind != AskReply::Kind::answers || pieces.size() != 3) {
      if (services_.focusCodex) services_.focusCodex();
    } else {
      QString text;
      if (ask.questions.size() == 1) {
        text = answer.answers.isEmpty() ? QString() : answer.answers.first();
      } else if (ask.questions.size() > 1) {
        // Several questions become one line each, "question: answer", in the order asked; a
        // question without an answer keeps its line with nothing after the colon.
        QStringList lines;
        for (const AgentAsk::Question& q : ask.questions)
          lines << q.question + QStringLiteral(": ") + answer.answers.value(q.question);
        text = lines.join(QLatin1Char('\n'));
      }
      if (services_.codexReply) services_.codexReply(pieces.at(1), text);
    }
    forget(ask.id);
    return;
  }

  if (answer.kind == AskReply::Kind::pass) AgentAsks::focusHost(ask.pid);
  AgentAsks::send(answer, ask);
  forget(ask.id);
  // The panel closes once the last ask has a real answer; after a pass it is left as it was.
  if (answer.kind != AskReply::Kind::pass && asks_.isEmpty()) setExpanded(false);
}
