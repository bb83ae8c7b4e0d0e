/*
 * Keeps, per key, the list of items showing the same icon, oldest first, so that `source` can
 * search from the newest end. Pointers are guarded, so an item destroyed without `leave` reads as
 * null and is skipped.
 */
#include "notch/GlideSpace.h"

void GlideSpace::enter(const QString& key, QQuickItem* item) {
  if (key.isEmpty() || !item) return;
  QList<QPointer<QQuickItem>>& list = items_[key];
  // Entering again moves the item to the newest place instead of listing it twice.
  list.removeIf([item](const QPointer<QQuickItem>& p) { return !p || p == item; });
  list.append(item);
}

void GlideSpace::leave(const QString& key, QQuickItem* item) {
  auto it = items_.find(key);
  if (it == items_.end()) return;
  it->removeIf([item](const QPointer<QQuickItem>& p) { return !p || p == item; });
  if (it->isEmpty()) items_.erase(it);
}

QQuickItem* GlideSpace::source(const QString& key, QQuickItem* item) const {
  const QList<QPointer<QQuickItem>> list = items_.value(key);
  for (auto it = list.crbegin(); it != list.crend(); ++it)
    if (*it && *it != item && (*it)->isVisible() && (*it)->window() == (item ? item->window() : nullptr))
      return *it;
  return nullptr;
}
