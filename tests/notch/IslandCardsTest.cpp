// The shelf, media, call and mirror cards: their texts and actions, the seek bar's arithmetic,
// file previews and their cache, what the shelf accepts and what opening a file may do.
#include "IslandFixture.h"
#include "l10n/L10n.h"
#include "notch/NotchView.h"
#include "notch/SymbolImages.h"
#include "notch/cards/CardFaces.h"
#include "notch/cards/Cards.h"
#include "notch/cards/FileThumbs.h"
#include "notch/cards/MirrorCamera.h"
#include "notch/cards/SeekBar.h"
#include "platform/Workspace.h"
#include "settings/AppSettings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace island;

TEST(SeekBar, ExtrapolatesReanchorsFreezesAndClamps) {
  // A playing track of 100 s sampled at 30 s when the bar appears at t = 0.
  SeekTrack t(0);
  t.setDuration(100, 0);
  t.setPosition(30, 0);
  t.setPlaying(true, 0);
  EXPECT_DOUBLE_EQ(t.fraction(10), 0.40);  // ten seconds later the clock has moved it on

  struct Case {
    double sample;
    bool reanchors;
  };
  // At t = 10 the extrapolation stands at 40: within 1.5 s it is kept, beyond it the sample wins.
  for (const Case c : {Case{41.5, false}, Case{38.5, false}, Case{41.6, true}, Case{38.4, true}}) {
    SCOPED_TRACE(c.sample);
    SeekTrack s = t;
    s.setPosition(c.sample, 10);
    EXPECT_DOUBLE_EQ(s.fraction(10), c.reanchors ? c.sample / 100 : 0.40);
    EXPECT_DOUBLE_EQ(s.fraction(12), (c.reanchors ? c.sample + 2 : 42) / 100);
  }

  // Pausing after 10 s of extrapolation from base 30 freezes the bar at 40.
  SeekTrack paused = t;
  paused.setPlaying(false, 10);
  EXPECT_DOUBLE_EQ(paused.fraction(50), 0.40);
  ASSERT_TRUE(paused.base());
  EXPECT_DOUBLE_EQ(*paused.base(), 40);
  // Resuming goes on from there.
  paused.setPlaying(true, 60);
  EXPECT_DOUBLE_EQ(paused.fraction(65), 0.45);

  // The extrapolation stops at the end; pausing past the end freezes at the length.
  EXPECT_DOUBLE_EQ(t.fraction(500), 1.0);
  SeekTrack end = t;
  end.setPlaying(false, 500);
  EXPECT_DOUBLE_EQ(*end.base(), 100);

  // A new track re-anchors at its first sample.
  SeekTrack next = t;
  next.setPosition(3, 20);
  next.setDuration(200, 20);
  EXPECT_DOUBLE_EQ(next.fraction(20), 3.0 / 200);
}

TEST(SeekBar, DraggingShowsThePointerAndReleaseSeeksWithinTheTrack) {
  SeekTrack t(0);
  t.setDuration(245, 0);
  t.setPosition(20, 0);
  struct Case {
    double x, fraction, seek;
  };
  for (const Case c : {Case{50, 0.25, 61.25}, Case{-30, 0, 0}, Case{260, 1, 245}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.x);
    t.dragTo(c.x, 200);
    EXPECT_DOUBLE_EQ(t.fraction(1), c.fraction);
    EXPECT_DOUBLE_EQ(t.release(c.x, 200), c.seek);
    EXPECT_FALSE(t.dragging());
  }

  // The model: no seek action means no drag, no knob and no tooltip.
  SeekBarModel bar;
  bar.setDuration(245);
  bar.setPosition(122.5);
  bar.setHover(true);
  EXPECT_FALSE(bar.active());
  EXPECT_EQ(bar.tooltip(), QString());
  QList<double> sent;
  QObject::connect(&bar, &SeekBarModel::seekTo, [&](double s) { sent << s; });
  bar.release(10, 100);
  EXPECT_TRUE(sent.isEmpty());

  // With one: the times row reads 2:03 / -2:03 at half of 245 s (seconds round up).
  bar.setSeekable(true);
  EXPECT_TRUE(bar.active());
  EXPECT_EQ(bar.tooltip(), L("Kéo để tua"));
  EXPECT_EQ(bar.elapsedText(), "2:03");
  EXPECT_EQ(bar.remainingText(), "-2:03");
  bar.dragTo(10, 100);
  EXPECT_TRUE(bar.dragging());
  bar.release(10, 100);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_DOUBLE_EQ(sent[0], 24.5);

  // Redrawn on a timer only while playing and not dragged.
  EXPECT_FALSE(bar.animating());
  bar.setPlaying(true);
  EXPECT_TRUE(bar.animating());
  bar.dragTo(50, 100);
  EXPECT_FALSE(bar.animating());
  bar.release(50, 100);
  EXPECT_TRUE(bar.animating());
}

TEST(NowPlayingCard, TextsAndWhoMaySeek) {
  PlayingNow np{.title = "Song",
                .artist = "Band",
                .source = "mpv",
                .appName = "mpv",
                .playing = true,
                .position = 30,
                .duration = 120,
                .canSeek = true};
  Cards::NowPlayingCard m = Cards::nowPlayingCard(np, {"firefox"}, {});
  EXPECT_EQ(m.title, "Song");
  EXPECT_EQ(m.subtitle, "Band · mpv");
  EXPECT_EQ(m.artTip, L("Mở {0}", "mpv"));
  EXPECT_EQ(m.playSymbol, "pause.fill");
  EXPECT_TRUE(m.seekBar);
  EXPECT_TRUE(m.seek);

  np.title.clear();
  np.artist.clear();
  np.playing = false;
  m = Cards::nowPlayingCard(np, {"firefox"}, {});
  EXPECT_EQ(m.title, L("Đang phát âm thanh"));
  EXPECT_EQ(m.subtitle, "mpv");
  EXPECT_EQ(m.playSymbol, "play.fill");

  struct Case {
    const char* name;
    QString source;
    bool canSeek;
    double position, duration;
    QStringList blocked;
    bool seekBar, seek, offer;
  };
  const Case cases[] = {
      {"player", "mpv", true, 10, 100, {}, true, true, false},
      {"player without a position", "mpv", false, 10, 100, {}, true, false, false},
      {"browser tab", "firefox", true, 10, 100, {}, true, true, false},
      {"blocked browser", "firefox", false, 10, 100, {"firefox"}, true, false, true},
      {"no length", "mpv", true, 10, 0, {}, false, false, false},
      {"no position", "mpv", true, -1, 100, {}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    np.source = c.source;
    np.canSeek = c.canSeek;
    np.position = c.position;
    np.duration = c.duration;
    m = Cards::nowPlayingCard(np, {"firefox"}, c.blocked);
    EXPECT_EQ(m.seekBar, c.seekBar);
    EXPECT_EQ(m.seek, c.seek);
    EXPECT_EQ(m.enableControl, c.offer);
    EXPECT_EQ(m.enableText, L("Bật điều khiển trong {0}", "mpv"));
  }
}

class IslandCards : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings::shared().setDisabled({});
    AppSettings::shared().setModules(ModuleID::allCases());
  }
  std::optional<CardView> card(const QString& kind) {
    view.refresh();
    for (const QVariant& c : view.cards())
      if (c.value<CardView>().kind == kind) return c.value<CardView>();
    return std::nullopt;
  }
  TempHome home;
  RecordingActions actions;
  QDateTime clock = QDateTime::currentDateTimeUtc();
  NotchView view{AppSettings::shared(), actions, [this] { return clock; }};
};

TEST_F(IslandCards, NowPlayingFaceCarriesArtworkAndSeeksThroughTheStore) {
  view.setExpanded(true);
  view.edit().nowPlaying = PlayingNow{.title = "Song",
                                      .source = "mpv",
                                      .appName = "mpv",
                                      .playing = true,
                                      .position = 5,
                                      .duration = 60,
                                      .canSeek = true,
                                      .artwork = QUrl("data:image/png;base64,AAAA")};
  const auto c = card("nowPlaying");
  ASSERT_TRUE(c);
  const MediaFace f = c->face.value<MediaFace>();
  EXPECT_EQ(f.artwork, "data:image/png;base64,AAAA");
  EXPECT_TRUE(f.seek);
  EXPECT_DOUBLE_EQ(f.duration, 60);
  EXPECT_TRUE(f.tint.isValid());
  view.seek(42);
  EXPECT_EQ(actions.calls, QStringList({"seek 42"}));
}

TEST_F(IslandCards, CallCardTextsAndButtons) {
  view.setExpanded(true);
  view.edit().call = CallInput{"us.zoom.Zoom", true, true, clock.addSecs(-61), "Zoom"};
  auto c = card("call");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->title, L("Gọi video · {0}", "Zoom"));
  EXPECT_EQ(c->value, "1:01" + L(" · Mic đang tắt"));
  CallFace f = c->face.value<CallFace>();
  EXPECT_EQ(f.badge, "video.fill");
  EXPECT_EQ(f.micSymbol, "mic.slash.fill");
  EXPECT_EQ(f.micCaption, L("Bật mic"));
  EXPECT_EQ(f.openCaption, L("Mở"));
  EXPECT_EQ(f.app, "us.zoom.Zoom");  // its icon

  view.edit().call = CallInput{"us.zoom.Zoom", false, false, clock, ""};
  c = card("call");
  EXPECT_EQ(c->title, L("Đang gọi · {0}", "us.zoom.Zoom"));
  f = c->face.value<CallFace>();
  EXPECT_EQ(f.badge, "phone.fill");
  EXPECT_EQ(f.micSymbol, "mic.fill");
  EXPECT_EQ(f.micCaption, L("Tắt mic"));
  view.callMute();
  view.callOpen();
  EXPECT_EQ(actions.calls, QStringList({"mute", "open call app"}));
}

TEST_F(IslandCards, ShelfOpensDragsAndDropsOnlyLocalFiles) {
  const QUrl a = QUrl::fromLocalFile(home.write("a.txt", "a"));
  const QUrl b = QUrl::fromLocalFile(home.write("b.txt", "b"));
  const QUrl c = QUrl::fromLocalFile(home.write("c.txt", "c"));
  view.setExpanded(true);
  view.edit().shelf = {a, b, c};
  view.refresh();

  // What a drag carries: a picked tile carries every picked file, another tile only itself.
  view.shelfToggle(c.toString());
  view.shelfToggle(a.toString());
  EXPECT_EQ(Cards::dragFiles(view.inputs().shelf, {a, c}, a), QList<QUrl>({a, c}));
  EXPECT_EQ(view.shelfDrag(a.toString()),
            QString::fromLatin1(a.toEncoded() + "\r\n" + c.toEncoded() + "\r\n"));
  EXPECT_EQ(view.shelfDrag(b.toString()), QString::fromLatin1(b.toEncoded() + "\r\n"));
  EXPECT_TRUE(view.shelfDragImage(b.toString()).startsWith("data:image/png;base64,"));
  // The drag leaves the selection as it was; the card says so.
  EXPECT_EQ(card("shelf")->title, L("Đã chọn {0}/{1}", 2, 3));

  // Open acts on the picked files only, in shelf order; the tile's own open on that file.
  view.shelfOpen();
  view.openFile(b.toString());
  view.openFile("https://example.org/x.txt");  // never a web address
  EXPECT_EQ(actions.calls, QStringList({"open file a.txt", "open file c.txt", "open file b.txt"}));
  actions.calls.clear();

  // A tile's menu removes that one file; dragging and the menu keep the island open.
  view.removeFile(a.toString());
  view.dragBegan();
  view.setPresenting(true);
  view.setPresenting(false);
  EXPECT_EQ(actions.calls, QStringList({"shelf 2", "dragging 1", "presenting 1", "presenting 0"}));
  actions.calls.clear();

  struct Drop {
    const char* url;
    bool accepted;
  };
  const Drop drops[] = {{"file:///home/u/a.pdf", true},       {"file://localhost/home/u/a.pdf", true},
                        {"file://othermachine/a.pdf", false}, {"https://example.org/a.pdf", false},
                        {"smb://server/share/a.pdf", false},  {"file:", false}};
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.url);
    EXPECT_EQ(Cards::acceptedDrops({QUrl(d.url)}).size(), d.accepted ? 1 : 0);
  }
  EXPECT_TRUE(view.dropFiles({QUrl("file:///home/u/a.pdf"), QUrl("https://example.org/b.pdf")}));
  AppSettings::shared().setDisabled({ModuleID::shelf});
  // The shelf is switched off: nothing taken, and the drag source is told the drop was refused.
  EXPECT_FALSE(view.dropFiles({QUrl("file:///home/u/a.pdf")}));
  AppSettings::shared().setDisabled({});
  EXPECT_EQ(actions.calls, QStringList({"drop 1"}));
}

TEST(FileOpening, OnlyFilesThatCannotRunAreOpened) {
  TempHome home;
  // The start of a 64-bit ELF program (type 2: executable).
  QByteArray elf(
      "\x7f"
      "ELF\x02\x01\x01",
      7);
  elf.append(QByteArray(9, '\0')).append("\x02\x00\x3e\x00", 4).append(QByteArray(60, '\0'));
  auto write = [&](const QString& name, const QByteArray& bytes, bool executable = false) {
    const QString path = home.write(name, bytes);
    if (executable) QFile(path).setPermissions(QFile(path).permissions() | QFile::ExeOwner);
    return path;
  };
  struct Case {
    QString path;
    bool safe;
  };
  const Case cases[] = {
      {write("notes.txt", "hello"), true},
      {write("report.pdf", "%PDF-1.4\n"), true},
      {home.path(), true},  // a folder opens in the file manager
      {write("run.sh", "#!/bin/sh\necho hi\n"), false},
      {write("tool.py", "#!/usr/bin/env python3\nprint(1)\n"), false},
      {write("app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n"), false},
      {write("program", elf), false},
      {write("disguised.txt", elf), false},
      {write("marked.txt", "plain", true), false},
      {home.path() + "/missing.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(Workspace::safeToOpen(c.path), c.safe);
  }
}

TEST(FileThumbs, PicturesDecodeSmallOthersFallBackToTheirTypeIcon) {
  TempHome home;
  QImage big(1200, 600, QImage::Format_RGB32);
  big.fill(Qt::green);
  const QString png = home.path() + "/big.png";
  const QString jpeg = home.path() + "/photo.jpg";
  ASSERT_TRUE(big.save(png));
  ASSERT_TRUE(big.save(jpeg));
  const QString gif = fixturePath("notch/two-frames.gif");
  const QString renamed = home.write("picture.dat", fixture("notch/two-frames.gif"));

  struct Case {
    QString path;
    QSize size;  // 0 × 0: no preview
    QColor pixel;
  };
  const Case cases[] = {
      {png, QSize(160, 80), Qt::green},
      {jpeg, QSize(160, 80), Qt::green},
      {gif, QSize(8, 6), Qt::red},      // the first frame
      {renamed, QSize(8, 6), Qt::red},  // known by its content
      {home.write("notes.txt", "not a picture"), QSize(0, 0), {}},
      {home.path() + "/missing.png", QSize(0, 0), {}},
      {home.path(), QSize(0, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const QImage image = FileThumbs::decode(c.path);
    EXPECT_EQ(image.size(), c.size);
    if (!image.isNull()) {
      const QColor got = image.pixelColor(image.width() / 2, image.height() / 2);
      EXPECT_LT(std::abs(got.red() - c.pixel.red()) + std::abs(got.green() - c.pixel.green()) +
                    std::abs(got.blue() - c.pixel.blue()),
                40);
    }
  }

  // Palette and low-depth pictures keep their colours when scaled down: each half of the fixture
  // stays its own colour, not a grey mix of palette indexes.
  const struct {
    const char* name;
    QColor left, right;
  } shallow[] = {{"palette-1bit.png", Qt::red, Qt::blue},
                 {"palette-4bit.png", Qt::red, Qt::blue},
                 {"palette-8bit.png", Qt::red, Qt::blue},
                 {"gray-2bit.png", Qt::black, Qt::white}};
  for (const auto& c : shallow) {
    SCOPED_TRACE(c.name);
    const QImage image = FileThumbs::decode(fixturePath(QStringLiteral("notch/") + c.name));
    ASSERT_EQ(image.size(), QSize(160, 80));
    EXPECT_EQ(image.pixelColor(40, 40).rgb(), c.left.rgb());
    EXPECT_EQ(image.pixelColor(120, 40).rgb(), c.right.rgb());
  }

  // A badge's picture file is drawn by the same rounded picture item as a cover.
  ArtworkItem art;
  art.setSource(QUrl::fromLocalFile(png).toString());
  EXPECT_TRUE(art.loaded());
  art.setSource(QUrl::fromLocalFile(home.path() + "/notes.txt").toString());
  EXPECT_FALSE(art.loaded());

  // A file beyond the size limit is not read at all.
  QFile huge(home.path() + "/huge.png");
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  huge.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
  ASSERT_TRUE(huge.resize(FileThumbs::kMaxFileBytes + 1));
  huge.close();
  EXPECT_TRUE(FileThumbs::decode(huge.fileName()).isNull());

  // Type icons: a folder, a missing picture by its name, plain text; never an empty picture.
  EXPECT_EQ(FileThumbs::iconNames(home.path()).first(), "folder");
  EXPECT_EQ(FileThumbs::iconNames(home.path() + "/gone.png").first(), "image-png");
  EXPECT_TRUE(FileThumbs::iconNames(home.path() + "/notes.txt").contains("text-x-generic"));
  for (const QString& p : QStringList{home.path(), home.path() + "/gone.png", home.path() + "/notes.txt"})
    EXPECT_FALSE(FileThumbs::icon(p, 40).isNull()) << p.toStdString();
  // With the common icon theme installed, its type icon stands in, not the plain symbol.
  if (QFile::exists("/usr/share/icons/Adwaita/index.theme")) {
    EXPECT_NE(FileThumbs::icon(home.path() + "/notes.txt", 40),
              SymbolImages::draw("doc.fill", QColor(142, 142, 147), QSize(40, 40)));
  }
}

TEST(FileThumbs, ApplicationIconsFromDesktopEntries) {
  TempHome home;
  QImage blue(32, 32, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  const QString icon = home.path() + "/app.png";
  ASSERT_TRUE(blue.save(icon));
  auto entry = [&](const QString& id, const QByteArray& iconLine) {
    home.write(".local/share/applications/" + id + ".desktop",
               "[Desktop Entry]\nType=Application\nName=X\nExec=x\n" + iconLine + "\n");
  };
  entry("org.example.Call", "Icon=" + icon.toUtf8());
  entry("org.example.NoIcon", "");
  entry("org.example.Unknown", "Icon=no-such-icon-anywhere");
  EXPECT_EQ(FileThumbs::appIcon("org.example.Call", 34).pixelColor(16, 16), QColor(Qt::blue));
  EXPECT_TRUE(FileThumbs::appIcon("org.example.NoIcon", 34).isNull());
  EXPECT_TRUE(FileThumbs::appIcon("org.example.Unknown", 34).isNull());
  EXPECT_TRUE(FileThumbs::appIcon("org.example.Missing", 34).isNull());
  EXPECT_TRUE(FileThumbs::appIcon("", 34).isNull());
}

TEST(FileThumbs, CacheStaysWithinItsBoundAndKeepsTheRecent) {
  ThumbCache cache(1024 * 1024);
  QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);  // 100 KiB each
  for (int i = 0; i < 40; ++i) {
    image.fill(QColor(i, 0, 0));
    cache.insert(QUrl::fromLocalFile(QStringLiteral("/f/%1.png").arg(i)), image);
    EXPECT_LE(cache.bytes(), 1024 * 1024);
  }
  EXPECT_GE(cache.count(), 5);
  EXPECT_LE(cache.count(), 10);
  EXPECT_FALSE(cache.find(QUrl::fromLocalFile("/f/0.png")));
  const auto last = cache.find(QUrl::fromLocalFile("/f/39.png"));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->pixelColor(0, 0).red(), 39);
  cache.insert(QUrl::fromLocalFile("/f/none.png"), QImage());  // a failed preview is not kept
  EXPECT_FALSE(cache.find(QUrl::fromLocalFile("/f/none.png")));
}

TEST(MirrorCamera, FirstDeviceAndWhatTheCardSays) {
  QTemporaryDir dev;
  EXPECT_EQ(MirrorCamera::firstDevice(dev.path()), QString());
  for (const char* node : {"video10", "video2", "null", "video1"})
    QFile(dev.filePath(node)).open(QIODevice::WriteOnly);
  EXPECT_EQ(MirrorCamera::firstDevice(dev.path()), dev.filePath("video1"));

  auto yes = [](const QString&) { return true; };
  auto no = [](const QString&) { return false; };
  EXPECT_EQ(MirrorCamera::statusOf(QString(), yes), "none");
  EXPECT_EQ(MirrorCamera::statusOf("/dev/video0", yes), "live");
  EXPECT_EQ(MirrorCamera::statusOf("/dev/video0", no), "denied");

  // No camera: the card says so and no capture starts, whatever asks for one.
  QTemporaryDir empty;
  MirrorCamera camera;
  camera.setDevRoot(empty.path());
  QObject output;
  camera.setVideoOutput(&output);
  camera.setRunning(true);
  EXPECT_EQ(camera.status(), "none");
  EXPECT_FALSE(camera.capturing());
  EXPECT_EQ(camera.noCameraText(), L("Không tìm thấy camera"));
  EXPECT_EQ(camera.deniedText(), L("Quillmaren chưa được dùng camera"));
}
