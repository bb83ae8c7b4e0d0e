#include "app/NotchPanel.h"
#include "app/QmlModule.h"
#include "store/NotchState.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QWindow>

namespace {
// Loads one top-level view and fails on any warning while loading and showing it.
class QmlViews : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    QmlWarnings::start();
    QmlModule::prepare(engine);
  }
  void TearDown() override { QmlWarnings::stop(); }

  TempHome home;
  QQmlEngine engine;
  NotchState state;
};
}  // namespace

TEST_P(QmlViews, LoadsWithoutWarnings) {
  const QString file = GetParam();
  QQmlComponent component(&engine, QmlModule::url(file));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  const bool notch = file == "NotchPlaceholder.qml";
  std::unique_ptr<QObject> view(
      notch ? component.createWithInitialProperties({{"state", QVariant::fromValue(&state)}})
            : component.create());
  ASSERT_NE(view, nullptr) << component.errorString().toStdString();

  NotchPanel panel;
  if (auto* item = qobject_cast<QQuickItem*>(view.get())) {
    // Hosted in the panel as the notch view will be.
    panel.setContent(item);
    panel.placePanel(QRectF(0, 0, 720, 760), QSizeF(160, 30), 4);
    panel.show();
    state.setExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.openSize(), QSizeF(480, 180));
    EXPECT_EQ(item->size(), QSizeF(720, 760));
  } else if (auto* window = qobject_cast<QWindow*>(view.get())) {
    window->show();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(TopLevel, QmlViews,
                         ::testing::Values("NotchPlaceholder.qml", "SettingsWindow.qml",
                                           "OnboardingWindow.qml", "BrowserGuideWindow.qml"),
                         [](const auto& info) {
                           return QString(info.param).section('.', 0, 0).toStdString();
                         });

TEST(QmlModule, DesignConstantsAreOneSingleton) {
  QQmlEngine engine;
  QmlModule::prepare(engine);
  QQmlComponent c(&engine);
  c.setData(
      "import QtQuick\nimport Quillmaren\nQtObject { property int p: Design.padding; "
      "property int w: Design.settingsWidth }",
      QUrl("qrc:/smoke.qml"));
  std::unique_ptr<QObject> o(c.create());
  ASSERT_NE(o, nullptr) << c.errorString().toStdString();
  EXPECT_EQ(o->property("p").toInt(), 12);
  EXPECT_EQ(o->property("w").toInt(), 860);
}
