/*
 * Turns plain records (jobs, asks, timers, media, calls, calendar events, shelved files, sensors)
 * into card values whose texts, symbols, fractions and flags are ready to draw. The current time
 * comes in as `now` instead of being read from the clock. The ask functions work on one Picks map
 * held by the caller: tapOption changes it, ready checks that no question is unanswered, and
 * answers turns it into text. eventList builds on eventRow and then replaces some of its fields,
 * so a change to eventRow reaches all-day and timed rows alike.
 */
#include "notch/cards/Cards.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/Json.h"

#include <QLocale>
#include <QRegularExpression>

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
  // A dev item counts as a build whatever its flag says; for other kinds an unset flag means no.
  c.build = state.item.kind == WatchItem::Kind::dev || state.item.build.value_or(false);
  for (qsizetype i = 0; i < state.jobs.size() && i < 4; ++i) {
    const Job& j = state.jobs[i];
    c.rows.append({j.id, j.title, j.detail, j.working, j.symbol.value_or(QString()), j.url, j.progress,
                   j.estimated, j.title + QStringLiteral(" — ") + j.detail});
  }
  // The count covers all jobs while the loop stops at four, so six jobs give four rows and "+2".
  // The 4 here must stay equal to the loop's limit.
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
  // An ask that names no agent is shown under Claude's name.
  return AgentKinds::displayName(ask.agent.value_or(AgentKind::claude));
}

AskCard askCard(const AgentAsk& ask) {
  AskCard c;
  c.id = ask.id;
  c.displayName = askDisplayName(ask);
  c.question = ask.isQuestion();
  // The suffixes carry their own leading space, so a translation has to keep it or the name and
  // the verb run together.
  c.title = c.displayName + L(c.question ? QStringLiteral(" đang hỏi") : QStringLiteral(" cần bạn duyệt"));
  c.session = ask.session;
  c.action = ask.action();
  c.summary = ask.summary;
  c.passText = L(QStringLiteral("Trả lời trong {0}"), c.displayName);
  c.passTooltip = L(QStringLiteral("Bỏ qua ở đây, {0} sẽ tự hỏi như bình thường"), c.displayName);
  // One single-choice question needs no button because tapOption returns its reply on the tap. The
  // size test comes first, as first() must not be called on an empty list.
  c.sendButton = c.question && !(ask.questions.size() == 1 && !ask.questions.first().multiSelect);
  return c;
}

QString waitText(const AgentAsk& ask, const QDateTime& now) {
  return L(QStringLiteral("Chờ ")) + mmss(double(ask.at.msecsTo(now)) / 1000.0);
}

// A question never tapped has no entry, and value() then yields an empty set, so it counts as
// unanswered. An ask without questions is ready at once.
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
    // Walks the options rather than the set, because a QSet has no dependable order. A picked
    // label that is not among the options is left out.
    for (const QString& o : q.options)
      if (picks.value(i).contains(o)) picked.append(o);
    // The question's text is the key, so of two questions with the same text the later one's picks
    // remain.
    out.insert(q.question, picked.join(QStringLiteral(", ")));
  }
  return out;
}

std::optional<AskReply> tapOption(const AgentAsk& ask, Picks& picks, int question, const QString& label) {
  if (question < 0 || question >= ask.questions.size()) return std::nullopt;
  const AgentAsk::Question& q = ask.questions[question];
  if (q.multiSelect) {
    // operator[] creates the entry on the first tap. Untapping the last label leaves an empty set
    // behind, which ready() still treats as unanswered.
    QSet<QString>& set = picks[question];
    if (set.contains(label))
      set.remove(label);
    else
      set.insert(label);
    return std::nullopt;
  }
  // Replaces the whole set, so a single-choice question holds one label at most.
  picks[question] = {label};
  // With two or more questions the tap is only stored, and the reply is put together later from
  // answers().
  if (ask.questions.size() == 1) return AskReply::withAnswers({{q.question, label}});
  return std::nullopt;
}

TimerCard timerCard(const std::optional<QDateTime>& end, double total, const QDateTime& now) {
  TimerCard c;
  // Without an end time the default card goes back, with `shown` false.
  if (!end) return c;
  c.shown = true;
  const double remaining = double(now.msecsTo(*end)) / 1000.0;
  c.remaining = mmss(remaining);
  // The divisor is at least 1, so a zero total cannot divide by zero. With 90 seconds left of 300
  // the fraction is 0.3; past the end it would be negative and becomes 0.
  const double f = remaining / std::max(total, 1.0);
  c.fraction = std::isnan(f) || f < 0 ? 0 : f;
  c.totalMinutes = int(std::trunc(total / 60));
  return c;
}

NowPlayingCard nowPlayingCard(const PlayingNow& np, const QStringList& browsers, const QStringList& blocked) {
  NowPlayingCard c;
  c.app = np.appName.isEmpty() ? np.source : np.appName;
  c.title = np.title.isEmpty() ? L(QStringLiteral("Đang phát âm thanh")) : np.title;
  QStringList sub;
  if (!np.artist.isEmpty()) sub << np.artist;
  sub << c.app;
  c.subtitle = sub.join(QStringLiteral(" · "));
  c.artTip = L(QStringLiteral("Mở {0}"), c.app);
  c.playing = np.playing;
  c.playSymbol = np.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
  c.position = mmss(np.position);
  c.duration = np.duration > 0 ? mmss(np.duration) : QString();
  // A duration of zero or less means the length is unknown, which also keeps the division valid.
  // Position 30 of 120 gives 0.25, and a position past the end stays at 1.
  c.fraction = np.duration > 0 ? std::clamp(np.position / np.duration, 0.0, 1.0) : 0;
  // A negative position hides the bar even when the length is known.
  c.seekBar = np.duration > 0 && np.position >= 0;
  const bool browser = browsers.contains(np.source);
  // Both lists are matched against the source, not the app name shown to the user.
  c.browserSeek = browser && !blocked.contains(np.source);
  c.enableControl = blocked.contains(np.source);
  // Every followed player takes a position; a browser only while it is not blocked.
  c.seek = c.seekBar && np.canSeek && (!browser || c.browserSeek);
  c.enableText = L(QStringLiteral("Bật điều khiển trong {0}"), c.app);
  c.enableTip =
      L(QStringLiteral("Để dừng, phát và chuyển bài ngay trong tab, không làm ứng dụng nhạc khác tự phát"));
  c.artwork = np.artwork;
  return c;
}

CallCard callCard(const CallInput& call, const QDateTime& now) {
  CallCard c;
  const QString name = call.name.isEmpty() ? call.app : call.name;
  c.title =
      call.video ? L(QStringLiteral("Gọi video · {0}"), name) : L(QStringLiteral("Đang gọi · {0}"), name);
  // The time since the call began, from milliseconds to seconds; the muted note is appended to
  // this same text.
  c.duration = mmss(double(call.since.msecsTo(now)) / 1000.0);
  if (call.muted) c.duration += L(QStringLiteral(" · Mic đang tắt"));
  c.muted = call.muted;
  c.micSymbol = call.muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
  c.micCaption = call.muted ? L(QStringLiteral("Bật mic")) : L(QStringLiteral("Tắt mic"));
  c.badge = call.video ? QStringLiteral("video.fill") : QStringLiteral("phone.fill");
  return c;
}

namespace {
// Seconds to an instant, never below zero: an event that ended before the next calendar reload
// reads "0 giây", not a negative time.
double secondsUntil(const QDateTime& now, const QDateTime& at) {
  return std::max(0.0, double(now.msecsTo(at)) / 1000.0);
}

// Hours and minutes as the user's locale writes them, never seconds.
QString shortTime(const QDateTime& t) {
  // Takes the separator away with the seconds, so "HH:mm:ss" becomes "HH:mm" with no colon left
  // hanging.
  static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
  QString format = QLocale().timeFormat(QLocale::ShortFormat);
  format.remove(seconds);
  return QLocale().toString(t.toLocalTime().time(), format);
}

// Fills the fields common to all rows. The status made here is the long form for the featured
// event; eventList overwrites it on the smaller rows.
EventRow eventRow(const CalEvent& e, const QDateTime& now) {
  EventRow r;
  r.id = e.id;
  r.title = e.title;
  r.color = e.color.isValid() ? e.color : QColor(Qt::gray);
  // The start is included and the end is not, so an event stops running at its exact end time and
  // back-to-back events never both run.
  r.running = !e.allDay && e.start <= now && now < e.end;
  // The limit is exclusive: 599 seconds ahead is soon, 600 is not.
  r.soon = !r.running && double(now.msecsTo(e.start)) / 1000.0 < 600;
  r.span = shortTime(e.start) + QStringLiteral("–") + shortTime(e.end);
  // Minutes counted as the event chip counts them.
  r.status = r.running ? L(QStringLiteral("Đang diễn ra · còn {0}"), timeLeft(secondsUntil(now, e.end)))
                       : L(QStringLiteral("Sắp tới · còn {0}"), timeLeft(secondsUntil(now, e.start)));
  // At least one second, so an event whose start equals its end does not divide by zero. Fifteen
  // minutes into an hour gives 900 / 3600 = 0.25.
  const double length = std::max(double(e.start.msecsTo(e.end)) / 1000.0, 1.0);
  r.elapsed = std::clamp(double(e.start.msecsTo(now)) / 1000.0 / length, 0.0, 1.0);
  r.tooltip = e.calendar.isEmpty() ? L(QStringLiteral("Mở trong Lịch"))
                                   : L(QStringLiteral("{0} · mở trong Lịch"), e.calendar);
  // Meeting links open only over the web.
  if (e.link) {
    const QString scheme = e.link->scheme().toLower();
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !e.link->host().isEmpty())
      r.link = e.link;
  }
  return r;
}
}  // namespace

// Nothing is sorted here: the first timed event in the given order becomes the featured one, so
// the caller's order matters.
EventList eventList(const QList<CalEvent>& events, const QDateTime& now) {
  EventList l;
  QList<CalEvent> timed;
  for (const CalEvent& e : events) {
    if (!e.allDay) {
      timed << e;
      continue;
    }
    EventRow r = eventRow(e, now);
    QStringList detail;
    if (!e.calendar.isEmpty()) detail << e.calendar;
    if (const auto until = e.untilText(); until && !until->isEmpty()) detail << *until;
    r.detail = detail.join(QStringLiteral(" · "));
    // The calendar's name is already in the detail line, so the tooltip drops it.
    r.tooltip = L(QStringLiteral("Mở trong Lịch"));
    l.allDay << r;
  }
  // Index 0 is featured and indexes 1 to 3 become rows.
  for (qsizetype i = 0; i < timed.size() && i < 4; ++i) {
    EventRow r = eventRow(timed[i], now);
    if (i == 0) {
      l.featured = r;
      continue;
    }
    r.detail = shortTime(timed[i].start);
    r.status = r.running ? L(QStringLiteral("đang diễn ra"))
                         : L(QStringLiteral("còn ")) + timeLeft(secondsUntil(now, timed[i].start));
    l.rows << r;
  }
  // Seven timed events give one featured, three rows and "+3". All-day events are not counted, as
  // they are all listed.
  if (timed.size() >= 5) l.overflow = L(QStringLiteral("+{0} sự kiện nữa"), timed.size() - 4);
  return l;
}

QList<QUrl> shelfTargets(const QList<QUrl>& shelf, const QSet<QUrl>& selected) {
  QList<QUrl> picked;
  for (const QUrl& u : shelf)
    if (selected.contains(u)) picked << u;
  // A selection holding only files no longer on the shelf picks nothing, and so also means the
  // whole shelf.
  return picked.isEmpty() ? shelf : picked;
}

QList<QUrl> dragFiles(const QList<QUrl>& shelf, const QSet<QUrl>& selected, const QUrl& tile) {
  // Dragging an unpicked tile ignores the selection and carries that one file.
  if (!selected.contains(tile)) return {tile};
  QList<QUrl> picked;
  for (const QUrl& u : shelf)
    if (selected.contains(u)) picked << u;
  return picked;
}

QString uriList(const QList<QUrl>& urls) {
  QString out;
  // toEncoded() yields percent-encoded ASCII, so reading it as Latin-1 loses nothing.
  for (const QUrl& u : urls) out += QString::fromLatin1(u.toEncoded()) + QStringLiteral("\r\n");
  return out;
}

QList<QUrl> acceptedDrops(const QList<QUrl>& urls) {
  QList<QUrl> files;
  for (const QUrl& u : urls)
    if (u.isLocalFile() && (u.host().isEmpty() || u.host() == QLatin1String("localhost")) &&
        !u.toLocalFile().isEmpty())
      files << u;
  return files;
}

ShelfCard shelfCard(const QList<QUrl>& shelf, const QSet<QUrl>& selected, bool targeted,
                    const std::function<bool(const QString&)>& exists) {
  ShelfCard c;
  int picked = 0;
  for (const QUrl& u : shelf) {
    ShelfTile t;
    t.url = u;
    t.name = u.fileName();
    t.picked = selected.contains(u);
    t.missing = !exists(u.toLocalFile());
    t.tooltip =
        t.missing ? L(QStringLiteral("Không còn tìm thấy file: {0}"), u.toLocalFile()) : u.toLocalFile();
    // The bool adds 0 or 1, counting only picked files that are still on the shelf.
    picked += t.picked;
    c.tiles << t;
  }
  c.count = int(shelf.size());
  c.selection = picked > 0;
  c.title =
      c.selection ? L(QStringLiteral("Đã chọn {0}/{1}"), picked, c.count) : L(QStringLiteral("Khay file"));
  // On an empty shelf both counts are 0 and equal; the second test keeps the toggle from offering
  // to clear a selection there.
  c.selectToggle =
      picked == c.count && c.count > 0 ? L(QStringLiteral("Bỏ chọn")) : L(QStringLiteral("Chọn tất cả"));
  c.removeSymbol = c.selection ? QStringLiteral("minus.circle") : QStringLiteral("trash");
  c.removeTip = c.selection ? L(QStringLiteral("Bỏ khỏi khay (file gốc giữ nguyên)"))
                            : L(QStringLiteral("Bỏ hết khỏi khay (file gốc giữ nguyên)"));
  c.shareTip =
      c.selection ? L(QStringLiteral("Gửi tới điện thoại")) : L(QStringLiteral("Gửi tất cả tới điện thoại"));
  c.hint = c.selection ? L(QStringLiteral("Kéo một file đã chọn để mang theo cả {0} file"), picked)
                       : L(QStringLiteral("Bấm để chọn · bấm đúp để mở · kéo ra để thả vào ứng dụng khác"));
  c.emptyText = targeted ? L(QStringLiteral("Thả vào đây"))
                         : L(QStringLiteral("Kéo file vào notch, hoặc bấm + để chọn"));
  return c;
}

// Unused sensors leave their text empty.
SensorRow sensorRow(const SensorInput& s) {
  SensorRow r;
  if (!s.micApps.isEmpty()) r.micText = L(QStringLiteral("Micro: {0}"), s.micApps.join(QStringLiteral(", ")));
  if (s.camera) r.cameraText = L(QStringLiteral("Camera đang bật"));
  return r;
}

}  // namespace Cards
