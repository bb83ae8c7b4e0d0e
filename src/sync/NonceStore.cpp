#include "sync/NonceStore.h"

bool NonceStore::firstSight(const QByteArray& nonce, const QDateTime& until, const QDateTime& now) {
  const qint64 nowMs = now.toMSecsSinceEpoch();
  // Entries are only roughly in time order (an answer may carry a later time): sweeping stops at the
  // first one still kept, and the count bound catches the rest.
  while (!order_.empty() && nowMs - order_.front().until > keepMs_) {
    seen_.remove(order_.front().nonce);
    order_.pop_front();
  }
  if (seen_.contains(nonce)) return false;
  while (!order_.empty() && seen_.size() >= max_) {
    seen_.remove(order_.front().nonce);
    order_.pop_front();
  }
  seen_.insert(nonce);
  order_.push_back({nonce, std::max(nowMs, until.isValid() ? until.toMSecsSinceEpoch() : nowMs)});
  return true;
}

void NonceStore::clear() {
  order_.clear();
  seen_.clear();
}
