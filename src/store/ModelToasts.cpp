// The toast entry point and the one-at-a-time queue with its display timing.
#include "store/Model.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"

#include <limits>

namespace {
constexpr double kSticky = 30.0;
constexpr double kCompact = 3.0;
constexpr double kNormal = 4.5;
constexpr double kHoverGrace = 1.5;  // a toast stays until the pointer has been away this long
constexpr double kHoverPoll = 0.3;

double baseDuration(const Toast& toast) {
  if (toast.sticky) return kSticky;
  if (toast.compact) return kCompact;
  return kNormal;
}
}  // namespace

void Model::announce(const Toast& toast, bool notify) {
  sources_.sync->record(toast);
  if (toast.event) sources_.attention->play(*toast.event);
  if (notify && settings_->systemNotifications()) sources_.attention->notify(toast);
  toastQueue_.append(toast);
  if (!toast_) showNextToast();
}

void Model::showNextToast() {
  if (!toastQueue_.isEmpty())
    toast_ = toastQueue_.takeFirst();
  else
    toast_.reset();
  notch_->setToastShowing(toast_.has_value());
  Q_EMIT toastChanged();
  if (toast_) startDisplayTask(*toast_);
}

void Model::startDisplayTask(const Toast& toast) {
  const QUuid id = toast.id;
  Scheduler::instance().after(baseDuration(toast), this,
                              [this, id] { holdToast(id, -std::numeric_limits<double>::infinity()); });
}

// While the pointer rests on the toast it stays; it goes once the pointer has been away long enough.
// A task whose toast was replaced or removed meanwhile ends without touching the new one.
void Model::holdToast(const QUuid& id, double lastHovered) {
  if (!toast_ || toast_->id != id) return;
  const double now = Clock::instance().uptime();
  if (notch_->toastHovered()) {
    lastHovered = now;
  } else if (now - lastHovered >= kHoverGrace) {
    showNextToast();
    return;
  }
  Scheduler::instance().after(kHoverPoll, this, [this, id, lastHovered] { holdToast(id, lastHovered); });
}

void Model::dropAskToasts(const QSet<QString>& askIds) {
  toastQueue_.removeIf([&](const Toast& t) { return t.ask && askIds.contains(t.ask->id); });
  if (toast_ && toast_->ask && askIds.contains(toast_->ask->id)) showNextToast();
}
