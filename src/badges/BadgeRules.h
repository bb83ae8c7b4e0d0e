#pragma once
#include "model/Badge.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

// The rules behind the badge board and the badge editor, apart from their views.
namespace BadgeRules {

inline constexpr int kPerSide = 4;
inline constexpr int kMaxTextLength = 8;  // user-perceived characters

// What a badge shows, in sidebar order; the raw value is the page's title.
enum class Content { symbol, text, image, motion };
QString rawValue(Content c);
std::optional<Content> contentFromRaw(const QString& raw);
QString hint(Content c);  // source text
QString sideSymbol(Content c);
Content contentOf(const Badge& b);
bool animated(const Badge& b);

// The badge a new add slot, a tool or an item starts from.
Badge newBadge(bool right);
// The stand-in an editor draws once its badge is gone.
Badge placeholder();

// The first `kMaxTextLength` grapheme clusters of a text.
QString clipText(const QString& text);
// Frames of a sheet by its pixel size: square frames as tall as the sheet, at least one.
qint64 sheetFrames(int width, int height);

// The edited badge: read it, write it (each write is one change the owner sees).
struct Binding {
  std::function<Badge()> get;
  std::function<void(const Badge&)> set;
  std::function<void(const std::optional<QString>&)> discard;  // a picture the badge no longer uses
};
void useSymbol(const Binding& b, const QString& name);
void useText(const Binding& b, const QString& text);
void usePicture(const Binding& b, const QString& path);
void useSprite(const Binding& b, const QString& id);
// A GIF, or a PNG sheet whose frames are read from its size.
void useAnimation(const Binding& b, const QString& path);
void setFrames(const Binding& b, double count);  // at least 1, at most 120
void setFps(const Binding& b, double fps);       // rounded, halves away from zero

// Board: every operation changes the list or returns false/nothing.
int countOnSide(const QList<Badge>& list, bool right);
bool add(QList<Badge>& list, const Badge& badge);  // refuses a fifth on a side
// The first dropped text as a badge id in standard form, or nothing.
std::optional<QUuid> droppedId(const QStringList& texts);
void dropOnTile(QList<Badge>& list, const QUuid& dropped, const QUuid& target);
void dropOnSlot(QList<Badge>& list, const QUuid& dropped, bool right);
// Removes every badge with the id; the picture the first one held.
std::optional<QString> remove(QList<Badge>& list, const QUuid& id);
// A drop target's key: the id's text, or "side" + "true"/"false".
QString tileKey(const QUuid& id);
QString slotKey(bool right);

// Style swatches.
const QStringList& palette();
struct Marks {
  bool none = false;  // the no-plate swatch (fill row only)
  int preset = -1;    // index into the palette
  bool custom = false;
};
Marks fillMarks(const Badge& b);
Marks inkMarks(const Badge& b);
void setFill(const Binding& b, const QString& hex);  // a colour brings the plate back
void setInk(const Binding& b, const QString& hex);
void setPlain(const Binding& b);

}  // namespace BadgeRules
