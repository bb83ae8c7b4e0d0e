/*
 * Resolves a badge's optional settings into concrete colours, sizes and content for one drawing
 * size, then packs them for the island. badgeView checks the picture file and passes the answer to
 * BadgeFace::of, which chooses between animation, picture, text and symbol. Built-in sprites come
 * from SpriteLibrary, and a pet's pose from Animations, so the same badge can give a different
 * face after the pose changes. The start frame is worked out last, from the clock and epoch in
 * Animations.
 */
#include "notch/BadgeFace.h"

#include "notch/IslandTypes.h"
#include "notch/NotchLook.h"
#include "sprites/Animations.h"
#include "sprites/SpriteLibrary.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <cmath>

#include <algorithm>

namespace {
// Text that is no valid colour gives the same result as no text, so the caller's fallback colours
// apply to both.
std::optional<QColor> colour(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QColor c = colorFromHex(*text);
  return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

const QColor kGrey = QColor::fromRgbF(0.3f, 0.3f, 0.3f);
}  // namespace

BadgeFace BadgeFace::of(const Badge& b, const std::optional<QColor>& accent, double size, bool pictureLoads) {
  BadgeFace f;
  const bool gif = b.image && b.image->endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
  const bool moving = b.sprite || b.frames || gif;
  // A plain badge whose content is a still picture is drawn on a plate all the same.
  f.plain = b.plain.value_or(false) && (!b.image || moving);
  const auto fg = colour(b.fg), plate = colour(b.color);
  // Ink falls back to white on a plate. A plain badge has no plate, so its ink takes the colour
  // the plate would have had: the badge's own, then the accent, then grey.
  f.ink = fg ? *fg : (!f.plain ? QColor(Qt::white) : (plate ? *plate : accent.value_or(kGrey)));
  f.plate = f.plain ? QColor(Qt::transparent) : (plate ? *plate : accent.value_or(kGrey));
  f.capsule = b.shape == BadgeShape::circle;
  // At size 40 a capsule gets radius 20 and the other shapes 11.2.
  f.radius = f.capsule ? size / 2 : 0.28 * size;
  f.border = b.border;
  f.symbol = b.symbol;
  f.symbolSize = (f.plain ? 0.75 : 0.55) * size;
  f.fontSize = 0.5 * size;
  const bool strip = b.frames && *b.frames > 0;
  const auto sprite = b.sprite ? SpriteLibrary::entry(*b.sprite) : std::nullopt;
  if (sprite && sprite->frames > 0) {
    const bool pet = sprite->category == SpriteLibrary::kPets;
    f.content = Content::animation;
    f.sprite = sprite->id;
    f.picture = SpriteLibrary::dir() + QLatin1Char('/') + sprite->id + QStringLiteral(".png");
    // The cap is applied in 64 bits before narrowing to int, so a huge count cannot wrap round.
    f.stripFrames = int(std::min<qint64>(sprite->frames, Frames::kMaxFrames));
    // A pet strip holds four frames per pose. With 12 frames the poses are 0 to 2, so a pose of 5
    // becomes 2 and play starts at frame 8. The inner max keeps the upper bound from falling to -1
    // on strips shorter than four frames, which std::clamp does not allow.
    const int pose = std::clamp(Animations::petPose(), 0, std::max(0, f.stripFrames / 4 - 1));
    f.frames = pet ? std::min(4, f.stripFrames) : f.stripFrames;
    f.firstFrame = pet ? 4 * pose : 0;
    f.fps = sprite->fps;
    f.pixel = pet || sprite->pixel;
    f.artSize = f.plain ? size : 0.78 * size;
    f.clipRect = f.plain;
  } else if (!b.sprite && b.image && pictureLoads && (gif || strip)) {
    // A badge naming a sprite the catalogue lacks has no animation, whatever picture it holds.
    f.content = Content::animation;
    f.picture = *b.image;
    f.frames = gif ? 0 : int(std::min<qint64>(*b.frames, Frames::kMaxFrames));
    f.stripFrames = f.frames;
    f.fps = b.fps.value_or(10);
    // Unlike fps, which defaults to 10, this keeps 0 when the badge sets no speed, so the two
    // cases can be told apart.
    f.speed = b.fps.value_or(0);
    f.artSize = f.plain ? size : 0.78 * size;
    f.clipRect = f.plain;
  } else if (b.image && pictureLoads && !moving) {
    f.content = Content::picture;
    f.picture = *b.image;
  } else if (!b.image && b.text && !b.text->isEmpty()) {
    // Text is used only when the badge holds no picture at all. If no branch applies, content
    // keeps its default, the symbol.
    f.content = Content::text;
    f.text = *b.text;
    f.inset = b.text->size() >= 3 ? 0.25 * size : 0;
  }
  return f;
}

QVariant badgeView(const QString& id, const Badge& b, const std::optional<QColor>& accent, double size) {
  // A picture counts only when it is a readable image file.
  const bool loads = b.image && QFileInfo(*b.image).isFile() && QImageReader(*b.image).canRead();
  const BadgeFace f = BadgeFace::of(b, accent, size, loads);
  // Indexed by the Content value, so the order must follow that enum.
  static const char* contents[] = {"symbol", "text", "picture", "animation"};
  // Built-in sprites are resources (":/…"), shown through their "qrc:" address.
  const QString picture = f.picture.isEmpty() ? QString()
                          : f.picture.startsWith(QLatin1Char(':'))
                              ? QString(QStringLiteral("qrc") + f.picture)
                              : QUrl::fromLocalFile(f.picture).toString();
  // The values are matched to BadgeView's fields by position, so a change in its field order must
  // be repeated here.
  BadgeView v{id,           QString::fromLatin1(contents[int(f.content)]),
              f.symbol,     f.text,
              picture,      f.ink,
              f.plate,      f.radius,
              f.symbolSize, f.fontSize,
              f.inset,      f.border,
              f.frames,     f.artSize,
              f.clipRect};
  v.sprite = f.sprite;
  v.speed = f.speed;
  v.stripFrames = f.stripFrames;
  v.firstFrame = f.firstFrame;
  v.pixel = f.pixel;
  // Strips play at their own speed from the frame the shared epoch says is on show now.
  const double fps = f.fps > 1 ? f.fps : 1;
  // The floor of 1 above keeps a zero or negative rate out of this division. 12 frames a second
  // gives 83 ms.
  v.frameMs = int(std::lround(1000.0 / fps));
  if (f.frames > 0) {
    // Eight frames at 10 a second last 0.8 s. At 2.05 s after the epoch the remainder is 0.45 s,
    // so frame 4 is on show. The frame is counted from firstFrame, not from the start of the
    // strip.
    const double period = f.frames / fps;
    double t = std::fmod(Animations::now() - Animations::epoch(), period);
    // std::fmod keeps the sign of its first argument, so a clock before the epoch gives a negative
    // remainder. The clamp below catches rounding that lands exactly on the frame count.
    if (t < 0) t += period;
    v.phase = std::clamp(int(t * fps), 0, f.frames - 1);
  }
  return QVariant::fromValue(v);
}
