#include "notch/BadgeFace.h"

#include "notch/NotchLook.h"

#include <algorithm>

namespace {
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
  f.ink = fg ? *fg : (!f.plain ? QColor(Qt::white) : (plate ? *plate : accent.value_or(kGrey)));
  f.plate = f.plain ? QColor(Qt::transparent) : (plate ? *plate : accent.value_or(kGrey));
  f.capsule = b.shape == BadgeShape::circle;
  f.radius = f.capsule ? size / 2 : 0.28 * size;
  f.border = b.border;
  f.symbol = b.symbol;
  f.symbolSize = (f.plain ? 0.75 : 0.55) * size;
  f.fontSize = 0.5 * size;
  const bool strip = b.frames && *b.frames > 0;
  if (b.image && pictureLoads && (gif || strip)) {
    f.content = Content::animation;
    f.picture = *b.image;
    f.frames = gif ? 0 : int(std::min<qint64>(*b.frames, 1000));
    f.artSize = f.plain ? size : 0.78 * size;
    f.clipRect = f.plain;
  } else if (b.image && pictureLoads && !moving) {
    f.content = Content::picture;
    f.picture = *b.image;
  } else if (!b.image && b.text && !b.text->isEmpty()) {
    f.content = Content::text;
    f.text = *b.text;
    f.inset = b.text->size() >= 3 ? 0.25 * size : 0;
  }
  return f;
}
