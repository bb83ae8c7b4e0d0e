/*
 * Decides what a badge shows and holds the limits of the board and the style swatches. The editing
 * functions go through a Binding: read the badge, change it, write it back, so a switch of content
 * is a chain of small writes. The kind of content is not stored but worked out from the fields
 * that are set, which is why a switch has to clear the fields that would win over the new one. The
 * board functions change a plain list and leave saving to the caller.
 */
#include "badges/BadgeRules.h"

#include "model/Color.h"

#include <QImageReader>
#include <QTextBoundaryFinder>
#include <cmath>

namespace BadgeRules {
namespace {
bool gifPath(const QString& p) {
  return p.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}

// Sets the plate off the first time a badge becomes animated, unless a look was chosen before.
void plainRule(const Binding& b) {
  // Has to run before the new sprite or frames are written, because afterwards the badge already
  // counts as animated. A stored false counts as a choice and is kept; only an unset `plain` is
  // filled in.
  Badge x = b.get();
  if (!animated(x) && !x.plain) {
    x.plain = true;
    b.set(x);
  }
}

// Starts from a fresh get(), so set() must take effect at once: in a chain of writes a stale read
// would bring back the fields cleared before.
template <typename F>
void write(const Binding& b, F change) {
  Badge x = b.get();
  change(x);
  b.set(x);
}

// Clears the picture; hands the old one to discard once the badge no longer holds it.
void dropPicture(const Binding& b) {
  const std::optional<QString> old = b.get().image;
  write(b, [](Badge& x) { x.image.reset(); });
  if (old && b.discard) b.discard(old);
}

void replacePicture(const Binding& b, const QString& path) {
  const std::optional<QString> old = b.get().image;
  write(b, [&](Badge& x) { x.image = path; });
  // Picking the same path again must not discard it, as the badge still uses it. A badge that had
  // no picture passes an empty optional here, so discard must accept one.
  if (old != std::optional<QString>(path) && b.discard) b.discard(old);
}
}  // namespace

QString rawValue(Content c) {
  switch (c) {
    case Content::symbol:
      return QStringLiteral("Biểu tượng");
    case Content::text:
      return QStringLiteral("Chữ, emoji");
    case Content::image:
      return QStringLiteral("Ảnh");
    case Content::motion:
      return QStringLiteral("Ảnh động");
  }
  return {};
}

// Matches the untranslated title exactly; a translated one finds nothing.
std::optional<Content> contentFromRaw(const QString& raw) {
  for (Content c : {Content::symbol, Content::text, Content::image, Content::motion})
    if (rawValue(c) == raw) return c;
  return std::nullopt;
}

QString hint(Content c) {
  switch (c) {
    case Content::symbol:
      return QStringLiteral("{0} biểu tượng");  // the catalogue's own count
    case Content::text:
      return QStringLiteral("Vài ký tự hoặc emoji");
    case Content::image:
      return QStringLiteral("Ảnh của bạn");
    case Content::motion:
      return QStringLiteral("Nhân vật chuyển động, GIF");
  }
  return {};
}

QString sideSymbol(Content c) {
  switch (c) {
    case Content::symbol:
      return QStringLiteral("star.square.fill");
    case Content::text:
      return QStringLiteral("textformat");
    case Content::image:
      return QStringLiteral("photo.fill");
    case Content::motion:
      return QStringLiteral("sparkles.rectangle.stack.fill");
  }
  return {};
}

bool animated(const Badge& b) {
  return b.sprite || b.frames || (b.image && gifPath(*b.image));
}

// The order is the rule: animation wins over picture, picture over text, and the symbol is what
// remains. A picture ending in ".gif" counts as motion.
Content contentOf(const Badge& b) {
  if (animated(b)) return Content::motion;
  if (b.image) return Content::image;
  if (b.text) return Content::text;
  return Content::symbol;
}

Badge newBadge(bool right) {
  Badge b;
  b.right = right;
  return b;
}

Badge placeholder() {
  return Badge{};
}

// Cuts only at grapheme boundaries, so an emoji made of several code units stays whole. A text of
// eight or fewer comes back unchanged.
QString clipText(const QString& text) {
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (f.toNextBoundary() != -1) {
    if (++count == kMaxTextLength) return text.left(f.position());
  }
  return text;
}

// Whole division drops a partial frame: 480 by 64 gives 7. A sheet narrower than its height, such
// as 30 by 64, gives 0 and is raised to 1. Heights below 2 are not divided by, which also keeps
// zero out.
qint64 sheetFrames(int width, int height) {
  const qint64 n = height >= 2 ? width / height : width;
  return std::max<qint64>(n, 1);
}

void useSymbol(const Binding& b, const QString& name) {
  dropPicture(b);
  write(b, [](Badge& x) { x.sprite.reset(); });
  write(b, [](Badge& x) { x.frames.reset(); });
  write(b, [](Badge& x) { x.fps.reset(); });
  write(b, [](Badge& x) { x.text.reset(); });
  write(b, [&](Badge& x) { x.symbol = name; });
}

// The symbol is left in place: text wins over it in contentOf().
void useText(const Binding& b, const QString& text) {
  dropPicture(b);
  write(b, [](Badge& x) { x.sprite.reset(); });
  write(b, [](Badge& x) { x.frames.reset(); });
  write(b, [](Badge& x) { x.fps.reset(); });
  write(b, [&](Badge& x) { x.text = text; });
}

void usePicture(const Binding& b, const QString& path) {
  replacePicture(b, path);
  write(b, [](Badge& x) { x.sprite.reset(); });
  write(b, [](Badge& x) { x.frames.reset(); });
  write(b, [](Badge& x) { x.fps.reset(); });
  write(b, [](Badge& x) { x.text.reset(); });
}

void useSprite(const Binding& b, const QString& id) {
  plainRule(b);
  dropPicture(b);
  write(b, [](Badge& x) { x.text.reset(); });
  write(b, [](Badge& x) { x.frames.reset(); });
  write(b, [](Badge& x) { x.fps.reset(); });
  write(b, [&](Badge& x) { x.sprite = id; });
}

void useAnimation(const Binding& b, const QString& path) {
  plainRule(b);
  write(b, [](Badge& x) { x.sprite.reset(); });
  write(b, [](Badge& x) { x.text.reset(); });
  std::optional<qint64> frames;
  // Only a PNG is measured: 640 by 64 gives 10 frames, played at 10 a second. A GIF, or a PNG
  // whose size cannot be read, leaves both fields unset, which also clears those of an earlier
  // sheet.
  if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
    QImageReader reader(path);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (size.isValid() && !size.isEmpty()) frames = sheetFrames(size.width(), size.height());
  }
  write(b, [&](Badge& x) {
    x.frames = frames;
    x.fps = frames ? std::optional<double>(10) : std::nullopt;
  });
  replacePicture(b, path);
}

void setFrames(const Binding& b, double count) {
  // The fraction is cut before the clamp: 7.9 becomes 7, and 0.4 becomes 0 and then 1.
  write(b, [&](Badge& x) { x.frames = std::clamp<qint64>(qint64(count), 1, 120); });
}

void setFps(const Binding& b, double fps) {
  // Clamped first, then rounded: 12.5 becomes 13 and 45 becomes 30.
  write(b, [&](Badge& x) { x.fps = double(std::lround(std::clamp(fps, 1.0, 30.0))); });
}

int countOnSide(const QList<Badge>& list, bool right) {
  return int(std::count_if(list.begin(), list.end(), [&](const Badge& b) { return b.right == right; }));
}

bool add(QList<Badge>& list, const Badge& badge) {
  if (countOnSide(list, badge.right) >= kPerSide) return false;
  list.append(badge);
  return true;
}

std::optional<QUuid> droppedId(const QStringList& texts) {
  if (texts.isEmpty()) return std::nullopt;
  const QString& t = texts.first();
  // Standard form only: 36 characters, no braces.
  if (t.size() != 36) return std::nullopt;
  // fromString() gives a null id for text that is not a UUID, so the all-zero id is refused along
  // with it.
  const QUuid id = QUuid::fromString(t);
  if (id.isNull()) return std::nullopt;
  return id;
}

void dropOnTile(QList<Badge>& list, const QUuid& dropped, const QUuid& target) {
  swapBadges(list, dropped, target);
}

void dropOnSlot(QList<Badge>& list, const QUuid& dropped, bool right) {
  moveBadge(list, dropped, right);
}

// Leaves the file alone; the caller gets the path to discard. Nothing comes back both when no
// badge matched and when the first match had no picture.
std::optional<QString> remove(QList<Badge>& list, const QUuid& id) {
  std::optional<QString> image;
  for (const Badge& b : list)
    if (b.id == id) {
      image = b.image;
      break;
    }
  list.removeIf([&](const Badge& b) { return b.id == id; });
  return image;
}

QString tileKey(const QUuid& id) {
  // QUuid prints lower case, so a key must be made here to compare equal.
  return id.toString(QUuid::WithoutBraces).toUpper();
}

QString slotKey(bool right) {
  return right ? QStringLiteral("sidetrue") : QStringLiteral("sidefalse");
}

const QStringList& palette() {
  static const QStringList p = {"#FFFFFF", "#000000", "#FF453A", "#FF9F0A", "#FFD60A",
                                "#30D158", "#64D2FF", "#0A84FF", "#BF5AF2"};
  return p;
}

// The preset stays -1 when the plate is off or the colour is not in the palette; "#FF453A" gives
// 2. The match is by exact text, so "#ff453a" counts as custom.
Marks fillMarks(const Badge& b) {
  Marks m;
  m.none = b.plain.value_or(false);
  if (!m.none && b.color) m.preset = int(palette().indexOf(*b.color));
  m.custom = b.color && !palette().contains(*b.color);
  return m;
}

Marks inkMarks(const Badge& b) {
  Marks m;
  if (b.fg) m.preset = int(palette().indexOf(*b.fg));
  m.custom = b.fg && !palette().contains(*b.fg);
  return m;
}

void setFill(const Binding& b, const QString& hex) {
  write(b, [&](Badge& x) { x.color = hex; });
  // Unset rather than false, so the plate counts as not chosen and plainRule() may set it again.
  write(b, [](Badge& x) { x.plain.reset(); });
}

void setInk(const Binding& b, const QString& hex) {
  write(b, [&](Badge& x) { x.fg = hex; });
}

void setPlain(const Binding& b) {
  write(b, [](Badge& x) { x.plain = true; });
}

}  // namespace BadgeRules
