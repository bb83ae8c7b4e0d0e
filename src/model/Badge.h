#pragma once
#include "model/Choices.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

// A small user-made icon beside the notch, on the lock screen, or standing for a watch item or a
// build tool. The defaults below apply to badges made in code only, never to decoding.
struct Badge {
  QUuid id = QUuid::createUuid();
  QString symbol = QStringLiteral("star.fill");
  std::optional<QString> image;  // picture file: still, animated GIF, or a strip of `frames`
  std::optional<QString> text;
  std::optional<QString> color;  // plate colour text
  std::optional<QString> fg;     // ink colour text
  std::optional<bool> plain;
  BadgeShape shape = BadgeShape::circle;
  bool border = false;
  bool right = false;
  std::optional<QString> sprite;
  std::optional<qint64> frames;
  std::optional<double> fps;

  friend bool operator==(const Badge&, const Badge&) = default;

  // Keys in field order, absent values left out, the id in upper case.
  QJsonObject toJson() const;
  // Strict: required keys, exact types, null as absent, a known shape; other keys ignored.
  static std::optional<Badge> fromJson(const QJsonValue& value);
};

size_t qHash(const Badge& b, size_t seed = 0) noexcept;

// JSON of a badge list (array) and of the tool-icon map (object keyed by tool id).
QByteArray encodeBadges(const QList<Badge>& badges);
QByteArray encodeBadgeMap(const QMap<QString, Badge>& badges);
// Nothing when the bytes are not such JSON or any one badge fails to decode.
std::optional<QList<Badge>> decodeBadges(const QByteArray& bytes);
std::optional<QMap<QString, Badge>> decodeBadgeMap(const QByteArray& bytes);

// Exchanges the places of two badges; each place keeps its side.
void swapBadges(QList<Badge>& list, const QUuid& a, const QUuid& b);
// Moves a badge to the other side: appended as the last right badge, or inserted as the first left
// one. A side holds at most four badges after a move.
void moveBadge(QList<Badge>& list, const QUuid& id, bool right);
