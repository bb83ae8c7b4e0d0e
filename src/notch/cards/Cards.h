#pragma once
#include "agents/Limits.h"
#include "model/AgentAsk.h"
#include "model/CalEvent.h"
#include "model/ItemState.h"
#include "notch/NotchInputs.h"
#include "watchers/GitLabRunner.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What each card of the expanded island shows, worked out from plain records. Views draw these.
namespace Cards {

struct JobRow {
  QString id;
  QString title;
  QString detail;
  bool working = false;
  QString symbol;  // the job's own symbol; empty draws the status dot
  std::optional<QUrl> url;
  std::optional<double> progress;
  bool estimated = false;
  QString tooltip;  // title, " — ", detail
  bool operator==(const JobRow&) const = default;
};

struct ItemCard {
  QString id;  // the watch item's id
  QString name;
  QString symbol;
  QColor tint;
  int count = 0;
  QString countTooltip;
  QList<JobRow> rows;  // the first four jobs
  QString overflow;    // "+{0} tác vụ khác", empty with four jobs or fewer
  QList<LimitWindow> limits;
  bool build = false;  // a build item: no open action
  bool operator==(const ItemCard&) const = default;
};
ItemCard itemCard(const ItemState& state, const QList<LimitWindow>& limits, const QColor& tint);

struct AlertCard {
  QString id;
  QString title;  // "CI lỗi: {0}"
  QString line;   // project · reason
  bool hasLog = false;
  QString tooltip;  // the url, or empty
  std::optional<QUrl> url;
  bool operator==(const AlertCard&) const = default;
};
AlertCard alertCard(const JobAlert& alert);

// The ask card: texts, and the picks the user made so far.
struct AskCard {
  QString id;
  QString displayName;
  QString title;  // "Claude cần bạn duyệt" / "Claude đang hỏi"
  QString session;
  QString action;  // the kind of tool, for a permission request
  QString summary;
  QString passText;
  QString passTooltip;
  bool question = false;
  bool sendButton = false;  // questions, unless one single-choice question
  bool operator==(const AskCard&) const = default;
};
AskCard askCard(const AgentAsk& ask);
QString askDisplayName(const AgentAsk& ask);
// "Chờ " and the waiting time.
QString waitText(const AgentAsk& ask, const QDateTime& now);

// Picks of one ask card: question index → picked labels.
using Picks = QMap<int, QSet<QString>>;
bool ready(const AgentAsk& ask, const Picks& picks);
// Question text → picked labels in option order, joined by ", ".
QMap<QString, QString> answers(const AgentAsk& ask, const Picks& picks);
// Taps one option; the reply to send at once (one single-choice question), or nothing.
std::optional<AskReply> tapOption(const AgentAsk& ask, Picks& picks, int question, const QString& label);

struct TimerCard {
  bool shown = false;
  QString remaining;  // mmss
  double fraction = 0;
  int totalMinutes = 0;
  bool operator==(const TimerCard&) const = default;
};
TimerCard timerCard(const std::optional<QDateTime>& end, double total, const QDateTime& now);

struct NowPlayingCard {
  QString title;     // the title, or "Đang phát âm thanh"
  QString subtitle;  // artist · app name
  QString app;
  QString artTip;  // "Mở {0}"
  bool playing = false;
  QString playSymbol;  // "pause.fill" / "play.fill"
  QString position;    // mmss
  QString duration;    // mmss, empty when unknown
  double fraction = 0;
  bool seekBar = false;  // a length and a position are known
  bool seek = false;     // the bar may move the player
  bool browserSeek = false;
  bool enableControl = false;
  QString enableText;  // "Bật điều khiển trong {0}"
  QString enableTip;
  std::optional<QUrl> artwork;
  bool operator==(const NowPlayingCard&) const = default;
};
NowPlayingCard nowPlayingCard(const PlayingNow& np, const QStringList& browsers, const QStringList& blocked);

struct CallCard {
  QString title;     // "Gọi video · {0}" / "Đang gọi · {0}"
  QString duration;  // mmss, with " · Mic đang tắt" when muted
  bool muted = false;
  QString micSymbol;
  QString micCaption;
  QString badge;  // "video.fill" / "phone.fill"
  bool operator==(const CallCard&) const = default;
};
CallCard callCard(const CallInput& call, const QDateTime& now);

// The calendar card: all-day rows, the next timed event featured, three more rows, the rest counted.
struct EventRow {
  QString id;
  QString title;
  QString detail;  // all-day: calendar · until; timed: the start time
  QString span;    // start–end
  QString status;  // featured: "Đang diễn ra · còn {0}" / "Sắp tới · còn {0}"; rows: short form
  bool running = false;
  bool soon = false;  // starts within 10 minutes: the status takes the event colour
  double elapsed = 0;
  QColor color;
  QString tooltip;
  std::optional<QUrl> link;  // a meeting link that may be opened (https or http only)
  bool operator==(const EventRow&) const = default;
};
struct EventList {
  QList<EventRow> allDay;
  std::optional<EventRow> featured;
  QList<EventRow> rows;
  QString overflow;
  bool operator==(const EventList&) const = default;
};
// Times are shown in `zone` (the user's, in the application).
EventList eventList(const QList<CalEvent>& events, const QDateTime& now);

// The file shelf: title, tiles, hint, and what the header's buttons act on.
struct ShelfTile {
  QUrl url;
  QString name;
  bool picked = false;
  bool missing = false;
  QString tooltip;  // the full path, or "Không còn tìm thấy file: {0}"
  bool operator==(const ShelfTile&) const = default;
};
struct ShelfCard {
  QString title;  // "Đã chọn {0}/{1}" with a selection, else "Khay file"
  int count = 0;
  bool selection = false;
  QList<ShelfTile> tiles;
  QString selectToggle;  // "Bỏ chọn" / "Chọn tất cả"
  QString removeSymbol;  // "minus.circle" / "trash"
  QString removeTip;
  QString shareTip;  // "Gửi tới điện thoại" / "Gửi tất cả tới điện thoại"
  QString hint;
  QString emptyText;  // "Thả vào đây" / "Kéo file vào notch, hoặc bấm + để chọn"
  bool operator==(const ShelfCard&) const = default;
};
// `exists` tells whether a file or folder is at a path.
ShelfCard shelfCard(const QList<QUrl>& shelf, const QSet<QUrl>& selected, bool targeted,
                    const std::function<bool(const QString&)>& exists);
// The files a header action acts on: the picked ones, else the whole shelf, in shelf order.
QList<QUrl> shelfTargets(const QList<QUrl>& shelf, const QSet<QUrl>& selected);
// The files a drag from a tile carries: every picked file when the tile is picked, else the tile's.
QList<QUrl> dragFiles(const QList<QUrl>& shelf, const QSet<QUrl>& selected, const QUrl& tile);
// URLs as a text/uri-list: one encoded address a line, each ended by CR LF.
QString uriList(const QList<QUrl>& urls);
// Only files of this machine reach the shelf.
QList<QUrl> acceptedDrops(const QList<QUrl>& urls);

struct SensorRow {
  QString micText;     // "Micro: a, b", empty without microphone use
  QString cameraText;  // "Camera đang bật", empty without camera use
  bool operator==(const SensorRow&) const = default;
};
SensorRow sensorRow(const SensorInput& s);

}  // namespace Cards
