#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The built-in sprites shipped under :/Sprites/: "catalog.json" and one PNG strip per sprite. Read
// once on first use; any fault in the file leaves the catalogue empty.
namespace SpriteLibrary {
struct Entry {
  QString id;
  QString category;  // one of the five titles, or "pets" for a strip of 8 poses of 4 frames
  QString title;     // source text, also the translation key
  qint64 frames = 0;
  double fps = 0;
  bool pixel = false;
  QString name() const;  // the title in the user's language
  bool operator==(const Entry&) const = default;
};

inline const QString kPets = QStringLiteral("pets");

QString dir();  // ":/Sprites"
const QList<Entry>& all();
const QStringList& categories();
std::optional<Entry> entry(const QString& id);

// The pieces, for a test's catalogue: every entry or none at all.
QList<Entry> parse(const QByteArray& document);
QStringList categoriesOf(const QList<Entry>& entries);
std::optional<Entry> find(const QList<Entry>& entries, const QString& id);
}  // namespace SpriteLibrary
