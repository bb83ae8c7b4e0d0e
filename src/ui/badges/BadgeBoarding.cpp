/*
 * Lets the user add, edit, reorder and remove the badges beside the notch. The list itself belongs
 * to the owner: each action reads a fresh copy through get_, changes it and hands it back through
 * write(), which also tells the view. One editor at most is current, tied to a badge by id rather
 * than by position. Image files are released separately, with the badges from others() passed
 * along.
 */
#include "ui/badges/BadgeBoarding.h"

#include "badges/BadgeFiles.h"
#include "badges/BadgeRules.h"
#include "l10n/L10n.h"
#include "notch/BadgeFace.h"
#include "settings/AppSettings.h"
#include "sprites/Animations.h"
#include "ui/badges/BadgeEditing.h"

#include <QTimer>
#include <QVariantMap>

BadgeBoarding::BadgeBoarding(std::function<QList<Badge>()> get, std::function<void(const QList<Badge>&)> set,
                             std::function<QList<Badge>()> alsoUsed, QObject* parent)
    : QObject(parent), get_(std::move(get)), set_(std::move(set)), alsoUsed_(std::move(alsoUsed)) {}

// The callback is optional; without it no other badges are reported.
QList<Badge> BadgeBoarding::others() const {
  return alsoUsed_ ? alsoUsed_() : QList<Badge>();
}

// Each badge is prepared in two sizes, 22 for its tile and 26 for dragging. The key is the text
// form of the id, which open() and remove() turn back into a QUuid.
QVariantList BadgeBoarding::side(bool right) const {
  QVariantList out;
  for (const Badge& b : get_())
    if (b.right == right)
      out.append(QVariantMap{
          {"key", BadgeRules::tileKey(b.id)},
          {"face", badgeView(BadgeRules::tileKey(b.id), b, AppSettings::shared().accentColor(), 22)},
          {"drag", badgeView(BadgeRules::tileKey(b.id), b, AppSettings::shared().accentColor(), 26)}});
  return out;
}

bool BadgeBoarding::leftSlot() const {
  return BadgeRules::countOnSide(get_(), false) < BadgeRules::kPerSide;
}

bool BadgeBoarding::rightSlot() const {
  return BadgeRules::countOnSide(get_(), true) < BadgeRules::kPerSide;
}

bool BadgeBoarding::animated() const {
  const QList<Badge> list = get_();
  return std::any_of(list.begin(), list.end(), [](const Badge& b) { return BadgeRules::animated(b); });
}

QString BadgeBoarding::hint() const {
  return L("Bấm + để thêm, bấm để sửa, kéo để đổi chỗ. Mỗi bên tối đa {0}{1}",
           QString::number(BadgeRules::kPerSide), QStringLiteral("."));
}

void BadgeBoarding::write(const QList<Badge>& list) {
  // Stored before the signal, so views that read the list again on changed() see the new one.
  set_(list);
  Q_EMIT changed();
}

// An unknown id gives a placeholder instead of failing, because an editor can still ask for its
// badge after that badge has left the list.
Badge BadgeBoarding::one(const QUuid& id) const {
  for (const Badge& b : get_())
    if (b.id == id) return b;
  return BadgeRules::placeholder();
}

void BadgeBoarding::setEditing(std::optional<QUuid> id) {
  // Asking for the badge already being edited keeps its editor and whatever state that holds.
  if (editing_ == id) return;
  editing_ = id;
  // Deletion is deferred because this can run from the editor's own done or remove action, while
  // its code is still on the stack.
  if (editor_) editor_->deleteLater();
  editor_ = nullptr;
  if (id) {
    // A copy of the id for the callbacks below. They search for the badge on each use, so the
    // editor still finds it after a drag has changed the order.
    const QUuid key = *id;
    BadgeEditing::Actions actions;
    actions.discard = [this](const std::optional<QString>& path) { BadgeFiles::discard(path, others()); };
    actions.remove = [this, key] { remove(BadgeRules::tileKey(key)); };
    actions.done = [this] { setEditing(std::nullopt); };
    const QString subtitle = one(key).right ? L("Bên phải notch") : L("Bên trái notch");
    editor_ = new BadgeEditing([this, key] { return one(key); },
                               [this, key](const Badge& b) {
                                 QList<Badge> list = get_();
                                 for (Badge& x : list)
                                   if (x.id == key) {
                                     x = b;
                                     // Restores the id, so an edited copy that carries another one
                                     // cannot change the badge's identity.
                                     x.id = key;
                                     write(list);
                                     return;
                                   }
                                 // The badge is gone: the write is dropped.
                               },
                               L("Biểu tượng cố định"), subtitle, actions, this);
    connect(editor_, &BadgeEditing::openPane, this, &BadgeBoarding::openPane);
  }
  Q_EMIT editorChanged();
}

void BadgeBoarding::add(bool right) {
  QList<Badge> list = get_();
  const Badge b = BadgeRules::newBadge(right);
  // When the rules refuse the badge, nothing is written and no editor opens.
  if (!BadgeRules::add(list, b)) return;
  // The badge must be in the list before its editor opens, since setEditing() looks it up to
  // choose the subtitle and would otherwise get the placeholder.
  write(list);
  setEditing(b.id);
}

void BadgeBoarding::open(const QString& id) {
  const QUuid key = QUuid::fromString(id);
  // Text that is not a valid id parses to a null QUuid and is ignored.
  if (!key.isNull()) setEditing(key);
}

bool BadgeBoarding::dropOnTile(const QStringList& texts, const QString& id) {
  const auto dropped = BadgeRules::droppedId(texts);
  // False tells the caller that the dropped texts hold no badge id; the list is then left alone.
  if (!dropped) return false;
  QList<Badge> list = get_();
  BadgeRules::dropOnTile(list, *dropped, QUuid::fromString(id));
  write(list);
  return true;
}

bool BadgeBoarding::dropOnSlot(const QStringList& texts, bool right) {
  const auto dropped = BadgeRules::droppedId(texts);
  if (!dropped) return false;
  QList<Badge> list = get_();
  BadgeRules::dropOnSlot(list, *dropped, right);
  write(list);
  return true;
}

void BadgeBoarding::enter(const QString& key) {
  if (dropTarget_ == key) return;
  dropTarget_ = key;
  Q_EMIT dropTargetChanged();
}

// When the pointer moves from A to B, enter(B) may come before leave(A). The late leave then finds
// B highlighted and changes nothing.
void BadgeBoarding::leave(const QString& key) {
  // Only the target that still holds the highlight clears it.
  if (dropTarget_ != key) return;
  dropTarget_.clear();
  Q_EMIT dropTargetChanged();
}

void BadgeBoarding::restart() {
  Animations::restart();
  Q_EMIT changed();
}

void BadgeBoarding::openStore() {
  Q_EMIT openPane(QStringLiteral("store"));
}

void BadgeBoarding::debug(const QString& object) {
  if (object != QLatin1String("edit-badge")) return;
  const QList<Badge> list = get_();
  if (!list.isEmpty()) setEditing(list.first().id);
}

// Returns to the resting state, with no editor open and no drop target highlighted.
void BadgeBoarding::fresh() {
  setEditing(std::nullopt);
  if (!dropTarget_.isEmpty()) {
    dropTarget_.clear();
    Q_EMIT dropTargetChanged();
  }
}

void BadgeBoarding::remove(const QString& id) {
  const QUuid key = QUuid::fromString(id);
  // Closes whichever editor is open, even if it belongs to another badge.
  setEditing(std::nullopt);
  // The editor reads the badge until it is gone: remove it on the next turn.
  QTimer::singleShot(0, this, [this, key] {
    // Read again inside the deferred call, because the list may have changed since the removal was
    // asked for.
    QList<Badge> list = get_();
    const std::optional<QString> image = BadgeRules::remove(list, key);
    // The list without the badge is stored first, so its image is given up only when this list no
    // longer refers to it.
    write(list);
    BadgeFiles::discard(image, others());
  });
}
