#include "ModelTestSupport.h"

#include "model/Presets.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "store/WatchStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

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

// What starts the read of a list stored too large to read before the island's first frame.
struct LaterRead {
  const char* what;
  std::function<void(Model&)> start;
};
const LaterRead kLaterReads[] = {
    {"the first frame drawn", [](Model& m) { m.readStoredLater(); }},
    {"the second tick", [](Model& m) { m.tick(); }},
};

// A hostile list (17 MB of items) holds up neither the first frame nor anything after it: it is left
// unread until the island shows, then never decoded: the presets stand in, the stored bytes are moved
// aside whole, and the log says why.
TEST_F(Persistence, AHugeListIsKeptAsideUnread) {
  QList<WatchItem> many;
  for (int i = 0; i < 2001; ++i)
    many << item(QString("P%1 ").arg(i) + QString(150, u'x'), WatchItem::Kind::process, "p");
  const QByteArray tooMany = Model::encodeItems(many);
  ASSERT_LT(tooMany.size(), WatchStore::kMaxItemsBytes);
  ASSERT_GT(tooMany.size(), WatchStore::kReadLaterBytes);
  QByteArray tooLarge =
      Model::encodeItems({item(QString(WatchStore::kMaxItemsBytes, u'n'), WatchItem::Kind::app)});
  for (const QByteArray& stored : {tooMany, tooLarge}) {
    for (const LaterRead& later : kLaterReads) {
      for (const QString& f : keptFiles()) QFile::remove(Paths::prefsFolder() + "/" + f);
      Prefs::standard().set("items", stored);
      Model& m = make();
      EXPECT_TRUE(m.items().isEmpty()) << "read before the first frame";
      EXPECT_TRUE(keptFiles().isEmpty()) << "copied aside before the first frame";
      EXPECT_EQ(Prefs::standard().data("items"), stored);
      later.start(m);
      EXPECT_EQ(m.items(), presets().mid(0, 2)) << later.what;
      const QStringList kept = keptFiles();
      ASSERT_EQ(kept.size(), 1) << later.what;
      QFile f(Paths::prefsFolder() + "/" + kept.first());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.read(64), stored.left(64));
      EXPECT_EQ(f.size(), stored.size());
      // Moved, not copied: later starts and preference writes no longer carry it.
      EXPECT_FALSE(Prefs::standard().contains("items"));
      Prefs::resetAll();
      EXPECT_FALSE(Prefs::standard().contains("items")) << "not on disk either";
      model.reset();
    }
  }
  const QByteArray log = home.read(".local/state/Quillmaren/logs/store.log");
  EXPECT_TRUE(log.contains("watch list of 2001 items is over the 2000-item limit")) << log.constData();
  EXPECT_TRUE(log.contains("-byte limit: not read")) << log.constData();
}

// A large list that is fine is read once the island shows; an edit made before that is added to
// it, never saved in its place.
TEST_F(Persistence, ALargeListIsReadAfterTheFirstFrameAndNotSavedOver) {
  QList<WatchItem> large;
  for (int i = 0; i < 600; ++i)
    large << item(QString("P%1 ").arg(i) + QString(500, u'x'), WatchItem::Kind::process, "p");
  const QByteArray stored = Model::encodeItems(large);
  ASSERT_GT(stored.size(), WatchStore::kReadLaterBytes);
  const WatchItem added = item("Added early", WatchItem::Kind::codex);
  QList<LaterRead> starts(std::begin(kLaterReads), std::end(kLaterReads));
  starts.append({"an edit", [&](Model& m) { m.setItems({added}); }});
  for (const LaterRead& later : starts) {
    Prefs::standard().set("items", stored);
    Model& m = make();
    EXPECT_TRUE(m.items().isEmpty()) << later.what;
    later.start(m);
    const QList<WatchItem> want = later.what == QString("an edit") ? large + QList<WatchItem>{added} : large;
    EXPECT_EQ(m.items(), want) << later.what;
    EXPECT_EQ(*WatchItem::fromJsonArray(*parseJsonArray(*Prefs::standard().data("items"))), want)
        << later.what;
    model.reset();
  }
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

// The application's store puts its first tick and the installed agents' look-up off until the
// island's first frame, or until its first timer tick when no frame is reported; either way they
// run once, and the agent comes in as it would have at construction.
TEST_F(Persistence, FirstTickAndInstalledAgentsWaitForTheFirstFrame) {
  const QString bin = home.write(".local/bin/gemini", "#!/bin/sh\n");
  QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const LaterRead& later : kLaterReads) {
    Prefs::standard().remove("addedAgents");
    Prefs::standard().remove("items");
    model = std::make_unique<Model>(recording(), nullptr, Model::FirstTick::afterFirstFrame);
    Model& m = *model;
    EXPECT_EQ(m.ticks(), 0) << later.what;
    EXPECT_TRUE(m.startPending()) << later.what;
    auto names = [&m] {
      QStringList n;
      for (const WatchItem& i : m.items()) n << i.name;
      return n;
    };
    EXPECT_FALSE(names().contains("Gemini CLI")) << later.what << ": looked up before the frame";
    later.start(m);
    EXPECT_FALSE(m.startPending()) << later.what;
    EXPECT_GE(m.ticks(), 1) << later.what;
    EXPECT_TRUE(names().contains("Gemini CLI")) << later.what << ": " << names().join(',').toStdString();
    const int ticks = m.ticks();
    m.readStoredLater();  // a frame reported after the timer's tick changes nothing
    EXPECT_EQ(m.ticks(), ticks) << later.what;
    model.reset();
  }
}
