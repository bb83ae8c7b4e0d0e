/*
 * Turns a JSON catalogue of symbol names into lookup tables and answers searches over them.
 * parse() builds one Lists value from a document, putting a default in place of what it cannot
 * use. lists() runs it once on the shipped resource and keeps the result, which the accessors,
 * iconPath() and the two-argument search() read. The three-argument search() works on the Lists it
 * is handed. Titles come from a table in the code, not from the catalogue.
 */
#include "badges/SymbolLibrary.h"

#include "l10n/L10n.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const char* const kCatalogue = ":/symbols/catalogue.json";
const char* const kIcons = ":/symbols/icons/";

// Ids never offered as categories, whatever the catalogue lists.
bool dropped(const QString& key) {
  // parse() applies this to the category list alone: byCategory keeps these ids, so search() still
  // filters by one if asked.
  return key == QLatin1String("whatsnew") || key == QLatin1String("draw") ||
         key == QLatin1String("variable") || key == QLatin1String("multicolor");
}

// All or nothing: one element that is not a string rejects the whole array. An empty array gives
// an empty list but ["a", 1] gives nullopt, and only the second makes parse() fall back to
// suggested().
std::optional<QStringList> strings(const QJsonValue& v) {
  if (!v.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isString()) return std::nullopt;
    out.append(e.toString());
  }
  return out;
}

// A single bad entry empties the whole map: {"a": ["x"], "b": 3} gives no entry for "a" either.
QHash<QString, QStringList> stringLists(const QJsonValue& v) {
  QHash<QString, QStringList> out;
  if (!v.isObject()) return out;
  const QJsonObject o = v.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const auto list = strings(it.value());
    if (!list) return {};
    out.insert(it.key(), *list);
  }
  return out;
}
}  // namespace

// Serves both as the answer to an empty query in "suggested" and as the full name list when the
// catalogue has no usable one.
const QStringList& SymbolLibrary::suggested() {
  static const QStringList names{"star.fill",        "heart.fill",          "bolt.fill",
                                 "flame.fill",       "pawprint.fill",       "face.smiling",
                                 "leaf.fill",        "moon.fill",           "sun.max.fill",
                                 "music.note",       "gamecontroller.fill", "cup.and.saucer.fill",
                                 "sparkles",         "hammer.fill",         "terminal.fill",
                                 "cpu.fill",         "brain.head.profile",  "wrench.and.screwdriver.fill",
                                 "shippingbox.fill", "server.rack",         "cloud.fill",
                                 "rocket.fill",      "gearshape.fill",      "globe"};
  return names;
}

SymbolLibrary::Lists SymbolLibrary::parse(const QByteArray& document) {
  Lists l;
  // Malformed or empty input gives a null document, whose object() is empty; each lookup below
  // then takes its default, so there is no error to report.
  const QJsonObject doc = QJsonDocument::fromJson(document).object();
  l.all = strings(doc.value(QLatin1String("all"))).value_or(suggested());
  l.byCategory = stringLists(doc.value(QLatin1String("byCategory")));
  l.keywords = stringLists(doc.value(QLatin1String("keywords")));
  const QJsonValue cats = doc.value(QLatin1String("categories"));
  if (cats.isArray()) {
    for (const QJsonValue& e : cats.toArray()) {
      const QJsonObject o = e.toObject();
      // Here a bad entry is skipped alone and the others stay. An element that is not an object
      // became an empty one above and fails this test too.
      if (!o.value(QLatin1String("key")).isString() || !o.value(QLatin1String("icon")).isString()) continue;
      const QString key = o.value(QLatin1String("key")).toString();
      if (dropped(key)) continue;
      l.categories.append({key, o.value(QLatin1String("icon")).toString()});
    }
  }
  const QJsonObject files = doc.value(QLatin1String("files")).toObject();
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it.value().isString()) l.files.insert(it.key(), it.value().toString());
  l.version = doc.value(QLatin1String("version")).toString();
  l.licence = doc.value(QLatin1String("licence")).toString();
  return l;
}

const SymbolLibrary::Lists& SymbolLibrary::lists() {
  // A function-local static is initialised once, even with several threads calling. If the
  // resource cannot be opened, parse() gets an empty array and yields its defaults.
  static const Lists l = [] {
    QFile f(QString::fromLatin1(kCatalogue));
    return parse(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
  }();
  return l;
}

const QStringList& SymbolLibrary::all() {
  return lists().all;
}
const QHash<QString, QStringList>& SymbolLibrary::byCategory() {
  return lists().byCategory;
}
const QHash<QString, QStringList>& SymbolLibrary::keywords() {
  return lists().keywords;
}
const QList<SymbolLibrary::Category>& SymbolLibrary::categories() {
  return lists().categories;
}
const QList<SymbolLibrary::Category>& SymbolLibrary::pickerCategories() {
  static const QList<Category> c = [] {
    QList<Category> out{{QStringLiteral("suggested"), QStringLiteral("star.circle")}};
    out.append(categories());
    return out;
  }();
  return c;
}

QHash<QString, QString> SymbolLibrary::titles() {
  static const char* const table[][2] = {{"suggested", "Gợi ý"},
                                         {"all", "Tất cả"},
                                         {"communication", "Liên lạc"},
                                         {"weather", "Thời tiết"},
                                         {"maps", "Bản đồ"},
                                         {"objectsandtools", "Đồ vật"},
                                         {"devices", "Thiết bị"},
                                         {"cameraandphotos", "Ảnh"},
                                         {"gaming", "Trò chơi"},
                                         {"connectivity", "Kết nối"},
                                         {"transportation", "Đi lại"},
                                         {"automotive", "Xe"},
                                         {"accessibility", "Trợ năng"},
                                         {"privacyandsecurity", "Bảo mật"},
                                         {"human", "Con người"},
                                         {"home", "Nhà"},
                                         {"fitness", "Thể thao"},
                                         {"nature", "Thiên nhiên"},
                                         {"editing", "Chỉnh sửa"},
                                         {"textformatting", "Văn bản"},
                                         {"media", "Đa phương tiện"},
                                         {"keyboard", "Bàn phím"},
                                         {"commerce", "Mua bán"},
                                         {"time", "Thời gian"},
                                         {"health", "Sức khoẻ"},
                                         {"shapes", "Hình"},
                                         {"arrows", "Mũi tên"},
                                         {"indices", "Số, chữ"},
                                         {"math", "Toán"}};
  QHash<QString, QString> out;
  // The source titles hold accented letters, hence fromUtf8. An id outside the table gets no
  // entry.
  for (const auto& row : table) out.insert(QString::fromUtf8(row[0]), L(QString::fromUtf8(row[1])));
  return out;
}

QStringList SymbolLibrary::search(const QString& query, const QString& category) {
  return search(lists(), query, category);
}

// Keeps the order of l.all and takes a name once however many of its keywords match. The query is
// lower-cased, but names and keywords are compared as stored: " Star " becomes "star" and finds
// "star.fill".
QStringList SymbolLibrary::search(const Lists& l, const QString& query, const QString& category) {
  // Blanks and tabs go from both ends; line breaks stay.
  QString q = query;
  auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
  while (!q.isEmpty() && blank(q.front())) q.remove(0, 1);
  while (!q.isEmpty() && blank(q.back())) q.chop(1);
  q = q.toLower();
  // This answer does not consult l, so it may hold names that l.all lacks.
  if (category == QLatin1String("suggested") && q.isEmpty()) return suggested();
  // Once text is typed, "suggested" searches the whole catalogue just as "all" does.
  const bool filter = category != QLatin1String("all") && category != QLatin1String("suggested");
  QStringList out;
  for (const QString& name : l.all) {
    // A name with no byCategory entry yields an empty list here, so it shows up only when no
    // filter applies.
    if (filter && !l.byCategory.value(name).contains(category)) continue;
    bool take = q.isEmpty() || name.contains(q);
    if (!take) {
      for (const QString& k : l.keywords.value(name))
        if (k.contains(q)) {
          take = true;
          break;
        }
    }
    if (take) out.append(name);
  }
  return out;
}

QString SymbolLibrary::iconPath(const QString& name) {
  const QString file = lists().files.value(name);
  // An unlisted name and one with an empty file name both give an empty path; "x.svg" would give
  // ":/symbols/icons/x.svg".
  return file.isEmpty() ? QString() : QString::fromLatin1(kIcons) + file;
}

QString SymbolLibrary::setVersion() {
  return lists().version;
}

QString SymbolLibrary::setLicence() {
  return lists().licence;
}
