// The item editor in a real settings window on a virtual X server, from the store to the screen: its
// header shows the watched item's own picture. Screenshots go to <build>/artifacts/; skipped without
// Xvfb or xdotool.
#include "app/QmlModule.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "support/FakePermissionSystem.h"
#include "support/TempHome.h"
#include "support/XSession.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
using XSession::grab;
using XSession::pause;

QString artefacts() {
  const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
  QDir().mkpath(dir);
  return dir;
}

QQuickItem* named(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name && item->isVisible()) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = named(child, name)) return found;
  return nullptr;
}

// Waits until the named item is on screen; its frame in screen coordinates, or an empty one.
QRect onScreen(QQuickWindow& window, const QString& name) {
  for (QDeadlineTimer t(20000); !t.hasExpired(); pause(100))
    if (QQuickItem* item = named(window.contentItem(), name)) {
      const QPointF at = item->mapToGlobal(QPointF(0, 0));
      if (item->width() > 0) return QRect(at.toPoint(), QSize(int(item->width()), int(item->height())));
    }
  return {};
}

// The bounding box of the strongly red pixels of a picture.
QRect redBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) box |= QRect(x, y, 1, 1);
    }
  return box;
}

Badge redBadge(bool right = false) {
  Badge b;
  b.symbol = "star.fill";
  b.color = "#FF0000";
  b.right = right;
  return b;
}
}  // namespace

TEST(BadgeWindows, OnTheirOwnXServer) {
  QM_EXPECT_CHILD_ON_X("BadgeWindowsOnX.*");
}

TEST(BadgeWindowsOnX, ItemEditorShowsTheItemsOwnIcon) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by BadgeWindows on its X server";
  TempHome home;
  AppSettings& s = AppSettings::shared();
  s.setOnboardingDone(true);
  // A red picture, and an application whose desktop entry names it as its icon.
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString png = home.path() + "/red.png";
  ASSERT_TRUE(picture.save(png));
  home.write(".local/share/applications/red-tool.desktop",
             "[Desktop Entry]\nType=Application\nName=Red Tool\nExec=red-tool\nIcon=" + png.toUtf8() + "\n");

  struct Case {
    const char* what;
    WatchItem item;
  };
  auto item = [](WatchItem::Kind kind) {
    WatchItem w;
    w.name = "Editor";
    w.kind = kind;
    w.process = "editor";
    return w;
  };
  Case cases[] = {{"symbol badge", item(WatchItem::Kind::process)},
                  {"text badge", item(WatchItem::Kind::process)},
                  {"picture badge", item(WatchItem::Kind::process)},
                  {"application icon", item(WatchItem::Kind::app)}};
  cases[0].item.icon = redBadge();
  Badge text;
  text.text = "AB";
  text.color = "#FF0000";
  cases[1].item.icon = text;
  Badge pictured;
  pictured.image = png;
  cases[2].item.icon = pictured;
  cases[3].item.bundleID = "red-tool";
  cases[3].item.symbolName = "terminal.fill";

  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  Model model;
  StoreLink link(&model);
  SettingsViews views(permissions, agents, link, nullptr, "1.0.0");
  QQmlEngine engine;
  QmlModule::prepare(engine);
  QQmlComponent component(&engine, QmlModule::url("SettingsWindow.qml"));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
      component.createWithInitialProperties({{"views", QVariant::fromValue(&views)}})));
  ASSERT_NE(window, nullptr);
  window->setPosition(40, 40);
  window->show();
  for (QDeadlineTimer t(XSession::kStartMs); !window->isExposed() && !t.hasExpired();) pause(100);
  ASSERT_TRUE(window->isExposed());
  views.root()->setPane("agents");

  // The item editor's header and icon button show the item's own picture, from the store.
  int n = 0;
  for (const Case& c : cases) {
    model.setItems({c.item});
    ASSERT_FALSE(model.items().isEmpty());
    views.watchList()->edit(model.items().first().id.toString(QUuid::WithoutBraces).toUpper());
    ASSERT_FALSE(onScreen(*window, "headerIcon").isEmpty()) << c.what;
    pause(1000);  // the sheet's opening settles; then where it stands
    const QRect header = onScreen(*window, "headerIcon");
    const QRect button = onScreen(*window, "itemIcon");
    const QImage screen = grab();
    screen.copy(QRect(window->position(), window->size()))
        .save(artefacts() + QString("/item-editor-icon-%1.png").arg(++n));
    EXPECT_GE(redBox(screen.copy(header.adjusted(-2, -2, 2, 2))).width(), 30)
        << c.what << ": the header at 36";
    EXPECT_GE(redBox(screen.copy(button.adjusted(-2, -2, 2, 2))).width(), 24)
        << c.what << ": the button at 28";
    views.watchList()->editor()->cancel();
    for (QDeadlineTimer t(20000); !t.hasExpired() && views.watchList()->editor();) pause(100);
  }
  window.reset();
}
