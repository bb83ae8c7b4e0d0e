// The real application under a virtual X server with a window manager, used with the keyboard
// alone (xdotool key presses): the guide's buttons are reached with Tab; the settings window's
// sidebar is reached with Tab and its arrow keys change the pane, with a ring round whatever has the
// keyboard (a switch that is on too); Escape closes the badge editor at once, in English and in
// German. Pictures go to <build>/artifacts/keyboard-*.png. Skipped, with the reason printed, without
// Xvfb, xdotool or openbox.
#include "settings/AppSettings.h"
#include "support/Artefacts.h"
#include "support/XDesktop.h"
#include "support/XSession.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {
void scenario(const QString& name) {
  QDBusMessage m = QDBusMessage::createSignal("/local/quillmaren", "local.quillmaren.debug", "expand");
  m << name;
  QDBusConnection::sessionBus().send(m);
}

bool near(QRgb a, QColor b) {
  return std::abs(qRed(a) - b.red()) < 10 && std::abs(qGreen(a) - b.green()) < 10 &&
         std::abs(qBlue(a) - b.blue()) < 10;
}

// The light scheme's keyboard ring.
const QColor kRing("#00479E");

// Pixels of the ring's colour inside `area` of the picture.
int ringPixels(const QImage& shot, QRect area) {
  int n = 0;
  area = area.intersected(shot.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += near(shot.pixel(x, y), kRing);
  return n;
}
}  // namespace

TEST(KeyboardEndToEnd, GuideSettingsAndBadgeEditorByKeyboardAlone) {
  if (QStandardPaths::findExecutable("openbox").isEmpty() ||
      QStandardPaths::findExecutable("import").isEmpty()) {
    std::printf("SKIPPED: openbox or import is not installed\n");
    GTEST_SKIP() << "openbox or import is not installed";
  }
  const QString app = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  ASSERT_TRUE(QFile::exists(app)) << app.toStdString();
  QM_EXPECT_CHILD_ON_X("KeyboardOnX.*");
}

TEST(KeyboardOnX, GuideSettingsAndBadgeEditor) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb")
    GTEST_SKIP() << "run by KeyboardEndToEnd on its X server";
  const QString app = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  QProcess wm, first, second;
  struct Stop {
    QList<QProcess*> list;
    ~Stop() {
      for (QProcess* p : list) XSession::stop(*p);
    }
  } stopAll{{&first, &wm}};
  wm.start("openbox", {"--sm-disable"});
  ASSERT_TRUE(wm.waitForStarted(5000));
  Desktop desk;
  desk.env = QProcessEnvironment::systemEnvironment();
  ASSERT_TRUE(waitFor([&] {
    return desk.run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
  })) << "openbox did not come up";
  // One badge on the board, for the editor to open on.
  Badge star;
  star.symbol = "star.fill";
  AppSettings::shared().setBadges({star});
  // In English, then in German: the second language's pictures are named with its code.
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    const QString suffix = language == "en" ? QString() : "-" + language;
    desk.env.insert("LANGUAGE", language);
    desk.env.insert("QUILLMAREN_DEMO", "1");  // the debug channel opens the badge editor
    desk.env.remove("TERMINAL");
    first.setProcessEnvironment(desk.env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(app, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    auto output = [&] { return first.readAll().toStdString(); };
    const QString dir = artefacts();

    // The guide: Tab reaches its footer (nothing on the welcome page takes the keyboard), where a ring
    // shows; Space on "Skip" ends it.
    qulonglong guide = 0;
    ASSERT_TRUE(waitFor([&] { return (guide = desk.window(740, 640)) != 0; }, XSession::kStartMs))
        << output();
    ASSERT_TRUE(desk.painted(guide, dir + "/keyboard-guide" + suffix + ".png"));
    QByteArray last = desk.settled(guide, dir + "/keyboard-guide" + suffix + ".png");
    EXPECT_EQ(ringPixels(QImage(dir + "/keyboard-guide" + suffix + ".png"), QRect(0, 576, 740, 64)), 0);
    desk.key(guide, "Tab");
    ASSERT_TRUE(desk.shotChanged(guide, dir + "/keyboard-guide-tab" + suffix + ".png", last));
    desk.settled(guide, dir + "/keyboard-guide-tab" + suffix + ".png");
    EXPECT_GT(ringPixels(QImage(dir + "/keyboard-guide-tab" + suffix + ".png"), QRect(0, 576, 740, 64)), 20)
        << "no ring on the footer's first button";
    desk.key(guide, "space");
    const QString prefs = QDir::homePath() + "/.config/quillmaren/com.quillmaren.mac.json";
    auto readPrefs = [&] {
      QFile f(prefs);
      return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    EXPECT_TRUE(waitFor([&] { return readPrefs()["onboardingDone"].toBool(); })) << output();
    EXPECT_TRUE(waitFor([&] { return desk.window(740, 640) == 0; }));

    // The settings window starts with the keyboard on its sidebar: Down shows the next pane, with a
    // ring round its row (rows are 30 high from 8 down; the ring stands 2 outside the row's plate).
    second.setProcessEnvironment(desk.env);
    second.start(app, {});
    ASSERT_TRUE(second.waitForFinished(XSession::kStartMs));
    qulonglong settings = 0;
    ASSERT_TRUE(waitFor([&] { return (settings = desk.window(860, 620)) != 0; }, XSession::kStartMs))
        << output();
    auto rowRing = [&](const QString& file, int row) {
      return ringPixels(QImage(file), QRect(0, 8 + 30 * row, 180, 30));
    };
    ASSERT_TRUE(desk.painted(settings, dir + "/keyboard-settings" + suffix + ".png"));
    last = desk.settled(settings, dir + "/keyboard-settings" + suffix + ".png");
    desk.key(settings, "Down");
    const QString modules = dir + "/keyboard-settings-down" + suffix + ".png";
    ASSERT_TRUE(desk.shotChanged(settings, modules, last)) << "Down changed nothing";
    last = desk.settled(settings, modules);
    EXPECT_GT(rowRing(modules, 1), 20) << "no ring round the second row";

    // Tab goes on (past the sidebar's update button) into the pane: the modules pane's first switch,
    // which is on, shows the ring.
    const QString pane = dir + "/keyboard-settings-tab" + suffix + ".png";
    bool inPane = false;
    for (int i = 0; i < 6 && !inPane; ++i) {
      desk.key(settings, "Tab");
      last = desk.settled(settings, pane);
      inPane = ringPixels(QImage(pane), QRect(180, 0, 680, 620)) > 20;
    }
    EXPECT_TRUE(inPane) << "no ring in the pane";
    EXPECT_EQ(rowRing(pane, 1), 0);

    // Tab goes round and comes back to the sidebar; Up then shows the overview again.
    bool back = false;
    for (int i = 0; i < 80 && !back; ++i) {
      desk.key(settings, "Tab");
      last = desk.settled(settings, dir + "/keyboard-settings-round" + suffix + ".png");
      back = rowRing(dir + "/keyboard-settings-round" + suffix + ".png", 1) > 20;
    }
    EXPECT_TRUE(back) << "Tab never reached the sidebar";
    desk.key(settings, "Up");
    const QString overview = dir + "/keyboard-settings-up" + suffix + ".png";
    EXPECT_TRUE(desk.shotChanged(settings, overview, last)) << "Up changed nothing";
    last = desk.settled(settings, overview);
    EXPECT_GT(rowRing(overview, 0), 20);

    // The badge editor closes on the first Escape, without a click in it first.
    scenario("pane-badges");
    ASSERT_TRUE(desk.shotChanged(settings, dir + "/keyboard-badges" + suffix + ".png", last));
    last = desk.settled(settings, dir + "/keyboard-badges" + suffix + ".png");
    scenario("edit-badge");
    ASSERT_TRUE(desk.shotChanged(settings, dir + "/keyboard-badge-editor" + suffix + ".png", last))
        << output();
    last = desk.settled(settings, dir + "/keyboard-badge-editor" + suffix + ".png");
    desk.key(settings, "Escape");
    EXPECT_TRUE(desk.shotChanged(settings, dir + "/keyboard-badge-editor-escape" + suffix + ".png", last))
        << "Escape left the editor open";
    desk.settled(settings, dir + "/keyboard-badge-editor-escape" + suffix + ".png");
    EXPECT_EQ(first.state(), QProcess::Running) << output();
    XSession::stop(first);
    // The next language meets the guide again.
    QJsonObject stored = readPrefs();
    stored["onboardingDone"] = false;
    QFile out(prefs);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(stored).toJson());
  }
}
