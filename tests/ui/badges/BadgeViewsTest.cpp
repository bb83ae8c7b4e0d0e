// The badge views' models, driven from the shared settings the way the settings window drives them:
// boards add, open, swap and delete; the editor's pages write the badge live; the icon store puts
// sprites to use; a build tool's icon opens in the editor and is never lost.
#include "badges/BadgeFiles.h"
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "sprites/SpriteLibrary.h"
#include "support/TempHome.h"
#include "ui/badges/BadgeBoarding.h"
#include "ui/badges/BadgeEditing.h"
#include "ui/badges/BadgesPane.h"
#include "ui/badges/ColorPanel.h"
#include "ui/badges/IconStore.h"
#include "ui/badges/SymbolPicking.h"
#include "ui/settings/StoreLink.h"
#include "ui/settings/WatchListPane.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThread>

namespace {
class BadgeViews : public ::testing::Test {
 protected:
  // The settings are one shared object that outlives each test, so whatever an earlier test left
  // in them is cleared here. The L10n flag is global too, and TearDown puts it back.
  void SetUp() override {
    L10n::testing = true;
    settings.setBadges({});
    settings.setLockBadges({});
    settings.setToolIcons({});
    settings.setSeenTools({});
  }
  void TearDown() override { L10n::testing = false; }
  static void settle() {
    // Several passes, because an event handled in one pass may queue another that only the next
    // pass delivers.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static bool waitFor(const std::function<bool()>& c, int ms = 10000) {
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) {
      if (c()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(10);
    }
    // One last look after the deadline, so a condition that came true during the final sleep is
    // not reported as a failure.
    return c();
  }
  // Pulls out the keys the board gives its tiles. They double as the payload of a drag, which is
  // how the drop test uses them.
  static QStringList keys(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value("key").toString();
    return out;
  }
  static Badge badge(bool right, std::function<void(Badge&)> f = {}) {
    Badge b;
    b.right = right;
    if (f) f(b);
    return b;
  }
  // The order of these members matters: the pane is built on the store, and the board is a
  // reference into the pane, so each must come after what it needs.
  TempHome home;
  AppSettings& settings = AppSettings::shared();
  StoreLink store{nullptr};
  BadgesPane pane{store};
  BadgeBoarding& board = *pane.home();
};
}  // namespace

TEST_F(BadgeViews, AddingOpensTheEditorAndEveryPageWritesTheStoredBadgeLive) {
  EXPECT_TRUE(board.left().isEmpty() && board.right().isEmpty());
  EXPECT_TRUE(board.leftSlot() && board.rightSlot());
  EXPECT_FALSE(board.animated());
  board.debug("edit-badge");  // nothing to open on an empty board
  EXPECT_EQ(board.editor(), nullptr);

  board.add(false);
  ASSERT_EQ(settings.badges().size(), 1);
  // A new badge is stored at once with a star as its symbol, before the user picks anything. The
  // editor then works on that stored badge, which is why there is something to delete but nothing
  // to reset.
  const Badge fresh = settings.badges().first();
  EXPECT_EQ(fresh.symbol, "star.fill");
  EXPECT_FALSE(fresh.right);
  BadgeEditing* e = board.editor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->subtitle(), "Bên trái notch");
  EXPECT_EQ(e->page(), "symbol");
  EXPECT_FALSE(e->canReset());
  EXPECT_TRUE(e->canDelete());
  EXPECT_EQ(e->picker()->results().size(), 24);

  // The text page gives a symbol badge "Hi" at once; a badge with a text keeps it.
  e->open("text");
  EXPECT_EQ(settings.badges().first().text, "Hi");
  e->useText("abcdefghij");
  // A text is cut to eight characters on its way to the settings, so ten letters lose the last
  // two.
  EXPECT_EQ(settings.badges().first().text, "abcdefgh");
  // Just visiting the symbol page changes nothing. Only picking a symbol would replace the text,
  // so going back and forth keeps what was typed.
  e->open("symbol");
  e->open("text");
  EXPECT_EQ(settings.badges().first().text, "abcdefgh");
  EXPECT_EQ(e->inkTitle(), "Màu chữ");
  // The picture page leaves the badge alone until a picture comes, and keeps its highlight.
  e->open("image");
  EXPECT_EQ(e->page(), "image");
  EXPECT_EQ(e->contentName(), "text");
  EXPECT_EQ(e->dropText(), "Kéo ảnh vào đây");
  // The motion page gives the first sprite and drops the plate; the tile of that sprite is marked.
  e->open("motion");
  const Badge moving = settings.badges().first();
  EXPECT_EQ(moving.sprite, SpriteLibrary::all().first().id);
  EXPECT_EQ(moving.plain, true);
  EXPECT_FALSE(moving.text);
  EXPECT_FALSE(e->paintsInk());
  EXPECT_TRUE(board.animated());
  bool marked = false;
  for (const QVariant& t : e->sprites()) marked |= t.toMap().value("marked").toBool();
  EXPECT_TRUE(marked);
  // Style: presets mark and bring the plate back; the shape and border write at once.
  e->setFill("#0A84FF");
  // Choosing a fill has to clear the plain flag that the motion page set, or the new colour would
  // have no plate to show on.
  EXPECT_FALSE(settings.badges().first().plain);
  e->setRounded(true);
  e->setBorder(true);
  EXPECT_EQ(settings.badges().first().shape, BadgeShape::rounded);
  EXPECT_TRUE(settings.badges().first().border);
  EXPECT_TRUE(e->fill()[7].toMap().value("marked").toBool());

  // The board shows the badge on its side; a fifth on that side is refused.
  EXPECT_EQ(keys(board.left()).size(), 1);
  // One badge is already there, so the first three of these five adds succeed and the last two are
  // refused without an error; the left side then offers no empty slot.
  for (int i = 0; i < 5; ++i) board.add(false);
  EXPECT_EQ(settings.badges().size(), 4);
  EXPECT_FALSE(board.leftSlot());
}

TEST_F(BadgeViews, DeletingClosesTheEditorThenRemovesTheBadgeAndItsUnusedPicture) {
  // Importing the same file twice gives two separate copies. One badge can therefore lose its
  // picture while the other copy stays on disk.
  const QString shared = *BadgeFiles::importImage(fixturePath("badges/three.gif")).path;
  const QString own = *BadgeFiles::importImage(fixturePath("badges/three.gif")).path;
  const Badge a = badge(false, [&](Badge&b) { b.image = shared; }),
              b = badge(true, [&](Badge&x) { x.image = own; });
  settings.setBadges({a, b});
  settings.setLockBadges({badge(false, [&](Badge& x) { x.image = shared; })});
  // Each round opens the badge, removes it and checks two moments: the editor is gone at once, but
  // the list still has its old size, 2 and then 1, until the event loop has run. Without settle()
  // the second round would start on a list that still holds the first badge.
  for (const Badge& gone : {a, b}) {
    board.open(gone.id.toString());
    ASSERT_NE(board.editor(), nullptr);
    board.editor()->remove();
    EXPECT_EQ(board.editor(), nullptr);
    EXPECT_EQ(settings.badges().size(), gone.id == a.id ? 2 : 1);  // removed on the next turn
    settle();
  }
  EXPECT_TRUE(settings.badges().isEmpty());
  EXPECT_TRUE(QFile::exists(shared));  // the lock screen still shows it
  EXPECT_FALSE(QFile::exists(own));
  EXPECT_FALSE(board.animated());
}

TEST_F(BadgeViews, DropsSwapOrMoveAndTheHighlightFollowsTheLatestTarget) {
  const Badge l1 = badge(false), r1 = badge(true), r2 = badge(true);
  settings.setBadges({r1, l1, r2});
  const QString l1Key = keys(board.left()).first();
  // Text that is not a UUID is refused outright. A well-formed id that belongs to no badge counts
  // as a handled drop, yet leaves the list as it was.
  EXPECT_FALSE(board.dropOnTile({"not a uuid"}, l1Key));
  EXPECT_TRUE(board.dropOnTile({QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}, l1Key));
  EXPECT_EQ(settings.badges(), QList<Badge>({r1, l1, r2}));
  // Dropping the last right badge on the empty left slot changes its side and also its place in
  // the stored list, from index 2 to index 1.
  EXPECT_TRUE(board.dropOnSlot({keys(board.right()).last()}, false));
  EXPECT_EQ(settings.badges()[1].id, r2.id);
  EXPECT_FALSE(settings.badges()[1].right);
  EXPECT_EQ(keys(board.left()).first(), keys(board.left()).first());
  // B entered before A's leave arrives: B stays highlighted.
  board.enter("A");
  board.enter("B");
  board.leave("A");
  EXPECT_EQ(board.dropTarget(), "B");
  board.leave("B");
  EXPECT_EQ(board.dropTarget(), "");
}

TEST_F(BadgeViews, PicturesAreImportedOrRefusedWithAMessage) {
  settings.setBadges({badge(false)});
  board.debug("edit-badge");
  BadgeEditing* e = board.editor();
  ASSERT_NE(e, nullptr);
  // A file with a picture's name but no picture inside sets a message and leaves the badge without
  // an image. The next successful import clears the message.
  e->usePictureFile(QUrl::fromLocalFile(fixturePath("badges/not-a-picture.png")).toString());
  EXPECT_FALSE(e->problem().isEmpty());
  EXPECT_FALSE(settings.badges().first().image);
  // A strip 96 wide and 16 high is read as square frames, so 96 / 16 gives the six frames expected
  // below. The upper-case extension must be accepted too.
  QImage sheet(96, 16, QImage::Format_ARGB32);
  sheet.fill(Qt::blue);
  const QString path = home.path() + "/sheet.PNG";
  sheet.save(path, "PNG");
  e->useAnimationFile(path);
  EXPECT_TRUE(e->problem().isEmpty());
  Badge b = settings.badges().first();
  ASSERT_TRUE(b.image);
  EXPECT_TRUE(b.image->startsWith(BadgeFiles::folder()));
  EXPECT_EQ(b.frames, 6);
  EXPECT_TRUE(e->showStepper());
  EXPECT_EQ(e->rateText(), "10/giây");
  // The rate is stored as a whole number: 12.5 is rounded up to 13.
  e->setFps(12.5);
  EXPECT_EQ(settings.badges().first().fps, 13);
  // A still picture replaces the sheet; the sheet's copy is no longer used and goes.
  const QString sheetCopy = *b.image;
  e->usePictureFile(path);
  b = settings.badges().first();
  EXPECT_EQ(e->contentName(), "image");
  EXPECT_EQ(e->dropText(), "Kéo ảnh khác vào đây");
  EXPECT_FALSE(e->preview().isEmpty());
  EXPECT_FALSE(QFile::exists(sheetCopy));
}

TEST_F(BadgeViews, TheColourPanelReportsToItsLatestOpener) {
  settings.setBadges({badge(false), badge(true)});
  board.open(settings.badges()[0].id.toString());
  board.editor()->customColour("fill");
  EXPECT_EQ(ColorPanel::shared().color(), QColor(Qt::white));
  // Stands in for the user picking a colour. The alpha of 80 is dropped, because badge colours are
  // stored as plain #RRGGBB.
  ColorPanel::shared().changed(QColor(255, 0, 0, 80));
  EXPECT_EQ(settings.badges()[0].color, "#FF0000");
  board.open(settings.badges()[1].id.toString());
  board.editor()->customColour("ink");
  // The panel is shared, so opening it for the second badge's ink must take it away from the first
  // badge's fill. If the old connection stayed, this colour would also land on badge 0.
  ColorPanel::shared().changed(QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(settings.badges()[0].color, "#FF0000");
  EXPECT_EQ(settings.badges()[1].fg, "#123456");
  EXPECT_TRUE(board.editor()->inkCustom());
}

TEST_F(BadgeViews, TheLockCardShowsItsBoardOnlyWithOwnBadgesShown) {
  settings.setLockScreen(true);
  settings.setLockShows({LockContent::badge});
  settings.setLockOwnBadges(false);
  EXPECT_FALSE(pane.showLockBoard());
  // The last missing condition: the lock screen is on and badges are among its contents, but the
  // board also needs the lock screen to have badges of its own. Turning the lock screen off hides
  // the board again, whatever the other two say.
  pane.choose("badge", true);
  EXPECT_TRUE(pane.showLockBoard());
  settings.setLockScreen(false);
  EXPECT_FALSE(pane.showLockBoard());
  settings.setLockBatteryLeft(true);
  const auto battery = pane.rows()[1].toMap();
  EXPECT_EQ(battery.value("option"), "battery");
  // The switch value is the reverse of the setting: false means left. Choosing true therefore
  // clears lockBatteryLeft.
  EXPECT_FALSE(battery.value("value").toBool());  // shows "Trái"
  pane.choose("battery", true);
  EXPECT_FALSE(settings.lockBatteryLeft());
  pane.setShown("lock", true);
  // Showing the same item twice must act like showing it once, so a single hide is enough to
  // remove it.
  pane.setShown("lock", true);
  EXPECT_TRUE(settings.lockShows().contains(LockContent::lock));
  pane.setShown("lock", false);
  EXPECT_FALSE(settings.lockShows().contains(LockContent::lock));
}

TEST_F(BadgeViews, TheIconStoreFiltersAndPutsSpritesToUse) {
  IconStore icons{store};
  const auto& all = SpriteLibrary::all();
  const qsizetype notPets =
      std::count_if(all.begin(), all.end(), [](const auto& e) { return e.category != SpriteLibrary::kPets; });
  // Each case states its rule as a predicate, and the expected ids are gathered from the library
  // in library order. The comparison thus checks the order of the store as well as its content.
  struct Case {
    QString category, search;
    std::function<bool(const SpriteLibrary::Entry&)> expect;
  };
  const Case cases[] = {
      {"", "", [](const auto& e) { return e.category != SpriteLibrary::kPets; }},
      {"Robot", "", [](const auto& e) { return e.category == "Robot"; }},
      {"", "rObOt",
       [](const auto& e) {
         return e.category == "Robot" || e.name().contains("robot", Qt::CaseInsensitive);
       }},
      {"", "pets", [](const auto&) { return false; }},
      {"", "px-heart", [](const auto&) { return false; }},
      {"", " Trái tim", [](const auto&) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString(c.category + "|" + c.search).toStdString());
    icons.setCategory(c.category);
    icons.setSearch(c.search);
    QStringList want, got;
    for (const auto& e : all)
      if (c.expect(e)) want << e.id;
    for (const auto& e : icons.shown()) got << e.id;
    EXPECT_EQ(got, want);
    // The count covers all sprites that are not pets and does not shrink with the filter.
    EXPECT_EQ(icons.count(), QString("%1 biểu tượng động · Miễn phí").arg(notPets));
  }
  icons.setSearch("zzz");
  EXPECT_EQ(icons.empty(), "Không có biểu tượng nào khớp “zzz”.");
  // Four on the left: that side's entry is off, the add refuses, the right still works.
  settings.setBadges({badge(false), badge(false), badge(false), badge(false)});
  EXPECT_TRUE(icons.leftFull());
  icons.add("px-heart", false);
  EXPECT_EQ(settings.badges().size(), 4);
  // The same sprite may be added twice. Each add makes a badge with an id of its own, without
  // which the two could not be edited or moved separately.
  icons.add("px-heart", true);
  icons.add("px-heart", true);
  ASSERT_EQ(settings.badges().size(), 6);
  EXPECT_NE(settings.badges()[4].id, settings.badges()[5].id);
  EXPECT_EQ(settings.badges()[5].sprite, "px-heart");
  EXPECT_EQ(settings.badges()[5].plain, true);
  EXPECT_EQ(icons.justAdded(), "px-heart");
  // A tool's icon: the menu lists seen tools and the sprite is then in use.
  settings.setSeenTools({"make"});
  icons.use("px-robot", "tool", "make");
  EXPECT_EQ(settings.toolIcons().value("make").sprite, "px-robot");
  EXPECT_EQ(icons.justAdded(), "px-robot");
  // The tiles follow the search, and "zzz" is still set from above. Without clearing it the robot
  // would not be among them and the check would fail.
  icons.setSearch("");
  bool robotInUse = false;
  for (const QVariant& t : icons.tiles())
    if (t.toMap().value("id") == "px-robot") robotInUse = t.toMap().value("inUse").toBool();
  EXPECT_TRUE(robotInUse);
  // The mark for a fresh add goes away by itself after a while, so the test has to keep the event
  // loop running until it does.
  EXPECT_TRUE(waitFor([&] { return icons.justAdded().isEmpty(); }, 5000));
}

TEST_F(BadgeViews, AToolsIconOpensInTheEditorAndIsNeverLost) {
  AgentHooks agents;
  WatchListPane watch{store, agents};
  // Opening a tool without an icon stores a default one straight away, with a rounded shape, so
  // the editor has something to write to.
  watch.openTool("make");
  ASSERT_TRUE(settings.toolIcons().contains("make"));
  const Badge stored = settings.toolIcons().value("make");
  EXPECT_EQ(stored.shape, BadgeShape::rounded);
  BadgeEditing* e = watch.toolEditor();
  ASSERT_NE(e, nullptr);
  // A tool's icon is reset, not deleted, the opposite of a badge on the board. reset() further
  // down removes the stored entry and closes the editor.
  EXPECT_TRUE(e->canReset());
  EXPECT_FALSE(e->canDelete());
  EXPECT_EQ(e->subtitle(), "make");
  e->useSprite("px-coin");
  EXPECT_EQ(settings.toolIcons().value("make").sprite, "px-coin");
  e->done();
  EXPECT_EQ(watch.toolEditor(), nullptr);
  EXPECT_TRUE(settings.toolIcons().contains("make"));  // closing keeps the icon
  watch.openTool("make");
  EXPECT_EQ(settings.toolIcons().value("make").sprite, "px-coin");  // opening again changes nothing
  watch.toolEditor()->reset();
  EXPECT_FALSE(settings.toolIcons().contains("make"));
  EXPECT_EQ(watch.toolEditor(), nullptr);
}

// GNOME's and KDE's lockers cover every other window: the lock-screen switch says so there, and
// nowhere else.
TEST(BadgeLockNote, ShownWhereTheDesktopsLockerHidesTheBadges) {
  // The desktop name may be a colon-separated list, as in XDG_CURRENT_DESKTOP, so "ubuntu:GNOME"
  // must count as GNOME. An empty or unknown name gets no note.
  const struct {
    const char* desktop;
    bool note;
  } cases[] = {{"GNOME", true}, {"ubuntu:GNOME", true}, {"KDE", true}, {"XFCE", false}, {"X-Cinnamon", false},
               {"", false},     {"sway", false}};
  for (const auto& c : cases) EXPECT_EQ(!BadgesPane::lockNoteFor(c.desktop).isEmpty(), c.note) << c.desktop;
  EXPECT_EQ(BadgesPane::lockNoteFor("KDE"), L("Màn hình khoá của desktop này không hiện mục này"));
}
