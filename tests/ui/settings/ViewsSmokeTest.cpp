// The settings window and the wizard with their real view-models, offscreen: every pane, every
// page and the item editor load and draw without a single QML warning.
#include "app/QmlModule.h"
#include "settings/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QWindow>

namespace {
class Smoke : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool styled = [] {
      QQuickStyle::setStyle("Fusion");
      return true;
    }();
    (void)styled;
    QmlWarnings::start();
    QmlModule::prepare(engine);
  }
  void TearDown() override { QmlWarnings::stop(); }
  std::unique_ptr<QWindow> open(const QString& file, const QVariantMap& properties) {
    QQmlComponent component(&engine, QmlModule::url(file));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QWindow> w(qobject_cast<QWindow*>(component.createWithInitialProperties(properties)));
    EXPECT_NE(w, nullptr) << component.errorString().toStdString();
    if (w) w->show();
    settle();
    return w;
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  StoreLink store{nullptr};
  QQmlEngine engine;
};
}  // namespace

TEST_F(Smoke, EveryPaneAndTheItemEditorDrawWithoutWarnings) {
  SettingsViews views(permissions, agents, store, nullptr, "1.0.0");
  AppSettings::shared().setOnboardingDone(true);
  AppSettings::shared().setBackground(NotchBackground::gradient);
  AppSettings::shared().setAccent("custom");
  auto window = open("SettingsWindow.qml", {{"views", QVariant::fromValue(&views)}});
  ASSERT_NE(window, nullptr);
  permissions.refresh();
  for (Pane p : Panes::all()) {
    views.root()->setPane(Panes::raw(p));
    settle();
  }
  views.root()->setPane("agents");
  views.watchList()->newProcess();
  settle();
  ASSERT_NE(views.watchList()->editor(), nullptr);
  views.watchList()->editor()->setName("Tool");
  views.watchList()->editor()->cancel();
  settle();
  EXPECT_EQ(views.watchList()->editor(), nullptr);
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(Smoke, EveryWizardPageDrawsWithoutWarnings) {
  auto* guide = new OnboardingView(permissions, agents);
  auto window = open("OnboardingWindow.qml", {{"guide", QVariant::fromValue(guide)}});
  ASSERT_NE(window, nullptr);
  guide->setParent(window.get());
  QObject::connect(window.get(), SIGNAL(finished(QString)), guide, SLOT(deleteLater()));
  for (int page = 0; page <= OnboardingView::kLastPage; ++page) {
    guide->setPage(page);
    settle();
  }
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}
