#include "notch/cards/Cards.h"

#include "l10n/L10n.h"
#include "platform/Json.h"
#include "store/Duration.h"

#include <algorithm>
#include <cmath>

namespace Cards {

ItemCard itemCard(const ItemState& state, const QList<LimitWindow>& limits, const QColor& tint) {
  ItemCard c;
  c.id = uuidText(state.item.id);
  c.name = state.item.name;
  c.symbol = state.item.symbolName.value_or(QStringLiteral("sparkles"));
  c.tint = tint;
  c.count = int(state.jobs.size());
  c.countTooltip = L(QStringLiteral("{0} tác vụ đang chạy"), c.count);
  c.limits = limits;
  c.build = state.item.kind == WatchItem::Kind::dev || state.item.build.value_or(false);
  for (qsizetype i = 0; i < state.jobs.size() && i < 4; ++i) {
    const Job& j = state.jobs[i];
    c.rows.append({j.id, j.title, j.detail, j.working, j.symbol.value_or(QString()), j.url, j.progress, j.estimated,
                   j.title + QStringLiteral(" — ") + j.detail});
  }
  if (c.count > 4) c.overflow = L(QStringLiteral("+{0} tác vụ khác"), c.count - 4);
  return c;
}

AlertCard alertCard(const JobAlert& a) {
  AlertCard c;
  c.id = a.id;
  c.title = L(QStringLiteral("CI lỗi: {0}"), a.name);
  c.line = a.project + QStringLiteral(" · ") + a.reason;
  c.url = a.url;
  c.hasLog = a.url.has_value();
  c.tooltip = a.url ? a.url->toString() : QString();
  return c;
}

QString askDisplayName(const AgentAsk& ask) {
  return AgentKinds::displayName(ask.agent.value_or(AgentKind::claude));
}

AskCard askCard(const AgentAsk& ask) {
  AskCard c;
  c.id = ask.id;
  c.displayName = askDisplayName(ask);
  c.question = ask.isQuestion();
  c.title = c.displayName + L(c.question ? QStringLiteral(" đang hỏi") : QStringLiteral(" cần bạn duyệt"));
  c.session = ask.session;
  c.action = ask.action();
  c.summary = ask.summary;
  c.passText = L(QStringLiteral("Trả lời trong {0}"), c.displayName);
  c.passTooltip = L(QStringLiteral("Bỏ qua ở đây, {0} sẽ tự hỏi như bình thường"), c.displayName);
  c.sendButton = c.question && !(ask.questions.size() == 1 && !ask.questions.first().multiSelect);
  return c;
}

QString waitText(const AgentAsk& ask, const QDateTime& now) {
  return L(QStringLiteral("Chờ ")) + mmss(double(ask.at.msecsTo(now)) / 1000.0);
}

bool ready(const AgentAsk& ask, const Picks& picks) {
  for (int i = 0; i < ask.questions.size(); ++i)
    if (picks.value(i).isEmpty()) return false;
  return true;
}

QMap<QString, QString> answers(const AgentAsk& ask, const Picks& picks) {
  QMap<QString, QString> out;
  for (int i = 0; i < ask.questions.size(); ++i) {
    const AgentAsk::Question& q = ask.questions[i];
    QStringList picked;
    for (const QString& o : q.options)
      if (picks.value(i).contains(o)) picked.append(o);
    out.insert(q.question, picked.join(QStringLiteral(", ")));
  }
  return out;
}

std::optional<AskReply> tapOption(const AgentAsk& ask, Picks& picks, int question, const QString& label) {
  if (question < 0 || question >= ask.questions.size()) return std::nullopt;
  const AgentAsk::Question& q = ask.questions[question];
  if (q.multiSelect) {
    QSet<QString>& set = picks[question];
    if (set.contains(label))
      set.remove(label);
    else
      set.insert(label);
    return std::nullopt;
  }
  picks[question] = {label};
  if (ask.questions.size() == 1) return AskReply::withAnswers({{q.question, label}});
  return std::nullopt;
}

TimerCard timerCard(const std::optional<QDateTime>& end, double total, const QDateTime& now) {
  TimerCard c;
  if (!end) return c;
  c.shown = true;
  const double remaining = double(now.msecsTo(*end)) / 1000.0;
  c.remaining = mmss(remaining);
  const double f = remaining / std::max(total, 1.0);
  c.fraction = std::isnan(f) || f < 0 ? 0 : f;
  c.totalMinutes = int(std::trunc(total / 60));
  return c;
}

NowPlayingCard nowPlayingCard(const NowPlaying& np, const QStringList& browsers, const QStringList& blocked) {
  NowPlayingCard c;
  c.title = np.title;
  QStringList sub;
  if (!np.artist.isEmpty()) sub << np.artist;
  if (!np.album.isEmpty()) sub << np.album;
  c.subtitle = sub.join(QStringLiteral(" · "));
  c.app = np.appName;
  c.playing = np.playing;
  c.position = mmss(np.position);
  c.duration = np.duration > 0 ? mmss(np.duration) : QString();
  c.fraction = np.duration > 0 ? std::clamp(np.position / np.duration, 0.0, 1.0) : 0;
  const bool browser = browsers.contains(np.source);
  c.browserSeek = browser && !blocked.contains(np.source);
  c.enableControl = blocked.contains(np.source);
  return c;
}

CallCard callCard(const CallInfo& call, const QDateTime& now) {
  CallCard c;
  c.title = call.video ? L(QStringLiteral("Gọi video · {0}"), call.app) : L(QStringLiteral("Đang gọi · {0}"), call.app);
  c.duration = mmss(double(call.since.msecsTo(now)) / 1000.0);
  if (call.muted) c.duration += L(QStringLiteral(" · Mic đang tắt"));
  c.muted = call.muted;
  c.micSymbol = call.muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
  c.micCaption = call.muted ? L(QStringLiteral("Bật mic")) : L(QStringLiteral("Tắt mic"));
  return c;
}

SensorRow sensorRow(const SensorState& s) {
  SensorRow r;
  if (!s.micApps.isEmpty()) r.micText = QStringLiteral("Micro: ") + s.micApps.join(QStringLiteral(", "));
  if (s.camera) r.cameraText = L(QStringLiteral("Camera đang bật"));
  return r;
}

}  // namespace Cards
