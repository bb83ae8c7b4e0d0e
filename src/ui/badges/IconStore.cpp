/*
 * Computes the sprite shop's filtered tiles and menu, and carries out what the user picks there.
 * The getters work from the sprite library, the settings and the store at each call; the object
 * itself keeps just the category, the search text and the last confirmation. A menu entry's action
 * and value come back through use(), which leads to a copy of the badges, items or tool icons
 * being changed and written back, then to a brief confirmation. All properties share one changed
 * signal, so a new source of data must be connected to it as well.
 */
#include "ui/badges/IconStore.h"

#include "badges/BadgeRules.h"
#include "l10n/L10n.h"
#include "notch/BadgeFace.h"
#include "settings/AppSettings.h"
#include "sprites/Animations.h"
#include "ui/settings/StoreLink.h"

#include <QTimer>
#include <QVariantMap>

namespace {
Badge spriteBadge(const QString& id, bool right) {
  Badge b;
  b.plain = true;
  b.right = right;
  b.sprite = id;
  return b;
}

bool full(bool right) {
  return BadgeRules::countOnSide(AppSettings::shared().badges(), right) >= BadgeRules::kPerSide;
}
}  // namespace

IconStore::IconStore(StoreLink& store, QObject* parent) : QObject(parent), store_(store) {
  AppSettings& s = AppSettings::shared();
  // Badges, tool icons and seen tools feed the menu, the full flags and the tiles' in-use marks; a
  // change made elsewhere must refresh them here too.
  for (auto signal : {&AppSettings::badgesChanged, &AppSettings::lockBadgesChanged,
                      &AppSettings::toolIconsChanged, &AppSettings::seenToolsChanged})
    connect(&s, signal, this, &IconStore::changed);
  connect(&store_, &StoreLink::itemsChanged, this, &IconStore::changed);
}

void IconStore::setCategory(const QString& v) {
  category_ = v;
  Q_EMIT changed();
}

void IconStore::setSearch(const QString& v) {
  search_ = v;
  Q_EMIT changed();
}

QString IconStore::count() const {
  const auto& all = SpriteLibrary::all();
  // Pets are left out just as in shown(), but the category and search are ignored, so the count
  // stays the same while the user filters.
  const auto n =
      std::count_if(all.begin(), all.end(), [](const auto& e) { return e.category != SpriteLibrary::kPets; });
  return L("{0} biểu tượng động · Miễn phí", QString::number(n));
}

QVariantList IconStore::chips() const {
  // An empty category means no filter, so this chip is selected exactly when category_ is empty.
  QVariantList out{
      QVariantMap{{"title", L("Tất cả")}, {"value", QString()}, {"selected", category_.isEmpty()}}};
  // Only the title is translated. The value stays the library's own key, because shown() compares
  // it with the entry's category.
  for (const QString& c : SpriteLibrary::categories())
    out.append(QVariantMap{{"title", L(c)}, {"value", c}, {"selected", category_ == c}});
  return out;
}

// An entry must pass both filters, and an empty filter passes everything. The category must match
// exactly, while the search text may occur in the name or the category, in either case.
QList<SpriteLibrary::Entry> IconStore::shown() const {
  QList<SpriteLibrary::Entry> out;
  for (const auto& e : SpriteLibrary::all()) {
    if (e.category == SpriteLibrary::kPets) continue;
    if (!category_.isEmpty() && e.category != category_) continue;
    if (!search_.isEmpty() && !e.name().contains(search_, Qt::CaseInsensitive) &&
        !e.category.contains(search_, Qt::CaseInsensitive))
      continue;
    out.append(e);
  }
  return out;
}

QVariantList IconStore::tiles() const {
  const QSet<QString> used = Animations::inUse(store_.items());
  QVariantList out;
  for (const auto& e : shown())
    out.append(QVariantMap{{"id", e.id},
                           {"name", e.name()},
                           {"art", badgeView(e.id, spriteBadge(e.id, false), std::nullopt, 36)},
                           {"inUse", used.contains(e.id)},
                           {"added", justAdded_ == e.id}});
  return out;
}

QString IconStore::empty() const {
  return L("Không có biểu tượng nào khớp “{0}”.", search_);
}

QVariantList IconStore::items() const {
  QVariantList out;
  for (const WatchItem& w : store_.items())
    out.append(QVariantMap{{"id", w.id.toString()}, {"name", w.name}});
  return out;
}

QStringList IconStore::tools() const {
  return AppSettings::shared().seenTools();
}

bool IconStore::leftFull() const {
  return full(false);
}

bool IconStore::rightFull() const {
  return full(true);
}

void IconStore::add(const QString& id, bool right) {
  // The menu entry is disabled on a full side; the add itself holds the limit as well.
  QList<Badge> list = AppSettings::shared().badges();
  // A refused add returns before the settings are written, so no confirmation appears for a badge
  // that was not placed.
  if (!BadgeRules::add(list, spriteBadge(id, right))) return;
  AppSettings::shared().setBadges(list);
  flash(id);
}

void IconStore::setItemIcon(const QString& id, const QString& itemId) {
  QList<WatchItem> items = store_.items();
  const QUuid key = QUuid::fromString(itemId);
  bool found = false;
  for (WatchItem& w : items)
    if (w.id == key) {
      w.icon = spriteBadge(id, false);
      found = true;
    }
  // If no item carries the id, for example because it was removed while the menu stood open, the
  // list is not written back and nothing is confirmed.
  if (!found) return;
  store_.setItems(items);
  flash(id);
}

void IconStore::setToolIcon(const QString& id, const QString& tool) {
  BadgeMap map = AppSettings::shared().toolIcons();
  // A tool has one icon at most: inserting under the same name replaces the earlier one.
  map.insert(tool, spriteBadge(id, false));
  AppSettings::shared().setToolIcons(map);
  flash(id);
}

void IconStore::restart() {
  Animations::restart();
  Q_EMIT changed();
}

void IconStore::fresh() {
  category_.clear();
  search_.clear();
  // A flash timer may still be running; it compares ids when it fires, finds its own gone and does
  // nothing.
  justAdded_.clear();
  Q_EMIT changed();
}

void IconStore::flash(const QString& id) {
  justAdded_ = id;
  Q_EMIT changed();
  // Each confirmation ends on its own; a newer one for another sprite is not cut short.
  QTimer::singleShot(1600, this, [this, id] {
    // With sprite A added at 0 ms and B at 1000 ms, A's timer fires at 1600, sees B and leaves it;
    // B is cleared at 2600.
    if (justAdded_ != id) return;
    justAdded_.clear();
    Q_EMIT changed();
  });
}

// Entries form one flat list: a header has an empty action and is disabled, and the entries after
// it belong to it. The item and tool sections, headers included, are left out when they would be
// empty.
QVariantList IconStore::menu() const {
  auto entry = [](const QString& title, const QString& action, const QString& value, bool enabled) {
    return QVariantMap{{"title", title}, {"action", action}, {"value", value}, {"enabled", enabled}};
  };
  QVariantList out{entry(L("Biểu tượng cố định trên notch"), {}, {}, false),
                   entry(L("Thêm bên trái"), "left", {}, !leftFull()),
                   entry(L("Thêm bên phải"), "right", {}, !rightFull())};
  const QList<WatchItem> items = store_.items();
  if (!items.isEmpty()) {
    out.append(entry(L("Đặt cho ứng dụng đang theo dõi"), {}, {}, false));
    for (const WatchItem& w : items) out.append(entry(w.name, "item", w.id.toString(), true));
  }
  const QStringList tools = this->tools();
  if (!tools.isEmpty()) {
    out.append(entry(L("Đặt cho công cụ build"), {}, {}, false));
    for (const QString& t : tools) out.append(entry(t, "tool", t, true));
  }
  return out;
}

// The strings must match those menu() puts in its entries. A header's empty action matches none of
// them and does nothing; the value matters only for "item" and "tool".
void IconStore::use(const QString& id, const QString& action, const QString& value) {
  if (action == QLatin1String("left")) add(id, false);
  if (action == QLatin1String("right")) add(id, true);
  if (action == QLatin1String("item")) setItemIcon(id, value);
  if (action == QLatin1String("tool")) setToolIcon(id, value);
}
