/*
 * Stores badges as JSON, reads them back, hashes them, and rearranges a list in which left and
 * right badges share one sequence. List and map decoding hand each element to Badge::fromJson and
 * give up at the first failure. The rearranging functions find badges by id, leave the list
 * untouched when an id is unknown, and keep position and the right flag in step.
 */
#include "model/Badge.h"

#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

QJsonObject Badge::toJson() const {
  QJsonObject o;
  o.insert("id", uuidText(id));
  o.insert("symbol", symbol);
  if (image) o.insert("image", *image);
  if (text) o.insert("text", *text);
  if (color) o.insert("color", *color);
  if (fg) o.insert("fg", *fg);
  if (plain) o.insert("plain", *plain);
  o.insert("shape", rawValue(shape));
  o.insert("border", border);
  o.insert("right", right);
  if (sprite) o.insert("sprite", *sprite);
  // Written as a double, so a count above 2^53 could lose its last digits.
  if (frames) o.insert("frames", double(*frames));
  if (fps) o.insert("fps", *fps);
  return o;
}

std::optional<Badge> Badge::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  StrictObject s(value);
  Badge b;
  b.id = s.uuid("id");
  b.symbol = s.str("symbol");
  b.image = s.optStr("image");
  b.text = s.optStr("text");
  b.color = s.optStr("color");
  b.fg = s.optStr("fg");
  b.plain = s.optBool("plain");
  b.shape = s.enumValue("shape", fromRaw<BadgeShape>, BadgeShape::circle);
  b.border = s.boolean("border");
  b.right = s.boolean("right");
  b.sprite = s.optStr("sprite");
  b.frames = s.optInteger("frames");
  b.fps = s.optNum("fps");
  if (!s.ok()) return std::nullopt;
  return b;
}

// Covers the same fields as operator==, so equal badges hash alike. Each optional mixes in its
// presence before its value, which treats an absent text and an empty one differently.
size_t qHash(const Badge& b, size_t seed) noexcept {
  QtPrivate::QHashCombine combine;
  auto opt = [&](const auto& o) {
    seed = combine(seed, o.has_value());
    if (o) seed = combine(seed, *o);
  };
  seed = combine(seed, b.id);
  seed = combine(seed, b.symbol);
  opt(b.image);
  opt(b.text);
  opt(b.color);
  opt(b.fg);
  opt(b.plain);
  seed = combine(seed, int(b.shape));
  seed = combine(seed, b.border);
  seed = combine(seed, b.right);
  opt(b.sprite);
  opt(b.frames);
  opt(b.fps);
  return seed;
}

QByteArray encodeBadges(const QList<Badge>& badges) {
  QJsonArray a;
  for (const Badge& b : badges) a.append(b.toJson());
  return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QByteArray encodeBadgeMap(const QMap<QString, Badge>& badges) {
  QJsonObject o;
  for (auto it = badges.begin(); it != badges.end(); ++it) o.insert(it.key(), it.value().toJson());
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<QList<Badge>> decodeBadges(const QByteArray& bytes) {
  auto array = parseJsonArray(bytes);
  if (!array) return std::nullopt;
  QList<Badge> out;
  for (const QJsonValue& v : *array) {
    auto b = Badge::fromJson(v);
    if (!b) return std::nullopt;
    out.append(*b);
  }
  return out;
}

std::optional<QMap<QString, Badge>> decodeBadgeMap(const QByteArray& bytes) {
  auto object = parseJsonObject(bytes);
  if (!object) return std::nullopt;
  QMap<QString, Badge> out;
  for (auto it = object->begin(); it != object->end(); ++it) {
    auto b = Badge::fromJson(it.value());
    if (!b) return std::nullopt;
    out.insert(it.key(), *b);
  }
  return out;
}

namespace {
qsizetype indexOf(const QList<Badge>& list, const QUuid& id) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list.at(i).id == id) return i;
  return -1;
}
}  // namespace

void swapBadges(QList<Badge>& list, const QUuid& a, const QUuid& b) {
  if (a == b || list.isEmpty()) return;
  const qsizetype i = indexOf(list, a);
  if (i < 0) return;
  const qsizetype j = indexOf(list, b);
  if (j < 0) return;
  // Sides belong to the places, so they are read before the swap and written back after it: left
  // A, right B becomes left B, right A.
  const bool sideI = list.at(i).right;
  const bool sideJ = list.at(j).right;
  list.swapItemsAt(i, j);
  list[i].right = sideI;
  list[j].right = sideJ;
}

void moveBadge(QList<Badge>& list, const QUuid& id, bool right) {
  const qsizetype i = indexOf(list, id);
  if (i < 0) return;
  if (list.at(i).right == right) return;
  // The badge being moved is still on the other side, so it is not counted: with three on the
  // target it becomes the fourth, with four the move is refused.
  qsizetype onTarget = 0;
  for (const Badge& b : list)
    if (b.right == right) ++onTarget;
  if (onTarget > 3) return;
  Badge moved = list.takeAt(i);
  moved.right = right;
  if (right) {
    list.append(moved);
    return;
  }
  // Searched after takeAt, whose removal shifts later positions. With right R1, left L1, right R2
  // in the list, moving R2 left inserts it at 1, before L1; with no left badge it goes to the end.
  qsizetype at = list.size();
  for (qsizetype k = 0; k < list.size(); ++k) {
    if (!list.at(k).right) {
      at = k;
      break;
    }
  }
  list.insert(at, moved);
}
