// Agent asks: the pending list, one sticky toast per new ask, and carrying the answer back.
#include "store/AskStore.h"

#include "analytics/Track.h"
#include "store/NotchState.h"
#include "store/Sources.h"
#include "store/ToastStore.h"

#include "agents/AgentAsks.h"
#include "agents/AgentTools.h"
#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/DesktopWindows.h"
#include "platform/Json.h"
#include "settings/AppSettings.h"

#include <QThreadPool>
#include <algorithm>

namespace {
const QString kCodexPrefix = QStringLiteral("codex|");
const QColor kOrange(QStringLiteral("#FF9500"));

QString agentName(const std::optional<AgentKind>& agent) {
  return AgentKinds::displayName(agent.value_or(AgentKind::claude));
}
}  // namespace

AskStore::AskStore(const QList<WatchItem>& items, AppSettings& settings, ToastStore& toasts,
                   NotchState& notch, std::shared_ptr<AgentSessionSource> agents, QObject* parent)
    : QObject(parent),
      items_(items),
      settings_(settings),
      toasts_(toasts),
      notch_(notch),
      agents_(std::move(agents)),
      list_({{"id", [](const AgentAsk& a) { return QVariant(a.id); }},
             {"agent", [](const AgentAsk& a) { return QVariant(agentName(a.agent)); }},
             {"session", [](const AgentAsk& a) { return QVariant(a.session); }},
             {"tool", [](const AgentAsk& a) { return QVariant(a.tool); }},
             {"summary", [](const AgentAsk& a) { return QVariant(a.summary); }},
             {"title", [](const AgentAsk& a) { return QVariant(AskStore::title(a)); }},
             {"question", [](const AgentAsk& a) { return QVariant(a.isQuestion()); }}},
            this) {}

void AskStore::setAsks(const QList<AgentAsk>& asks) {
  if (asks == list_.rows()) return;
  list_.setRows(asks);
  errors_.removeIf([&](const auto& e) {
    return std::none_of(asks.begin(), asks.end(), [&](const AgentAsk& a) { return a.id == e.key(); });
  });
  Q_EMIT asksChanged();
}

QString AskStore::title(const AgentAsk& ask) {
  return agentName(ask.agent) +
         (ask.isQuestion() ? L(QStringLiteral(" đang hỏi")) : L(QStringLiteral(" cần bạn duyệt")));
}

QList<AgentAsk> AskStore::codexQuestions(const QDateTime& now) {
  const bool watched = std::any_of(items_.begin(), items_.end(), [](const WatchItem& item) {
    return item.enabled && item.kind == WatchItem::Kind::codex;
  });
  if (!watched) return {};
  QList<AgentAsk> out = agents_->codexQuestions(now);
  out.removeIf([this](const AgentAsk& ask) { return answeredCodex_.contains(ask.id); });
  return out;
}

void AskStore::refresh() {
  const QList<AgentAsk> hookAsks = hookAsks_.read();
  QList<AgentAsk> pending = hookAsks;
  pending += codexQuestions(Clock::instance().now());

  if (!settings_.on(ModuleID::agents)) {
    // The hook processes step aside and the agents ask in their own windows. Only asks of the ask
    // store are answered, and only under ids of the form the ask store makes, so text read from
    // another program's logs never names a file here.
    for (const AgentAsk& ask : hookAsks)
      if (isUpperUuidText(ask.id)) AgentAsks::send(AskReply::pass(), ask);
    setAsks({});
    return;
  }

  QSet<QString> before, now;
  for (const AgentAsk& a : asks()) before.insert(a.id);
  for (const AgentAsk& a : pending) now.insert(a.id);
  QList<AgentAsk> fresh;
  for (const AgentAsk& a : pending)
    if (!before.contains(a.id)) fresh << a;
  QSet<QString> gone = before - now;

  setAsks(pending);
  if (!gone.isEmpty()) toasts_.dropAskToasts(gone);

  for (const AgentAsk& ask : fresh) {
    Toast t;
    t.id = QUuid::createUuid();
    t.symbol =
        ask.isQuestion() ? QStringLiteral("questionmark.bubble.fill") : QStringLiteral("hand.raised.fill");
    t.tint = kOrange;
    t.title = title(ask);
    t.subtitle = ask.session + QStringLiteral(" · ") +
                 (ask.isQuestion() ? ask.summary : ask.action() + QStringLiteral(": ") + ask.summary);
    t.icon = AgentAsks::agentItem(ask.agent.value_or(AgentKind::claude), items_);
    t.event = SoundEvent::agentAsk;
    t.sticky = true;
    t.ask = ask;
    toasts_.announce(t, true);
  }
}

// The ask is copied first: callers hand in an element of the list this very reply changes.
void AskStore::reply(const AgentAsk& shown, const AskReply& answer) {
  const AgentAsk ask = shown;
  Track::event(QStringLiteral("ask_reply"));
  auto forget = [this](const QString& id) {
    QList<AgentAsk> left = asks();
    left.removeIf([&](const AgentAsk& a) { return a.id == id; });
    setAsks(left);
    toasts_.dropAskToasts({id});
  };

  if (ask.id.startsWith(kCodexPrefix)) {
    answeredCodex_.insert(ask.id);
    const QStringList pieces = ask.id.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (answer.kind != AskReply::Kind::answers || pieces.size() != 3) {
      agents_->focusCodex(pieces.value(1));
    } else {
      QString text;
      if (ask.questions.size() == 1) {
        text = answer.answers.isEmpty() ? QString() : answer.answers.first();
      } else if (ask.questions.size() > 1) {
        QStringList lines;
        for (const AgentAsk::Question& q : ask.questions)
          lines << q.question + QStringLiteral(": ") + answer.answers.value(q.question);
        text = lines.join(QLatin1Char('\n'));
      }
      agents_->codexReply(pieces.at(1), text);
    }
    forget(ask.id);
    return;
  }

  if (answer.kind == AskReply::Kind::pass) {
    // The window of the terminal hosting the agent, found from the hook up its parents; the X
    // server is asked off the main thread.
    const qint32 pid = ask.pid;
    QThreadPool::globalInstance()->start(
        [pid] { AgentAsks::focusHost(pid, [](qint32 p) { return activateWindowOf(p); }); });
  }
  QString error;
  if (!AgentAsks::send(answer, ask, &error)) {
    // The hook still waits: the ask stays, to be answered again once there is room.
    appLog(QStringLiteral("asks.log"),
           QStringLiteral("could not write the answer to ask %1: %2").arg(ask.id, error));
    const QString title = L(QStringLiteral("Không ghi được câu trả lời"));
    // On its card in the open panel as well as on its toast, both at once.
    errors_.insert(ask.id, error.isEmpty() ? title : title + QStringLiteral(": ") + error);
    Q_EMIT asksChanged();
    toasts_.showAskError(ask, title, error);
    return;
  }
  forget(ask.id);
  if (answer.kind != AskReply::Kind::pass && asks().isEmpty()) notch_.setExpanded(false);
}
