/*
 * Chooses the picture for a watch item or job by trying sources in a fixed order and filling only
 * the matching field of the look. agent() decides between the other two functions, and the lookups
 * passed in supply what the records lack.
 */
#include "notch/cards/ItemIcons.h"

namespace ItemIcons {

namespace {
// An unset hasApp counts as not found; calling an empty std::function would throw.
bool found(const std::optional<QString>& id, const IconLookups& l) {
  return id && !id->isEmpty() && l.hasApp && l.hasApp(*id);
}
}  // namespace

IconLook item(const WatchItem& item, const IconLookups& l) {
  IconLook look;
  if (item.icon) {
    look.kind = IconLook::Kind::badge;
    look.badge = item.icon;
  } else if (found(item.bundleID, l)) {
    look.kind = IconLook::Kind::app;
    look.app = *item.bundleID;
  } else {
    look.kind = IconLook::Kind::tile;
    look.symbol = item.symbolName.value_or(
        item.kind == WatchItem::Kind::dev ? QStringLiteral("hammer.fill") : QStringLiteral("terminal.fill"));
  }
  look.tint = l.tint ? l.tint(item) : QColor(Qt::white);
  return look;
}

IconLook job(const Job& job, const QColor& tint, const IconLookups& l) {
  IconLook look;
  look.tint = tint;
  if (job.tool && l.toolIcons.contains(*job.tool)) {
    look.kind = IconLook::Kind::badge;
    look.badge = l.toolIcons.value(*job.tool);
  } else if (found(job.icon, l)) {
    look.kind = IconLook::Kind::app;
    look.app = *job.icon;
  } else if (job.symbol) {
    look.kind = IconLook::Kind::symbol;
    look.symbol = *job.symbol;
  }
  return look;
}

IconLook agent(const ItemState& state, const QColor& tint, const IconLookups& l) {
  if (state.item.kind == WatchItem::Kind::dev && !state.item.icon && !state.jobs.isEmpty()) {
    const Job& first = state.jobs.first();
    // Tests the same two sources job() tries first. A job with only a symbol does not count, so
    // the item keeps its own tile.
    if ((first.tool && l.toolIcons.contains(*first.tool)) || found(first.icon, l)) return job(first, tint, l);
  }
  return item(state.item, l);
}

}  // namespace ItemIcons
