/*
 * Supplies the frames for animated badges and the clock state their playback is based on. frames
 * picks the source, a built-in sprite or the user's own picture, and results that load are kept in
 * one shared cache under keys naming the sprite, pet pose or picture settings. The epoch and the
 * pet pose are process-wide values, and changing them emits a signal on the shared Signals object.
 * The epoch is also stored in the preferences, while the pose lives only in memory.
 */
#include "sprites/Animations.h"

#include "platform/Clock.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "sprites/SpriteLibrary.h"

#include <QHash>

namespace Animations {
namespace {
const QString kEpochKey = QStringLiteral("animationEpoch");
// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr double kReference = 978307200.0;

QHash<QString, Frames>& cache() {
  static QHash<QString, Frames> c;
  return c;
}
std::optional<double>& epochValue() {
  static std::optional<double> e;
  return e;
}
int& pose() {
  static int p = 0;
  return p;
}

bool gifPath(const QString& path) {
  return path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}

std::optional<Frames> remember(const QString& key, std::optional<Frames> f) {
  // Failures are not cached, so a picture that could not be loaded is tried again on the next
  // call.
  if (f) cache().insert(key, *f);
  return f;
}
}  // namespace

Signals& Signals::instance() {
  // Never deleted, so it stays valid for code that runs while the process is shutting down.
  static Signals* const s = new Signals;
  return *s;
}

bool animated(const Badge& b) {
  return b.sprite || b.frames || (b.image && gifPath(*b.image));
}

QString pictureKey(const Badge& b) {
  QString speed = QString::number(b.fps.value_or(0), 'g', 15);
  if (!speed.contains(QLatin1Char('.')) && !speed.contains(QLatin1Char('e'))) speed += QStringLiteral(".0");
  return b.image.value_or(QString()) + QLatin1Char('#') + QString::number(b.frames.value_or(0)) +
         QLatin1Char('@') + speed;
}

std::optional<Frames> pet(const QString& id, int p) {
  const QString key = id + QLatin1Char('#') + QString::number(p);
  if (auto it = cache().constFind(key); it != cache().cend()) return *it;
  const auto e = SpriteLibrary::entry(id);
  if (!e) return std::nullopt;
  const auto whole = Frames::strip(SpriteLibrary::dir() + QLatin1Char('/') + id + QStringLiteral(".png"),
                                   e->frames, e->fps, true);
  if (!whole) return std::nullopt;
  const qsizetype n = whole->images.size();
  // Each pose is a run of four frames: pose 1 takes frames 4 to 7. A strip of six frames gives
  // pose 1 just two, and pose 2 or a negative pose gives nothing.
  const qsizetype start = std::clamp<qsizetype>(qsizetype(4) * p, 0, n),
                  end = std::clamp<qsizetype>(qsizetype(4) * p + 4, 0, n);
  if (end <= start) return std::nullopt;
  Frames f;
  f.pixel = true;
  f.images = whole->images.mid(start, end - start);
  f.delays = whole->delays.mid(start, end - start);
  return remember(key, f);
}

std::optional<Frames> builtIn(const QString& id) {
  const auto e = SpriteLibrary::entry(id);
  // Pets branch off before the cache lookup because their frames depend on the current pose and
  // are stored under id and pose, not under the bare id.
  if (e && e->category == SpriteLibrary::kPets) return pet(id, petPose());
  if (auto it = cache().constFind(id); it != cache().cend()) return *it;
  if (!e) return std::nullopt;
  return remember(id, Frames::strip(SpriteLibrary::dir() + QLatin1Char('/') + id + QStringLiteral(".png"),
                                    e->frames, e->fps, e->pixel));
}

std::optional<Frames> frames(const Badge& b) {
  // A sprite wins over an image when a badge has both.
  if (b.sprite) return builtIn(*b.sprite);
  if (!b.image) return std::nullopt;
  // A still picture, with no frame count and no gif ending, has no frames to play.
  if (!b.frames && !gifPath(*b.image)) return std::nullopt;
  const QString key = pictureKey(b);
  if (auto it = cache().constFind(key); it != cache().cend()) return *it;
  if (gifPath(*b.image)) return remember(key, Frames::gif(*b.image));
  return remember(key, Frames::strip(*b.image, b.frames, b.fps.value_or(10), false));
}

// Gathers sprite ids from the settings and the given items; the set merges repeats, and badges
// without a sprite add nothing.
QSet<QString> inUse(const QList<WatchItem>& items) {
  const AppSettings& s = AppSettings::shared();
  QSet<QString> out;
  auto add = [&](const Badge& b) {
    if (b.sprite) out.insert(*b.sprite);
  };
  for (const Badge& b : s.badges()) add(b);
  for (const Badge& b : s.lockBadges()) add(b);
  for (const Badge& b : s.toolIcons()) add(b);
  for (const WatchItem& w : items)
    if (w.icon) add(*w.icon);
  return out;
}

double now() {
  // Seconds since the start of 2001, with milliseconds as the fraction; one minute into that year
  // gives 60.
  return double(Clock::instance().now().toMSecsSinceEpoch()) / 1000.0 - kReference;
}

double epoch() {
  // Read from the preferences once and then kept in memory; 0 when none was stored.
  if (!epochValue()) epochValue() = Prefs::standard().number(kEpochKey).value_or(0);
  return *epochValue();
}

void restart() {
  epochValue() = now();
  Prefs::standard().set(kEpochKey, *epochValue());
  // Emitted last, so a listener that calls epoch gets the new value.
  Q_EMIT Signals::instance().epochChanged();
}

int petPose() {
  return pose();
}

void setPetPose(int p) {
  // Setting the same pose again emits nothing, which spares listeners a needless update.
  if (pose() == p) return;
  pose() = p;
  Q_EMIT Signals::instance().petPoseChanged();
}

void resetForTest() {
  cache().clear();
  // Clears the copy in memory only; the next call to epoch reads the stored preference again.
  epochValue().reset();
  pose() = 0;
}

}  // namespace Animations
