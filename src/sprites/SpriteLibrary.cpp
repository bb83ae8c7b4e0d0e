/*
 * Loads the sprite catalogue from a JSON resource and answers lookups from one parsed copy. all()
 * parses it on the first call and keeps the result; categories() and entry() both draw on that
 * list, so they agree with each other. The work is done by parse(), categoriesOf() and find(),
 * which depend only on their arguments.
 */
#include "sprites/SpriteLibrary.h"

#include "l10n/L10n.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace SpriteLibrary {

QString Entry::name() const {
  return L(title);
}

QString dir() {
  return QStringLiteral(":/Sprites");
}

QList<Entry> parse(const QByteArray& document) {
  const QJsonDocument doc = QJsonDocument::fromJson(document);
  if (!doc.isArray()) return {};
  QList<Entry> out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) return {};
    const QJsonObject o = v.toObject();
    const QJsonValue id = o.value("id"), category = o.value("category"), title = o.value("title"),
                     frames = o.value("frames"), fps = o.value("fps"), pixel = o.value("pixel");
    // An absent key gives an undefined value, which fails these type tests just as a wrong type
    // does.
    if (!id.isString() || !category.isString() || !title.isString() || !frames.isDouble() ||
        !fps.isDouble() || !pixel.isBool())
      return {};
    // A whole number of frames: 2.5 is not one.
    const double n = frames.toDouble();
    // Wholeness is the only test: 0 or -3 passes too, and Frames::strip() clamps a given count to
    // 1 through 240.
    if (n != double(qint64(n))) return {};
    out.append(
        {id.toString(), category.toString(), title.toString(), qint64(n), fps.toDouble(), pixel.toBool()});
  }
  return out;
}

// The result follows the fixed order, not the catalogue's. A title without entries is left out,
// and so is a category outside the five, such as "pets".
QStringList categoriesOf(const QList<Entry>& entries) {
  static const QStringList fixed = {QStringLiteral("AI"), QStringLiteral("Cày cuốc"),
                                    QStringLiteral("Dễ thương"), QStringLiteral("Robot"),
                                    QStringLiteral("Anime")};
  QStringList out;
  for (const QString& c : fixed)
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.category == c; }))
      out.append(c);
  return out;
}

// With duplicate ids the first entry wins.
std::optional<Entry> find(const QList<Entry>& entries, const QString& id) {
  for (const Entry& e : entries)
    if (e.id == id) return e;
  return std::nullopt;
}

const QList<Entry>& all() {
  // A failed open is kept as an empty list as well; it is not tried again during the run.
  static const QList<Entry> entries = [] {
    QFile f(dir() + QStringLiteral("/catalog.json"));
    if (!f.open(QIODevice::ReadOnly)) return QList<Entry>();
    return parse(f.readAll());
  }();
  return entries;
}

const QStringList& categories() {
  static const QStringList list = categoriesOf(all());
  return list;
}

std::optional<Entry> entry(const QString& id) {
  return find(all(), id);
}

}  // namespace SpriteLibrary
