#pragma once
#include "agents/Limits.h"
#include "model/AgentAsk.h"
#include "model/CalEvent.h"
#include "model/Choices.h"
#include "model/ItemState.h"
#include "notch/NotchInputs.h"
#include "notch/cards/ItemIcons.h"
#include "settings/ModuleID.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QUrl>
#include <functional>
#include <optional>

// One indicator of the collapsed island. Only the payload of its kind is set.
struct Chip {
  enum class Kind { alerts, media, timer, event, agent, call, sensor, ask, limit };
  Kind kind = Kind::alerts;
  int count = 0;  // alerts
  std::optional<PlayingNow> media;
  QDateTime timerEnd;
  std::optional<CalEvent> event;
  std::optional<ItemState> state;
  std::optional<CallInput> call;
  SensorInput sensors;
  QList<AgentAsk> asks;
  QString provider;  // limit
  LimitWindow window;

  QString id() const;
  ModuleID module() const;
  bool operator==(const Chip&) const = default;
};

// Everything the chip list is made from.
struct ChipInputs {
  QList<ItemState> states;
  std::optional<PlayingNow> nowPlaying;
  QList<CalEvent> visibleEvents;
  int alerts = 0;
  std::optional<QDateTime> timerEnd;
  QList<ProviderLimits> limits;
  std::optional<CallInput> call;
  SensorInput sensors;
  QList<AgentAsk> asks;
  QList<ModuleID> activeModules;
  QSet<ModuleID> disabled;
  double limitWarn = 80;
  bool lockScreen = false;
  bool lockShowsActivity = true;
  QDateTime now;
};

namespace Chips {
// A build item: kind dev, or its build flag set.
bool isBuild(const WatchItem& item);
// States reduced to their working jobs; states left without jobs dropped.
QList<ItemState> running(const QList<ItemState>& states);
std::optional<PlayingNow> playingNow(const std::optional<PlayingNow>& np);
// An event starting within 15 minutes, else one in progress.
std::optional<CalEvent> soonEvent(const QList<CalEvent>& events, const QDateTime& now);
// 100 from 100 on, 99 from 99 on, else whole fives (84.9 → 80).
int bucket(double used);
// The windows of the first provider entry that belongs to the item.
QList<LimitWindow> limitsOf(const WatchItem& item, const QList<ProviderLimits>& limits);
// The modules in section and chip order: calls first, then the rest as configured.
QList<ModuleID> callsFirst(const QList<ModuleID>& modules);

QList<Chip> build(const ChipInputs& in);

// Which wing each chip goes to. Either `single` is set and the lists are empty, or every chip is in
// exactly one list, each list in chip order.
struct Sides {
  QList<Chip> left;
  QList<Chip> right;
  std::optional<Chip> single;
};
Sides sides(const QList<Chip>& chips, const std::function<Placement(ModuleID)>& placement);

// How one chip is drawn: its leading symbol and its value.
struct Face {
  QString symbol;            // leading symbol; empty when an item icon or ring is drawn instead
  double symbolScale = 0.8;  // the leading symbol's size as a share of the icon size
  QColor symbolColor;
  std::optional<QUrl> artwork;  // media: the cover, drawn over the player's icon
  ItemIcons::IconLook icon;     // the item's icon, drawn when `symbol` is empty
  std::optional<double> ring;   // event progress, 0.03…1, or a single job's progress
  QString text;                 // the value ("2 lỗi", "4:59", "12′", "Chờ bạn", "85%")
  QColor textColor;
  QString tooltip;
  bool pulse = false;
  bool raisedHand = false;  // the ask chip's small hand mark
  bool sensorMic = false, sensorCamera = false;
  bool ticking = false;  // the value counts every second (timer, call)
  bool operator==(const Face&) const = default;
};
struct FaceContext {
  std::function<std::optional<QColor>(ModuleID)> moduleColor;
  std::optional<QColor> accent;
  std::function<QColor(const WatchItem&)> itemTint;
  QList<WatchItem> items;                      // to find an asking agent's item
  std::function<bool(const QString&)> hasApp;  // an application icon is found for the id
  QMap<QString, Badge> toolIcons;
  QDateTime now;
};
QColor agentTint(const ItemState& state, const FaceContext& ctx);
Face face(const Chip& chip, const FaceContext& ctx);

// The running summary of the expanded header.
QString summary(const QList<ItemState>& states, const std::optional<PlayingNow>& np);
}  // namespace Chips
