/*
 * Passes the settings' calls on to the Model and repeats its signals, with state and alert changes
 * both becoming countersChanged. Without a Model, setters do nothing and getters return a
 * fallback, so most callers need no null check.
 */
#include "ui/settings/StoreLink.h"

#include "store/Model.h"

// The model is not owned and must outlive the calls made through this object.
StoreLink::StoreLink(Model* model, QObject* parent) : QObject(parent), model_(model) {
  if (!model_) return;
  connect(model_, &Model::itemsChanged, this, &StoreLink::itemsChanged);
  connect(model_, &Model::statesChanged, this, &StoreLink::countersChanged);
  connect(model_, &Model::alertsChanged, this, &StoreLink::countersChanged);
  connect(model_->notchState(), &NotchState::hasNotchChanged, this, &StoreLink::hasNotchChanged);
  connect(model_->notchState(), &NotchState::notchChanged, this, &StoreLink::notchChanged);
}

double StoreLink::notchHeight() const {
  const double h = model_ ? model_->notchState()->notch().height() : 0;
  // A missing model and a notch height of zero both end here as 32.
  return h > 0 ? h : 32;
}

QList<WatchItem> StoreLink::items() const {
  return model_ ? model_->items() : QList<WatchItem>{};
}

void StoreLink::setItems(const QList<WatchItem>& items) {
  if (model_) model_->setItems(items);
}

void StoreLink::add(const WatchItem& item) {
  if (model_) model_->add(item);
}

int StoreLink::working() const {
  // Adds up over the states: 2, 0 and 1 give 3.
  int n = 0;
  if (model_)
    for (const ItemState& s : model_->states()) n += s.working();
  return n;
}

int StoreLink::alerts() const {
  return model_ ? int(model_->alerts().size()) : 0;
}

bool StoreLink::hasNotch() const {
  return model_ ? model_->hasNotch() : false;
}

QList<RunningApp> StoreLink::runningApps() const {
  if (!model_) return {};
  return model_->sources().desktop->runningApps();
}

void StoreLink::announce(const Toast& toast) {
  if (model_) model_->announce(toast, false);
}
