#pragma once
#include "model/Badge.h"
#include "model/WatchItem.h"
#include "sprites/Frames.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

// The one place that turns a badge or a built-in sprite into frames, with a cache for the run, the
// shared epoch all animations count their phase from, and the pose the pet sprites show.
namespace Animations {
std::optional<Frames> builtIn(const QString& id);
std::optional<Frames> pet(const QString& id, int pose);
std::optional<Frames> frames(const Badge& badge);
// Sprite ids used by the badges beside the notch, the lock screen's, the tools' and the items'.
QSet<QString> inUse(const QList<WatchItem>& items);

// Whether the badge moves: a sprite, a frame count, or a GIF picture.
bool animated(const Badge& badge);
// The cache key of a badge picture: path, "#", frame count, "@", speed with a fractional digit.
QString pictureKey(const Badge& badge);

// Seconds since 2001-01-01 00:00 UTC; read from "animationEpoch" on first use.
double epoch();
// Restarts every animation at once: the epoch becomes now and is stored.
void restart();
double now();

int petPose();
void setPetPose(int pose);

// Drops every cached decoding and the epoch read, for tests.
void resetForTest();

// Tells views that the pose or the epoch changed, so they rebuild their animations.
class Signals : public QObject {
  Q_OBJECT
 public:
  static Signals& instance();
 Q_SIGNALS:
  void petPoseChanged();
  void epochChanged();
};
}  // namespace Animations
