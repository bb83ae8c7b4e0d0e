// The shelf, now-playing, call and mirror cards drawn offscreen: previews arrive, the cover and
// the seek bar show, the seek bar and the call buttons act; screenshots island-<card>.png.
#include "IslandScreens.h"
#include "l10n/L10n.h"
#include "notch/cards/FileThumbs.h"
#include "notch/cards/MirrorCamera.h"
#include "platform/Artwork.h"

#include <QBuffer>
#include <QTemporaryDir>

namespace {
QList<QQuickItem*> findItems(QQuickItem* root, const QString& name) {
  QList<QQuickItem*> out;
  if (!root) return out;
  if (root->objectName() == name) out << root;
  for (QQuickItem* child : root->childItems()) out << findItems(child, name);
  return out;
}

// Non-visual objects declared in the items under `root`.
template <typename T>
QList<T*> objectsUnder(QQuickItem* root) {
  QList<T*> out;
  if (!root) return out;
  out << root->findChildren<T*>(Qt::FindDirectChildrenOnly);
  for (QQuickItem* child : root->childItems()) out << objectsUnder<T>(child);
  return out;
}

QByteArray png(const QColor& colour, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Waits (running the event loop) until `done` holds.
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

QPoint centre(QQuickItem* item, double fx = 0.5) {
  return item->mapToScene(QPointF(item->width() * fx, item->height() / 2)).toPoint();
}
}  // namespace

TEST_F(IslandScreens, ShelfWithPreviews) {
  ThumbCache::shared().clear();
  IslandInputs& in = view->edit();
  in.shelf = {QUrl::fromLocalFile(home.write("Pictures/sunset.png", png(QColor(255, 0, 200), {640, 400}))),
              QUrl::fromLocalFile(home.write("Pictures/photo.jpg", png(QColor(0, 200, 255), {300, 300}))),
              QUrl::fromLocalFile(home.write("Documents/notes.txt", "notes")),
              QUrl::fromLocalFile(home.path() + "/Documents"),
              QUrl::fromLocalFile(home.path() + "/Desktop/quarterly-report-with-a-very-long-name.pdf")};
  shell.setExpanded(true);
  view->refresh();
  view->shelfToggle(in.shelf[1].toString());
  settle();
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  const QList<QQuickItem*> thumbs = findItems(top, "shelfThumb");
  ASSERT_EQ(thumbs.size(), 5);
  // The two pictures get their previews off the main thread; the rest keep their type icons.
  ASSERT_TRUE(waitFor([&] {
    int previewed = 0;
    for (QQuickItem* t : thumbs) previewed += t->property("previewed").toBool();
    return previewed == 2;
  }));
  const QImage image = shot("shelf");
  EXPECT_TRUE(holds(image, QColor(255, 0, 200))) << "no preview of the picture";
  ASSERT_NE(findItem(top, "shelf-open"), nullptr);  // something is picked: open is offered
  EXPECT_EQ(findItem(top, "shelfTitle")->property("text").toString(), L("Đã chọn {0}/{1}", 1, 5));

  // The tile's double click opens its file; the open button opens the picked one.
  doubleClick(panel, centre(findItems(top, "shelfTile")[2]));
  click(panel, centre(findItem(top, "shelf-open")));
  EXPECT_TRUE(actions.calls.contains("open file notes.txt")) << actions.calls.join(", ").toStdString();
  EXPECT_TRUE(actions.calls.contains("open file photo.jpg")) << actions.calls.join(", ").toStdString();
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

// Taking picked files off from the header changes the shelf at once; their tiles close up with the
// spring while the rest slide into place, then the card shows the shelf as it now is.
TEST_F(IslandScreens, ShelfRemovalSprings) {
  IslandInputs& in = view->edit();
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    in.shelf << QUrl::fromLocalFile(home.write(QString("Documents/") + name, "x"));
  shell.setExpanded(true);
  view->refresh();
  view->shelfToggle(in.shelf[0].toString());
  view->shelfToggle(in.shelf[2].toString());
  settle();
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  ASSERT_EQ(findItems(top, "shelfTile").size(), 3);
  const double keptX = findItems(top, "shelfTile")[1]->x();

  click(panel, centre(findItem(top, "shelf-remove")));
  ASSERT_FALSE(actions.calls.isEmpty());
  EXPECT_EQ(actions.calls.last(), "shelf 1");  // the store is told at once
  in.shelf = {in.shelf[1]};
  view->refresh();
  QCoreApplication::processEvents();
  QList<QQuickItem*> tiles = findItems(top, "shelfTile");
  ASSERT_EQ(tiles.size(), 3) << "the removed tiles vanished without their spring";
  EXPECT_TRUE(tiles[0]->property("leaving").toBool());
  EXPECT_FALSE(tiles[1]->property("leaving").toBool());
  EXPECT_TRUE(tiles[2]->property("leaving").toBool());
  EXPECT_EQ(tiles[1]->x(), keptX);  // from where it stood, it slides into the freed place
  settle(150);
  panel.grabWindow().save(artefacts() + "/island-shelf-removing.png");  // mid-spring, to look at
  settle();
  tiles = findItems(top, "shelfTile");
  ASSERT_EQ(tiles.size(), 1);
  EXPECT_EQ(tiles[0]->x(), 0);
  EXPECT_FALSE(tiles[0]->property("leaving").toBool());

  // A tile's menu entry takes its file off without the spring.
  view->removeFile(in.shelf[0].toString());
  EXPECT_EQ(actions.calls.last(), "shelf 0");
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(IslandScreens, NowPlayingWithCoverAndSeekBar) {
  const QUrl cover = Artwork::dataUrl(png(QColor(255, 120, 0), {300, 300}));
  ASSERT_FALSE(cover.isEmpty());
  view->edit().nowPlaying = PlayingNow{.title = "Midnight City",
                                       .artist = "M83",
                                       .source = "mpv",
                                       .appName = "mpv",
                                       .playing = false,
                                       .position = 61,
                                       .duration = 244,
                                       .canSeek = true,
                                       .artwork = cover};
  shell.setExpanded(true);
  view->refresh();
  settle();
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  QQuickItem* area = findItem(top, "seekArea");
  ASSERT_NE(area, nullptr);
  // Hovering shows the knob and the times; the shot shows the cover, the texts and the bar.
  mouse(panel, QEvent::MouseMove, centre(area, 0.3));
  settle(300);
  const QImage image = shot("now-playing");
  EXPECT_TRUE(holds(image, QColor(255, 120, 0))) << "no cover";
  EXPECT_TRUE(findItem(top, "seekElapsed")->isVisible());

  // A click on the bar seeks to that point of the track.
  click(panel, centre(area, 0.5));
  ASSERT_FALSE(actions.calls.isEmpty());
  EXPECT_TRUE(actions.calls.last().startsWith("seek 12")) << actions.calls.last().toStdString();
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(IslandScreens, CallAndMirrorCards) {
  // The call application is installed with its own icon.
  const QString icon = home.write("icons/zoom.png", png(QColor(45, 140, 255), {64, 64}));
  home.write(".local/share/applications/us.zoom.Zoom.desktop",
             "[Desktop Entry]\nType=Application\nName=Zoom\nExec=zoom\nIcon=" + icon.toUtf8() + "\n");
  view->edit().call =
      CallInput{"us.zoom.Zoom", true, true, QDateTime::currentDateTimeUtc().addSecs(-95), "Zoom"};
  view->edit().mirrorOn = true;
  shell.setExpanded(true);
  view->refresh();
  settle();
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  // This machine's cameras do not matter here: the mirror looks in an empty device folder.
  QTemporaryDir noDevices;
  const QList<MirrorCamera*> cameras = objectsUnder<MirrorCamera>(top);
  ASSERT_EQ(cameras.size(), 1);
  cameras.first()->setDevRoot(noDevices.path());
  const QImage image = shot("call-mirror");
  EXPECT_TRUE(holds(image, QColor(255, 69, 58))) << "no red muted microphone";
  EXPECT_TRUE(holds(image, QColor(45, 140, 255))) << "no application icon";
  EXPECT_EQ(findItem(top, "mirrorText")->property("text").toString(), L("Không tìm thấy camera"));
  EXPECT_FALSE(cameras.first()->capturing());

  // Each round button's tooltip is its caption.
  EXPECT_EQ(findItem(top, "callTip-mute")->property("text").toString(), L("Bật mic"));
  EXPECT_EQ(findItem(top, "callTip-open")->property("text").toString(), L("Mở"));
  click(panel, centre(findItem(top, "call-mute")));
  click(panel, centre(findItem(top, "call-open")));
  click(panel, centre(findItem(top, "mirrorClose")));
  EXPECT_EQ(actions.calls.mid(actions.calls.size() - 3), QStringList({"mute", "open call app", "mirror 0"}));
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

// On an empty shelf the quick bar's picker takes files, and its folder button takes a folder (the
// picker takes one or the other); screenshot island-quickbar-picker.png.
TEST_F(IslandScreens, EmptyShelfPicksFilesOrAFolder) {
  shell.setExpanded(true);
  view->refresh();
  const QImage image = shot("quickbar-picker");
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  QQuickItem* files = findItem(top, "quickPickFiles");
  QQuickItem* folder = findItem(top, "quickPickFolder");
  ASSERT_NE(files, nullptr);
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(folder->isVisible());
  click(panel, centre(files));
  click(panel, centre(folder));
  EXPECT_EQ(actions.calls, QStringList({"pick files", "pick folders"}));
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}
