/*
 * Checks the guide that leads a user through a browser setting until that browser publishes a
 * media session. Time comes from a fake scheduler and session answers from a fake reader, so a
 * test advances the time, lets the event loop deliver the answer and then looks at the step, the
 * labels and the counters. The last test puts a live guide into the real QML window and saves a
 * picture of each state.
 */
#include "l10n/L10n.h"
#include "support/FakeClock.h"
#include "support/FakeMedia.h"
#include "ui/BrowserGuide.h"

#include "app/QmlModule.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
class BrowserGuideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::testing = true;
    QObject::connect(&guide, &BrowserGuide::closeRequested, [this] { ++closes; });
  }
  // The flag is global and would otherwise carry over into whichever test runs next in this
  // process.
  void TearDown() override { L10n::testing = false; }
  // Moves time on and lets the session read answer.
  void wait(double seconds) {
    scheduler.advance(seconds);
    // The condition is false at all times, so the event loop simply runs until the limit and
    // delivers whatever is queued.
    spinUntil([] { return false; }, 30);
  }

  // The order of these members matters: the scheduler takes the clock's address and the guide
  // takes that of the sessions. Members are destroyed in reverse, so the guide goes while what it
  // points to still exists.
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakeMediaSessions sessions;
  int done = 0;
  int closes = 0;
  BrowserGuide guide{
      {QStringLiteral("google-chrome"), QStringLiteral("Chrome")}, &sessions, [this] { ++done; }};
};
}  // namespace

TEST_F(BrowserGuideTest, WaitsAdvancingTheStepsUntilTheBrowserPublishes) {
  guide.start();
  EXPECT_EQ(guide.step(), 0);
  QList<int> steps;
  for (int i = 0; i < 4; ++i) {
    wait(1.5);
    steps.append(guide.step());
  }
  // The guide starts at 0 and moves one step per 1.5 seconds, wrapping after 2, so four waits give
  // 1, 2, 0, 1. The same four ticks also make four session reads.
  EXPECT_EQ(steps, (QList<int>{1, 2, 0, 1}));
  EXPECT_EQ(sessions.reads, 4);
  EXPECT_FALSE(guide.enabled());
  EXPECT_EQ(guide.closeLabel(), QStringLiteral("Để sau"));

  guide.setStep(2);  // a tapped step shows at once
  EXPECT_EQ(guide.step(), 2);

  // Another player's session is not the browser's.
  sessions.next.sessions = {session("spotify", "Playing")};
  wait(1.5);
  EXPECT_FALSE(guide.enabled());
  // A paused session is enough: what counts is that the browser publishes one, not that it plays.
  sessions.next.sessions = {session("google-chrome", "Paused", "Tab")};
  wait(1.5);
  ASSERT_TRUE(guide.enabled());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(guide.closeLabel(), QStringLiteral("Xong"));
  EXPECT_TRUE(guide.statusText().contains(QStringLiteral("Chrome")));
  const int readsAtSuccess = sessions.reads;
  // The close request falls between 1.9 and 2.1 seconds after success: nothing yet after this
  // wait, one request after the next 0.2.
  wait(1.9);
  EXPECT_EQ(closes, 0);
  wait(0.2);
  EXPECT_EQ(closes, 1);
  // Long enough for three more ticks of 1.5 seconds, so an unchanged read count shows that the
  // polling has ended.
  wait(5);
  EXPECT_EQ(done, 1);  // reported once, and no more checks
  EXPECT_EQ(sessions.reads, readsAtSuccess);
}

TEST_F(BrowserGuideTest, OneCheckAtATimeAndAFailedReadIsNotSuccess) {
  // The held read stays unanswered while two ticks pass; the second must not start another read,
  // so the count stays at 1.
  sessions.hold = true;
  guide.start();
  wait(1.5);
  wait(1.5);
  EXPECT_EQ(sessions.reads, 1);
  // The failed answer carries a matching session on purpose, so that the failure flag alone keeps
  // the guide from reporting success.
  sessions.next = MediaSessionsRead{true, {session("google-chrome", "Playing")}};
  sessions.release();
  spinUntil([] { return false; }, 30);
  EXPECT_FALSE(guide.enabled());
}

TEST(BrowserGuideTexts, StepsNameTheBrowserFamily) {
  L10n::testing = true;
  FakeMediaSessions sessions;
  BrowserGuide firefox({QStringLiteral("firefox"), QStringLiteral("Firefox")}, &sessions, {});
  BrowserGuide brave({QStringLiteral("brave-browser"), QStringLiteral("Brave")}, &sessions, {});
  EXPECT_TRUE(firefox.stepDetails().first().contains(QStringLiteral("about:config")));
  EXPECT_TRUE(brave.stepDetails().first().contains(QStringLiteral("chrome://flags")));
  EXPECT_TRUE(brave.stepDetails().first().contains(QStringLiteral("Brave")));
  EXPECT_EQ(brave.stepTitles().size(), 3);
  EXPECT_EQ(brave.openLabel(), QStringLiteral("Mở Brave"));
  // The picture shows the family's own page: the address, the setting and its values.
  EXPECT_EQ(firefox.picture().value("address"), "about:config");
  EXPECT_EQ(firefox.picture().value("after"), "true");
  EXPECT_EQ(firefox.picture().value("restart"), "");
  EXPECT_EQ(brave.picture().value("address"), "chrome://flags");
  EXPECT_EQ(brave.picture().value("search"), "Hardware Media Key Handling");
  EXPECT_EQ(brave.picture().value("after"), "Enabled");
  EXPECT_EQ(brave.picture().value("restart"), "Relaunch");
  L10n::testing = false;
}

namespace {
// Searches depth first through the visual children, which can differ from the QObject children
// that findChild follows. Gives null when no item has the name.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = findItem(child, name)) return hit;
  return nullptr;
}

// A Qt message handler is a plain function without a context argument, so it has to collect into a
// global list.
QStringList g_messages;
void collectMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type != QtDebugMsg && type != QtInfoMsg) g_messages << msg;
}
}  // namespace

// The window shows a live guide without a warning and closes when the guide asks.
TEST(BrowserGuideView, ShowsTheGuideAndClosesOnRequest) {
  L10n::testing = true;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakeMediaSessions sessions;
  BrowserGuide guide({QStringLiteral("firefox"), QStringLiteral("Firefox")}, &sessions, {});
  QQmlEngine engine;
  QmlModule::prepare(engine);
  g_messages.clear();
  // Installed before the component is loaded, so warnings from loading and creating the QML are
  // collected as well as those from later bindings.
  const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
  QQmlComponent component(&engine, QmlModule::url(QStringLiteral("BrowserGuideWindow.qml")));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  // Declared after the engine and the guide, so the window is destroyed before the two things it
  // depends on. The guide is passed as an initial property, so it is already set when the bindings
  // are first evaluated.
  std::unique_ptr<QObject> view(
      component.createWithInitialProperties({{"guide", QVariant::fromValue(&guide)}}));
  auto* window = qobject_cast<QQuickWindow*>(view.get());
  ASSERT_NE(window, nullptr);
  window->show();
  spinUntil([&] { return window->isExposed(); }, 2000);
  // Each step's picture, and the success with its check mark, under <build>/artifacts/.
  const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
  QDir().mkpath(dir);
  for (int step : {0, 1, 2}) {
    guide.setStep(step);
    // Real time passes here so that the window can finish drawing the new step before it is
    // grabbed.
    spinUntil([] { return false; }, 500);
    window->grabWindow().save(dir + "/guide-step" + QString::number(step) + ".png");
    // The picture shows the setting's old value in steps 0 and 1 and its new value, true for
    // Firefox, in step 2.
    EXPECT_EQ(findItem(window->contentItem(), "guideValue")->property("text").toString(),
              step == 2 ? "true" : "false");
  }
  QQuickItem* check = findItem(window->contentItem(), "guideCheck");
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->isVisible());
  EXPECT_TRUE(findItem(window->contentItem(), "guideOpen")->isVisible());
  sessions.next.sessions = {session("firefox", "Playing", "Tab")};
  guide.start();
  scheduler.advance(1.5);
  spinUntil([&] { return guide.enabled(); }, 2000);
  // The automatic close runs on fake time, which stands still during this spin, so the window
  // stays open for the picture.
  spinUntil([] { return false; }, 800);
  window->grabWindow().save(dir + "/guide-success.png");
  EXPECT_TRUE(check->isVisible());
  EXPECT_FALSE(findItem(window->contentItem(), "guideOpen")->isVisible());
  guide.close();
  spinUntil([&] { return !window->isVisible(); }, 2000);
  qInstallMessageHandler(previous);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(u'\n').toStdString();
  L10n::testing = false;
}
