// The symbol catalogue: every name the program uses draws, and the picker's search behaves.
#include "badges/SymbolLibrary.h"
#include "l10n/L10n.h"
#include "notch/SymbolImages.h"
#include "settings/ModuleID.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {
// True when the picture has at least one pixel that is not transparent.
bool drawn(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

// Dotted texts that are not symbols: identifiers, preference keys, file names, agents' event names.
bool notASymbol(const QString& s) {
  static const QRegularExpression id(QStringLiteral("^(com|org|ai|local|io|net|fr|permission)\\."));
  static const QRegularExpression file(QStringLiteral(
      "\\.(log|db|x|json|txt|plist|pdf|zip|part|crdownload|tar|new|old|py)$|\\.so(\\.[0-9]+)*$"));
  static const QStringList keys{"analytics.off",     "app.language",   "calendar.folders",
                                "items.unreadable",  "permission.ask", "py.test",
                                "quillmaren.sounds", "quillmaren.app", "quillmaren.media",
                                "application.id",    "pip3.11",        "media.hardwaremediakeys.enabled"};
  if (s.startsWith(QLatin1String("layer."))) return true;      // Qt Quick item properties named in bindings
  if (s.endsWith(QLatin1String(".example.org"))) return true;  // example host names
  return id.match(s).hasMatch() || file.match(s).hasMatch() || keys.contains(s);
}

// Every symbol name written in the sources and resources: dotted texts anywhere, and undotted
// ones handed to a symbol (C++ `symbol…` assignments, QML `name:` of a Symbol).
QMap<QString, QString> namesInSources() {
  const QString root = qEnvironmentVariable("QM_SOURCE_DIR");
  static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
  static const QRegularExpression dotted(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z0-9]+)+$"));
  static const QRegularExpression cppSymbol(
      QStringLiteral("\\b(symbol|symbolName|artSymbol)\\s*=(?!=)|\\bsymbol\\s*\\("));
  static const QRegularExpression qmlSymbol(QStringLiteral("\\bname:"));
  static const QStringList undottedWords{"symbol", "white", "shelf", "events", "mirror", "build",
                                         "test",   "make",  "bun",   "nox",    "tox"};
  QMap<QString, QString> out;
  for (const QString& folder : {QStringLiteral("/src"), QStringLiteral("/resources")}) {
    QDirIterator it(root + folder, {"*.cpp", "*.h", "*.qml", "*.json"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The self-check's fixtures are data (host names, file names), not names drawn.
      if (path.contains(QLatin1String("/l10n/")) || path.contains(QLatin1String("/src/selftest/")) ||
          path.endsWith(QLatin1String("catalogue.json")))
        continue;
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) continue;
      int n = 0;
      const bool qml = path.endsWith(QLatin1String(".qml"));
      for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        ++n;
        const bool symbolLine = qml ? qmlSymbol.match(line).hasMatch() : cppSymbol.match(line).hasMatch();
        for (auto m = literal.globalMatch(line); m.hasNext();) {
          const QString s = m.next().captured(1);
          const bool isDotted = dotted.match(s).hasMatch();
          if (isDotted ? notASymbol(s) : (!symbolLine || undottedWords.contains(s))) continue;
          out.insert(s, path.mid(root.size() + 1) + QLatin1Char(':') + QString::number(n));
        }
      }
    }
  }
  return out;
}
}  // namespace

TEST(SymbolLibrary, EveryNameUsedDraws) {
  ASSERT_FALSE(qEnvironmentVariable("QM_SOURCE_DIR").isEmpty());
  QMap<QString, QString> used = namesInSources();
  ASSERT_GT(used.size(), 40) << "the scan found too few names to be looking in the right place";
  for (const QString& name : SymbolLibrary::suggested()) used.insert(name, "suggested");
  for (const ModuleID m : ModuleID::allCases()) used.insert(m.symbol(), "module " + m.rawValue());
  for (const auto& c : SymbolLibrary::pickerCategories()) used.insert(c.icon, "category " + c.key);
  for (auto it = used.begin(); it != used.end(); ++it) {
    SCOPED_TRACE(QString(it.key() + " at " + it.value()).toStdString());
    EXPECT_FALSE(SymbolLibrary::iconPath(it.key()).isEmpty()) << "no icon for this symbol name";
    EXPECT_TRUE(drawn(SymbolImages::draw(it.key(), Qt::white, QSize(24, 24))));
  }
}

TEST(SymbolLibrary, EveryCatalogueNameDrawsInItsColour) {
  ASSERT_GT(SymbolLibrary::all().size(), 100);
  for (const QString& name : SymbolLibrary::all()) {
    SCOPED_TRACE(name.toStdString());
    const QImage image = SymbolImages::draw(name, QColor(255, 0, 0), QSize(32, 32));
    ASSERT_TRUE(drawn(image));
    // The set draws in the current colour: no pixel comes out in another hue.
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 0) {
          ASSERT_EQ(c.green() + c.blue(), 0);
        }
      }
    }
  }
  EXPECT_FALSE(drawn(SymbolImages::draw("no.such.symbol", Qt::white, QSize(16, 16))));
  EXPECT_EQ(SymbolLibrary::setLicence(), "MIT");
  EXPECT_FALSE(SymbolLibrary::setVersion().isEmpty());
}

// Symbols named for a mark inside a shape show the mark: a hole through the fill at its middle,
// with the fill around it.
TEST(SymbolLibrary, MarkedShapesShowTheirMark) {
  for (const char* name : {"xmark.octagon.fill", "xmark.circle.fill"}) {
    SCOPED_TRACE(name);
    const QImage image = SymbolImages::draw(name, Qt::white, QSize(48, 48));
    EXPECT_EQ(qAlpha(image.pixel(24, 24)), 0) << "no mark through the middle";
    EXPECT_GT(qAlpha(image.pixel(24, 10)), 200) << "no fill round the mark";
    EXPECT_GT(qAlpha(image.pixel(10, 24)), 200) << "no fill round the mark";
  }
}

TEST(SymbolLibrary, SearchAsThePickerRunsIt) {
  EXPECT_TRUE(SymbolLibrary::search("star", "all").contains("star.fill"));
  EXPECT_TRUE(SymbolLibrary::search("", "weather").contains("cloud.fill"));
  EXPECT_EQ(SymbolLibrary::search("  Star\t", "all"), SymbolLibrary::search("star", "all"));
  EXPECT_EQ(SymbolLibrary::search("", "suggested"), SymbolLibrary::suggested());
  EXPECT_EQ(SymbolLibrary::suggested().size(), 24);
  EXPECT_EQ(SymbolLibrary::search("", "all"), SymbolLibrary::all());
  EXPECT_TRUE(SymbolLibrary::search("", "no-such-category").isEmpty());
  EXPECT_EQ(SymbolLibrary::pickerCategories().first(), (SymbolLibrary::Category{"suggested", "star.circle"}));
  EXPECT_EQ(SymbolLibrary::titles().value("weather"), L("Thời tiết"));
  EXPECT_FALSE(SymbolLibrary::titles().contains("zodiac"));

  // A small catalogue shows the rules: keyword hits stay in catalogue order, categories filter,
  // excluded ids never become categories, broken parts fall back.
  const SymbolLibrary::Lists l = SymbolLibrary::parse(R"({
    "all": ["bolt.fill", "cloud.fill", "sun.max.fill"],
    "byCategory": {"cloud.fill": ["weather"], "sun.max.fill": ["weather"]},
    "keywords": {"bolt.fill": ["lightning", "storm"], "cloud.fill": ["storm"]},
    "categories": [{"key": "weather", "icon": "cloud.fill"}, {"key": "draw", "icon": "x"}, {"icon": "y"}]})");
  EXPECT_EQ(SymbolLibrary::search(l, "storm", "all"), QStringList({"bolt.fill", "cloud.fill"}));
  EXPECT_EQ(SymbolLibrary::search(l, "storm", "weather"), QStringList({"cloud.fill"}));
  EXPECT_EQ(SymbolLibrary::search(l, "", "weather"), QStringList({"cloud.fill", "sun.max.fill"}));
  EXPECT_EQ(SymbolLibrary::search(l, "storm", "suggested"), QStringList({"bolt.fill", "cloud.fill"}));
  EXPECT_EQ(l.categories, QList<SymbolLibrary::Category>({{"weather", "cloud.fill"}}));
  const SymbolLibrary::Lists broken =
      SymbolLibrary::parse(R"({"all": [1, 2], "byCategory": [], "categories": 3})");
  EXPECT_EQ(broken.all, SymbolLibrary::suggested());
  EXPECT_TRUE(broken.byCategory.isEmpty());
  EXPECT_TRUE(broken.categories.isEmpty());
  EXPECT_EQ(SymbolLibrary::search(broken, "star", "all"), QStringList({"star.fill"}));
}
