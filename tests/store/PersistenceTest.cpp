#include "ModelTestSupport.h"

#include "model/Presets.h"
#include "platform/Paths.h"
#include "store/WatchStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using Persistence = StoreTest;

namespace {
WatchItem item(const QString& name, WatchItem::Kind kind, const QString& process = {}) {
  WatchItem i;
  i.id = QUuid::createUuid();
  i.name = name;
  i.kind = kind;
  i.process = process;
  i.enabled = true;
  return i;
}

QStringList keptFiles() {
  return QDir(Paths::prefsFolder()).entryList({QStringLiteral("items.unreadable-*")}, QDir::Files);
}
}  // namespace

TEST_F(Persistence, EmptyPreferencesStartWithTheFirstTwoPresetsUnsaved) {
  Model& m = make();
  EXPECT_EQ(m.items(), presets().mid(0, 2));
  EXPECT_FALSE(Prefs::standard().contains("items"));
}

TEST_F(Persistence, StoredFieldsRoundTrip) {
  const QString kept = home.write("shelf/kept.txt", "x");
  const QString gone = home.write("shelf/gone.txt", "x");
  {
    Model& m = make();
    m.setItems({item("Goose", WatchItem::Kind::process, "goose"), item("Editor", WatchItem::Kind::app)});
    m.dismiss("E1");
    m.dismiss("E2");
    m.addToShelf({QUrl::fromLocalFile(kept), QUrl::fromLocalFile(gone)});
  }
  QFile::remove(gone);
  const QList<WatchItem> saved = model->items();
  model.reset();
  Model& again = make();
  EXPECT_EQ(again.items(), saved);
  EXPECT_EQ(again.dismissedEvents(), (QSet<QString>{"E1", "E2"}));
  EXPECT_EQ(again.shelf(), QList<QUrl>{QUrl::fromLocalFile(kept)});
  // The stored shelf keeps the vanished path until the shelf next changes.
  EXPECT_EQ(Prefs::standard().stringArray("shelf")->size(), 2);
}

TEST_F(Persistence, StoredClaudeProcessBecomesAClaudeItem) {
  WatchItem proc = item("Claude", WatchItem::Kind::process, "claude");
  WatchItem app = item("Claude app", WatchItem::Kind::app, "claude");
  Prefs::standard().set("items", Model::encodeItems({proc, app}));
  Model& m = make();
  EXPECT_EQ(m.items().at(0).kind, WatchItem::Kind::claude);
  EXPECT_EQ(m.items().at(1).kind, WatchItem::Kind::app);
}

TEST_F(Persistence, UndecodableListIsKeptAsideBeforeTheNextSave) {
  const struct {
    const char* label;
    QVariant stored;
  } cases[] = {
      {"bad element", QByteArray(R"([{"id":"not-a-uuid","name":"x"}])")},
      {"not json", QByteArray("\x01\x02garbage")},
      {"wrong type", QStringLiteral("a text where data belongs")},
  };
  for (const auto& c : cases) {
    for (const QString& f : keptFiles()) QFile::remove(Paths::prefsFolder() + "/" + f);
    Prefs::standard().set("items", c.stored);
    Model& m = make();
    EXPECT_EQ(m.items(), presets().mid(0, 2)) << c.label;
    m.setItems({item("New", WatchItem::Kind::codex)});  // the next save replaces "items"
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1) << c.label;
    QFile f(Paths::prefsFolder() + "/" + kept.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (c.stored.typeId() == QMetaType::QByteArray)
      EXPECT_EQ(bytes, c.stored.toByteArray()) << c.label;
    else
      EXPECT_TRUE(bytes.contains("a text where data belongs")) << c.label;
    model.reset();
  }
}

// A hostile list (17 MB of items) is never decoded: the start uses the presets, the stored bytes are
// kept aside whole, and the log says why.
TEST_F(Persistence, AHugeListIsKeptAsideUnread) {
  QList<WatchItem> many;
  for (int i = 0; i < 2001; ++i) many << item(QString("P%1").arg(i), WatchItem::Kind::process, "p");
  const QByteArray tooMany = Model::encodeItems(many);
  ASSERT_LT(tooMany.size(), WatchStore::kMaxItemsBytes);
  QByteArray tooLarge =
      Model::encodeItems({item(QString(WatchStore::kMaxItemsBytes, u'n'), WatchItem::Kind::app)});
  for (const QByteArray& stored : {tooMany, tooLarge}) {
    for (const QString& f : keptFiles()) QFile::remove(Paths::prefsFolder() + "/" + f);
    Prefs::standard().set("items", stored);
    Model& m = make();
    EXPECT_EQ(m.items(), presets().mid(0, 2));
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1);
    QFile f(Paths::prefsFolder() + "/" + kept.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), stored.size());
    model.reset();
  }
  const QByteArray log = home.read(".local/state/Quillmaren/logs/store");
  EXPECT_TRUE(log.contains("watch list of 2001 items is over the 2000-item limit")) << log.constData();
  EXPECT_TRUE(log.contains("-byte limit: not read")) << log.constData();
}

// Until the list is next saved every start finds the same unreadable value: it is kept once.
TEST_F(Persistence, TheSameUndecodableListIsKeptOnceOverRestarts) {
  Prefs::standard().set("items", QByteArray("\x01garbage"));
  for (int start = 0; start < 3; ++start) {
    make();
    model.reset();
    clock.advance(5);  // a later start would stamp a new name
  }
  EXPECT_EQ(keptFiles().size(), 1);
  // Said in the store's own log file, named like every other log.
  EXPECT_TRUE(QFileInfo(QDir(Paths::logFolder()).filePath("store.log")).isFile());

  Prefs::standard().set("items", QByteArray("\x02other garbage"));
  make();
  EXPECT_EQ(keptFiles().size(), 2) << "a different value is kept too";
}

TEST_F(Persistence, OneTimeAdditionOfInstalledAgentsRunsOnce) {
  Prefs::standard().remove("addedAgents");
  Prefs::standard().remove("addedLocalModels");
  // An installed command-line agent: an executable named after a preset's command.
  const QString bin = home.write(".local/bin/gemini", "#!/bin/sh\n");
  QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Model& m = make();
  auto names = [&] {
    QStringList n;
    for (const WatchItem& i : m.items()) n << i.name;
    return n;
  };
  EXPECT_TRUE(names().contains("Gemini CLI"));
  EXPECT_EQ(Prefs::standard().boolean("addedAgents"), true);
  EXPECT_EQ(Prefs::standard().boolean("addedLocalModels"), true);
  EXPECT_TRUE(Prefs::standard().contains("items"));
  EXPECT_GE(m.ticks(), 2);  // the append ran a tick before construction's own
  const int count = m.items().size();
  model.reset();
  Model& again = make();
  EXPECT_EQ(again.items().size(), count);
}
