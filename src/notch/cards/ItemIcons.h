#pragma once
#include "model/Badge.h"
#include "model/ItemState.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

// Which picture stands for a watch item or a job: the user's badge, the application's icon, a
// tinted symbol tile (items) or a tinted symbol (jobs). Views draw the chosen look.
namespace ItemIcons {

struct IconLook {
  enum class Kind { none, badge, app, tile, symbol };
  Kind kind = Kind::none;
  std::optional<Badge> badge;
  QString app;  // desktop-file id whose icon is drawn
  QString symbol;
  QColor tint;
  bool operator==(const IconLook&) const = default;
};

// What the looks depend on outside the records: whether an application's icon is found, an
// item's tint, and the user's badges per build tool.
struct IconLookups {
  std::function<bool(const QString&)> hasApp;
  std::function<QColor(const WatchItem&)> tint;
  QMap<QString, Badge> toolIcons;
};

IconLook item(const WatchItem& item, const IconLookups& lookups);
// Kind none when the job has neither a tool badge, an application icon nor a symbol.
IconLook job(const Job& job, const QColor& tint, const IconLookups& lookups);
// A running item's chip icon: a build item without a badge of its own shows its first job's
// tool badge or application icon; everything else shows the item's icon.
IconLook agent(const ItemState& state, const QColor& tint, const IconLookups& lookups);

}  // namespace ItemIcons
