#include "store/ToastStore.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "store/NotchState.h"
#include "store/Sources.h"

#include <limits>

namespace {
constexpr double kSticky = 30.0;
constexpr double kCompact = 3.0;
constexpr double kNormal = 4.5;
constexpr double kHoverGrace = 1.5;  // a toast stays until the pointer has been away this long
constexpr double kHoverPoll = 0.3;

// A toast that asks for something (an action button, the countdown's alarm) is read and acted on,
// which the normal time is too short for: it stays as long as the longest toast.
bool asksForAction(const Toast& toast) {
  return toast.actionTitle().has_value() || toast.event == SoundEvent::timerDone;
}

double baseDuration(const Toast& toast) {
  if (toast.sticky) return kSticky;
  if (toast.compact) return kCompact;
  return asksForAction(toast) ? kSticky : kNormal;
}
}  // namespace

ToastStore::ToastStore(NotchState& notch, AppSettings& settings, std::shared_ptr<PhoneSync> sync,
                       std::shared_ptr<Attention> attention, QObject* parent)
    : QObject(parent),
      notch_(notch),
      settings_(settings),
      sync_(std::move(sync)),
      attention_(std::move(attention)) {}

void ToastStore::announce(const Toast& toast, bool notify) {
  sync_->record(toast);
  if (toast.event) attention_->play(*toast.event);
  if (notify && settings_.systemNotifications()) attention_->notify(toast);
  queue_.append(toast);
  if (!toast_) showNext();
}

void ToastStore::showNext() {
  if (!queue_.isEmpty())
    toast_ = queue_.takeFirst();
  else
    toast_.reset();
  notch_.setToastShowing(toast_.has_value());
  Q_EMIT toastChanged();
  if (toast_) startDisplayTask(*toast_);
}

void ToastStore::startDisplayTask(const Toast& toast) {
  const QUuid id = toast.id;
  Scheduler::instance().after(baseDuration(toast), this,
                              [this, id] { hold(id, -std::numeric_limits<double>::infinity()); });
}

// While the pointer rests on the toast it stays; it goes once the pointer has been away long enough.
// A task whose toast was replaced or removed meanwhile ends without touching the new one.
void ToastStore::hold(const QUuid& id, double lastHovered) {
  if (!toast_ || toast_->id != id) return;
  const double now = Clock::instance().uptime();
  if (notch_.toastHovered()) {
    lastHovered = now;
  } else if (now - lastHovered >= kHoverGrace) {
    showNext();
    return;
  }
  Scheduler::instance().after(kHoverPoll, this, [this, id, lastHovered] { hold(id, lastHovered); });
}

void ToastStore::showAskError(const AgentAsk& ask, const QString& title, const QString& subtitle) {
  auto mark = [&](Toast& t) {
    t.symbol = QStringLiteral("exclamationmark.triangle.fill");
    t.tint = QColor(QStringLiteral("#FF3B30"));
    t.title = title;
    t.subtitle = subtitle;
  };
  if (toast_ && toast_->ask && toast_->ask->id == ask.id) {
    mark(*toast_);
    Q_EMIT toastChanged();
    return;
  }
  Toast t;
  t.ask = ask;
  t.sticky = true;
  mark(t);
  queue_.removeIf([&](const Toast& q) { return q.ask && q.ask->id == ask.id; });
  // The toast on show now waits its turn again, right after this one.
  if (toast_) queue_.prepend(*toast_);
  queue_.prepend(t);
  showNext();
}

void ToastStore::dropAskToasts(const QSet<QString>& askIds) {
  queue_.removeIf([&](const Toast& t) { return t.ask && askIds.contains(t.ask->id); });
  if (toast_ && toast_->ask && askIds.contains(toast_->ask->id)) showNext();
}
