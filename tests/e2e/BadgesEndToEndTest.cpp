// The real application on a virtual X server with four badges beside the island (a symbol, a text,
// a picture and an animated sprite): the island is shot twice to see the sprite move; then the
// settings window shows the badge board, the editor on each of its pages and the icon store.
// Screenshots go to <build>/artifacts/, in English and German. Skipped, with the reason printed, without Xvfb
// or xdotool.
#include "badges/BadgeFiles.h"
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "settings/ModuleID.h"
#include "support/Artefacts.h"
#include "support/TempHome.h"
#include "support/XSession.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
using XSession::grab;
using XSession::pause;
using XSession::xdotool;

QString binary() {
  return qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
}

void scenario(const QString& name) {
  QDBusMessage m = QDBusMessage::createSignal("/local/quillmaren", "local.quillmaren.debug", "expand");
  m << name;
  QDBusConnection::sessionBus().send(m);
}

// The settings window's frame on the screen (860 × 620), or an empty rectangle.
QRect settingsWindow() {
  QProcess x;
  x.start("xdotool", {"search", "--onlyvisible", "--name", "Quillmaren$"});
  x.waitForFinished(10000);
  for (const QByteArray& id : x.readAllStandardOutput().split('\n')) {
    if (id.trimmed().isEmpty()) continue;
    QProcess g;
    g.start("xdotool", {"getwindowgeometry", "--shell", QString::fromLatin1(id.trimmed())});
    g.waitForFinished(10000);
    const QString shell = QString::fromLatin1(g.readAllStandardOutput());
    auto value = [&](const char* key) {
      const auto m = QRegularExpression(QString("%1=(-?\\d+)").arg(key)).match(shell);
      return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    if (value("WIDTH") == 860 && value("HEIGHT") == 620) return QRect(value("X"), value("Y"), 860, 620);
  }
  return {};
}

void clickAt(QPoint p) {
  xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
  pause(200);
  xdotool({"click", "1"});
  pause(900);
}
}  // namespace

TEST(BadgesEndToEnd, IslandBoardEditorAndStore) {
  ASSERT_TRUE(QFile::exists(binary())) << binary().toStdString();
  QM_EXPECT_CHILD_ON_X("BadgesOnX.*");
}

TEST(BadgesOnX, ShowsEveryKindOfBadge) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb")
    GTEST_SKIP() << "run by BadgesEndToEnd on its X server";
  AppSettings& s = AppSettings::shared();
  s.setOnboardingDone(true);
  ModuleSet others;
  for (const ModuleID m : ModuleID::allCases())
    if (m != ModuleID::agents) others.insert(m);
  s.setDisabled(others);
  QImage picture(64, 64, QImage::Format_ARGB32);
  picture.fill(QColor("#30D158"));
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 48; ++x) picture.setPixel(x, y, qRgb(255, 255, 255));
  QTemporaryDir pictures;  // a folder of its own: a fixed name in /tmp may belong to another user
  const QString source = pictures.filePath("picture.png");
  ASSERT_TRUE(picture.save(source, "PNG"));
  const auto copy = BadgeFiles::importImage(source);
  ASSERT_TRUE(copy.path) << copy.error.toStdString();
  Badge symbol, text, pic, sprite;
  symbol.symbol = "bolt.fill";
  symbol.color = "#FF9F0A";
  text.text = "AI";
  text.color = "#0A84FF";
  pic.image = copy.path;
  pic.right = true;
  sprite.sprite = "px-heart";
  sprite.plain = true;
  sprite.right = true;
  s.setBadges({symbol, text, pic, sprite});

  qputenv("QUILLMAREN_DEMO", "1");
  // In English, then in German (chosen in the preferences the application reads): the second
  // language's pictures are named with its code.
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    L10n::setChoice(language);
    const QString suffix = language == "en" ? QString() : "-" + language;
    const QImage blank = grab().copy(QRect(340, 0, 600, 60));
    QProcess app, second;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(binary(), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    QDeadlineTimer up(XSession::kStartMs);
    while (!xdotool({"search", "--onlyvisible", "--name", "^Quillmaren$"}) && !up.hasExpired()) pause(200);
    // The island with its four badges, twice: the sprite moves between the two (looked at until it
    // does: a loaded machine may take a while to draw and start it).
    const QRect top(340, 0, 600, 60);
    QImage a, b;
    bool appeared = false;
    for (QDeadlineTimer moving(30000); !moving.hasExpired();) {
      a = grab().copy(top);
      if (a == blank) {
        pause(200);
        continue;
      }
      if (!appeared) {
        appeared = true;
        pause(2000);  // the island's entrance fades in: the pictures are of the island at rest
        continue;
      }
      pause(350);
      b = grab().copy(top);
      if (a != b) break;
    }
    a.scaled(a.size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation)
        .save(artefacts() + "/badges-island" + suffix + ".png");
    b.scaled(b.size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation)
        .save(artefacts() + "/badges-island-later" + suffix + ".png");
    EXPECT_NE(a, b) << "the sprite did not move";

    // The settings window on the badges pane.
    second.start(binary(), {});
    ASSERT_TRUE(second.waitForFinished(XSession::kStartMs));
    QRect w;
    QDeadlineTimer shown(XSession::kStartMs);
    while ((w = settingsWindow()).isEmpty() && !shown.hasExpired()) pause(200);
    ASSERT_FALSE(w.isEmpty()) << app.readAll().toStdString();
    scenario("pane-badges");
    pause(2000);
    grab().copy(w).save(artefacts() + "/badges-board" + suffix + ".png");

    // The editor's sidebar (where the board behind shows nothing that moves), once it has changed and
    // come to rest; then the whole window (a loaded machine draws slowly).
    const QPoint sheet = w.topLeft() + QPoint((860 - 680) / 2, (620 - 560) / 2);
    const QRect sidebar(sheet + QPoint(0, 100), QSize(170, 230));
    auto changed = [&](const QImage& before) {
      QImage now = grab().copy(sidebar);
      for (QDeadlineTimer t(20000); !t.hasExpired();) {
        pause(300);
        const QImage next = grab().copy(sidebar);
        if (next == now && now != before) break;
        now = next;
      }
      return now;
    };
    // The editor on the first badge, then each page from its sidebar (the middles of its rows, whose
    // second lines wrap differently).
    QImage side = grab().copy(sidebar);
    scenario("edit-badge");
    side = changed(side);
    grab().copy(w).save(artefacts() + "/badges-editor-symbol" + suffix + ".png");
    const QList<std::pair<QString, int>> pages{{"text", 186}, {"image", 244}, {"motion", 305}};
    for (const auto& [page, y] : pages) {
      clickAt(sheet + QPoint(90, y));
      side = changed(side);
      grab().copy(w).save(artefacts() + "/badges-editor-" + page + suffix + ".png");
    }
    // The motion page's "Kho" ends the editing and shows the icon store.
    scenario("pane-store");
    pause(2000);
    grab().copy(w).save(artefacts() + "/badges-store" + suffix + ".png");

    // The bug-report sheet, as the overview's "report" button opens it.
    const QImage store = grab().copy(w);
    scenario("report");
    for (QDeadlineTimer t(20000); !t.hasExpired() && grab().copy(w) == store;) pause(300);
    pause(1500);
    grab().copy(w).save(artefacts() + "/settings-report-sheet" + suffix + ".png");
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAll().toStdString();
    XSession::stop(app);
  }
  L10n::setChoice("");
}
