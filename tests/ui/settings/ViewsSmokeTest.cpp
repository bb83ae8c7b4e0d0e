// The settings window and the wizard with their real view-models, offscreen: every pane, every
// page and the item editor load and draw without a single QML warning.
#include "app/QmlModule.h"
#include "fans/FakeHelper.h"
#include "fans/FanStore.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "store/Model.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QWindow>

namespace {
// Buttons under `item` whose text does not show: a label squeezed to nothing by a button that took
// its width from the squeezed label.
void blankButtons(QQuickItem* item, const QString& pane, QStringList& out) {
  // isVisible() is false as soon as an ancestor is hidden, so a hidden item ends the search for
  // its whole subtree and only buttons on show are measured.
  if (!item || !item->isVisible()) return;
  // The class name of a type defined in QML carries a generated suffix, so only its beginning can
  // be compared.
  if (QString(item->metaObject()->className()).startsWith("PaneButton")) {
    const QString text = item->property("text").toString();
    // The label is looked for exactly two levels below the button and recognised by carrying the
    // button's own text. The limit is the smaller of its natural width and 20: a label that wants
    // 60 is reported below 20, one that wants 12 only below 12.
    for (QQuickItem* child : item->childItems())
      for (QQuickItem* label : child->childItems())
        if (label->property("text").toString() == text && !text.isEmpty() && label->isVisible() &&
            label->width() < std::min<qreal>(label->implicitWidth(), 20))
          out << pane + ": \"" + text + "\" is " + QString::number(label->width()) + " wide";
  }
  for (QQuickItem* child : item->childItems()) blankButtons(child, pane, out);
}

// Members are destroyed in reverse order, so the engine goes first, while the permissions, agents
// and store that its QML may still read are alive. The temporary home is created first and
// outlives them all; the clock must stand before the scheduler that takes its address.
class Smoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // The style has to be chosen before any Qt Quick Controls QML is loaded, and it holds for the
    // whole process, so a static initialiser sets it once however many tests run.
    static const bool styled = [] {
      QQuickStyle::setStyle("Fusion");
      return true;
    }();
    (void)styled;
    QmlWarnings::start();
    QmlModule::prepare(engine);
  }
  void TearDown() override { QmlWarnings::stop(); }
  // Loads a window, shows it and lets it draw; the caller owns the result. The properties are set
  // during creation, so the first bindings already see them. A load failure is recorded with
  // EXPECT, since ASSERT cannot be used in a function that returns a value; callers must therefore
  // check for null themselves.
  std::unique_ptr<QWindow> open(const QString& file, const QVariantMap& properties) {
    QQmlComponent component(&engine, QmlModule::url(file));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QWindow> w(qobject_cast<QWindow*>(component.createWithInitialProperties(properties)));
    EXPECT_NE(w, nullptr) << component.errorString().toStdString();
    if (w) w->show();
    settle();
    return w;
  }
  // Handling one event can post others, such as a binding that makes a loader create its item, so
  // a single round would not be enough.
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
  // The window is declared after the view-models and is therefore destroyed before them, which
  // keeps its bindings from reading a deleted object.
  auto window = open("SettingsWindow.qml", {{"views", QVariant::fromValue(&views)}});
  ASSERT_NE(window, nullptr);
  permissions.refresh();
  // Findings are gathered over all panes and checked once, so one failure names every squeezed
  // button.
  QStringList blank;
  for (Pane p : Panes::all()) {
    views.root()->setPane(Panes::raw(p));
    settle();
    if (auto* w = qobject_cast<QQuickWindow*>(window.get()))
      blankButtons(w->contentItem(), Panes::raw(p), blank);
  }
  EXPECT_TRUE(blank.isEmpty()) << blank.join("\n").toStdString();
  views.root()->setPane("agents");
  views.watchList()->newProcess();
  settle();
  // Fatal, because the next lines dereference the editor. The settle before it gives the editor's
  // QML time to load and draw, so its warnings reach the check at the end.
  ASSERT_NE(views.watchList()->editor(), nullptr);
  // The name is changed first so that cancel() has an edit to throw away; the editor must still
  // close.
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
  // From here the window owns the guide, so it is deleted with the window at the end of the test
  // even if finished is never emitted.
  guide->setParent(window.get());
  // The finished signal is declared in QML and has no C++ member to point to, hence the string
  // form of connect.
  QObject::connect(window.get(), SIGNAL(finished(QString)), guide, SLOT(deleteLater()));
  for (int page = 0; page <= OnboardingView::kLastPage; ++page) {
    guide->setPage(page);
    settle();
  }
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

// Reordering by drag: rows make room as the dragged one passes them, and the drop reports the
// usual list move; a drop past the last row moves the row to the end, a drop in place moves nothing.
TEST_F(Smoke, DraggedRowsMakeRoomAndDropPastTheEndMovesToTheEnd) {
  QQmlComponent component(&engine, QmlModule::url("RowDrag.qml"));
  std::unique_ptr<QObject> drag(component.create());
  ASSERT_NE(drag, nullptr) << component.errorString().toStdString();
  drag->setProperty("count", 4);
  // The reported moves, through a small listener on the signal.
  QQmlComponent listener(&engine);
  // The listener gets the drag object as an initial property, so d is already set when onCompleted
  // connects to moved. f and t keep the last reported move, and -1 stands for none.
  listener.setData(
      "import QtQml\nQtObject { property var d; property int f: -1; property int t: -1\n"
      "Component.onCompleted: d.moved.connect((a, b) => { f = a; t = b }) }",
      QUrl());
  std::unique_ptr<QObject> spy(
      listener.createWithInitialProperties({{"d", QVariant::fromValue(drag.get())}}));
  ASSERT_NE(spy, nullptr) << listener.errorString().toStdString();
  // QML functions with untyped parameters take and return QVariant. The helper handles none, one
  // or three arguments; with two, the last branch would read past the end of the list.
  auto call = [&](const char* name, const QVariantList& args = {}) {
    QVariant result;
    if (args.isEmpty())
      QMetaObject::invokeMethod(drag.get(), name, Q_RETURN_ARG(QVariant, result));
    else if (args.size() == 1)
      QMetaObject::invokeMethod(drag.get(), name, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]));
    else
      QMetaObject::invokeMethod(drag.get(), name, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                Q_ARG(QVariant, args[1]), Q_ARG(QVariant, args[2]));
    return result;
  };
  struct Case {
    int from;
    double top;                // where the dragged row's top ends (rows of 52 from 6)
    QList<double> slots;       // where each row stands before the drop
    std::pair<int, int> move;  // the reported move, or (-1, -1)
  };
  // The target index counts positions before the row is taken out. In the first case row 0 ends
  // with its top at 120, rows 1 and 2 move up to 6 and 58, row 3 stays at 162, and the move is (0,
  // 3): insert before the old row 3. In the third, 4 equals the row count and means the end. In
  // the last, row 2 is only 8 below its own place at 110, so nothing is reported.
  const Case cases[] = {
      {0, 6 + 2 * 52 + 10, {6 + 2 * 52 + 10, 6, 6 + 52, 6 + 3 * 52}, {0, 3}},
      {3, 6 - 5, {6 + 52, 6 + 2 * 52, 6 + 3 * 52, 6 - 5}, {3, 0}},
      {1, 6 + 20 * 52, {6, 6 + 20 * 52, 6 + 52, 6 + 2 * 52}, {1, 4}},  // past the last row: to the end
      {2, 6 + 2 * 52 + 8, {6, 6 + 52, 6 + 2 * 52 + 8, 6 + 3 * 52}, {-1, -1}},
  };
  for (const Case& k : cases) {
    // Reset for each case, or a drop that reports nothing would show the move of the case before.
    spy->setProperty("f", -1);
    spy->setProperty("t", -1);
    const double grab = 10;  // the pointer holds the row 10 below its top
    // The drag functions take the pointer's position, not the row's top. For row 0 the pointer
    // starts at 6 + 0 + 10 = 16; moving it to 130 puts the row's top at 120.
    call("start", {k.from, 6 + k.from * 52 + grab, grab});
    call("move", {k.top + grab});
    for (int row = 0; row < 4; ++row)
      EXPECT_DOUBLE_EQ(call("rowY", {row}).toDouble(), k.slots[row]) << "from " << k.from << " row " << row;
    // The slots are read before this call because they describe the rows while one is still held.
    call("end");
    EXPECT_EQ(std::make_pair(spy->property("f").toInt(), spy->property("t").toInt()), k.move)
        << "from " << k.from;
    EXPECT_EQ(drag->property("from").toInt(), -1);
  }
}

namespace {
// Depth-first search through the visual children, starting with the item itself; the first match
// wins, and null means no item has that name.
QQuickItem* named(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = named(child, name)) return found;
  return nullptr;
}
}  // namespace

// The detail column is headed by the selected pane's title; a machine without a fan backend shows
// the hardware it lacks in place of the fan pane, even when the application has a fan store.
TEST_F(Smoke, TheDetailShowsThePanesTitleAndTheFanRequirement) {
  // The probe is set through a static call and is not tied to this test's objects, so it is
  // cleared again at the end to keep it out of later tests.
  Requirement::setFanBackendProbe([] { return false; });
  FakeService service;
  auto* control = new FanControl(&service, true);
  FanStore fans(
      control, [] { return QList<FanReading>{}; }, true);
  // The store deletes the control as its child. The service is declared before the store, so it is
  // still alive when the control goes.
  control->setParent(&fans);
  SettingsViews views(permissions, agents, store, nullptr, "1.0.0");
  views.setFans(&fans);
  auto window = open("SettingsWindow.qml", {{"views", QVariant::fromValue(&views)}});
  auto* quick = qobject_cast<QQuickWindow*>(window.get());
  ASSERT_NE(quick, nullptr);
  // The same title item is read again after the pane changes, so the window must update it in
  // place rather than build a new one.
  QQuickItem* title = named(quick->contentItem(), "paneTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString(), Panes::title(Pane::overview));
  views.root()->openPane("fans");
  settle();
  EXPECT_EQ(title->property("text").toString(), Panes::title(Pane::fans));
  auto* loader = named(quick->contentItem(), "paneLoader");
  ASSERT_NE(loader, nullptr);
  EXPECT_TRUE(loader->property("source").toString().endsWith("PanePlaceholder.qml"))
      << loader->property("source").toString().toStdString();
  QQuickItem* shown = loader->property("item").value<QQuickItem*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->property("title").toString(), views.root()->fanRequirement());
  // Without this check, two empty strings would satisfy the comparison above.
  EXPECT_FALSE(views.root()->fanRequirement().isEmpty());
  // Closing the window before the list is read also counts warnings raised while the QML is torn
  // down.
  window.reset();
  Requirement::setFanBackendProbe({});
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

// The welcome page's preview counts what the store says: the working jobs of every watched item
// added up, and the hammer only while failed CI jobs wait; without a store, its fixed sample.
TEST_F(Smoke, TheWelcomePreviewShowsTheStoresRunningJobsAndFailedBuilds) {
  Model model;
  StoreLink link(&model);
  // The first `working` jobs are the running ones: ("A", 1, 1) gives A0 working and A1 idle. The
  // item's name in the id keeps jobs of different items apart.
  auto itemState = [](const QString& name, int working, int idle) {
    WatchItem w;
    w.name = name;
    w.process = name.toLower();
    ItemState s{w, {}};
    for (int i = 0; i < working + idle; ++i) {
      Job j;
      j.id = name + QString::number(i);
      j.title = j.id;
      j.working = i < working;
      s.jobs << j;
    }
    return s;
  };
  GHRun failed;
  failed.id = 7;
  failed.repo = "acme/app";
  failed.workflow = "CI";
  failed.status = "completed";
  failed.conclusion = "failure";
  failed.url = QUrl("https://github.com/acme/app/actions/runs/7");

  struct Shown {
    bool left;
    QString count;
    bool mark;
  };
  // The preview item belongs to the window, so both are returned together and the caller must keep
  // the window as long as it reads the preview.
  auto shown = [&](OnboardingView* guide) {
    auto window = open("OnboardingWindow.qml", {{"guide", QVariant::fromValue(guide)}});
    EXPECT_NE(window, nullptr);
    auto* quick = qobject_cast<QQuickWindow*>(window.get());
    QQuickItem* preview = quick ? named(quick->contentItem(), "welcomePreview") : nullptr;
    EXPECT_NE(preview, nullptr);
    return std::make_pair(std::move(window), preview);
  };
  auto read = [](QQuickItem* preview) {
    // The three names are dereferenced unchecked, so each must exist below the preview even while
    // it is hidden.
    return Shown{named(preview, "previewRunning")->isVisible(),
                 named(preview, "previewCount")->property("text").toString(),
                 named(preview, "previewBuildMark")->isVisible()};
  };

  OnboardingView sample(permissions, agents);
  {
    auto [window, preview] = shown(&sample);
    ASSERT_NE(preview, nullptr);
    const Shown s = read(preview);
    EXPECT_TRUE(s.left);
    EXPECT_EQ(s.count, "2");
    EXPECT_TRUE(s.mark);
  }

  OnboardingView guide(permissions, agents, &link);
  auto [window, preview] = shown(&guide);
  ASSERT_NE(preview, nullptr);
  struct Case {
    const char* what;
    std::function<void()> act;
    Shown expected;
  };
  // The steps run in order on one model and build on each other. Each publish replaces the list of
  // items, so A's 1 and B's 2 add up to 3, and later A alone with no working job gives 0. The
  // failed run is not touched by publish, so the mark stays on in the last step.
  const Case cases[] = {
      {"an empty store", [] {}, {false, "0", false}},
      {"one working job",
       [&] { model.watchStore()->publish({itemState("A", 1, 1)}, QDateTime::currentDateTimeUtc()); },
       {true, "1", false}},
      {"every item's working jobs add up",
       [&] {
         model.watchStore()->publish({itemState("A", 1, 1), itemState("B", 2, 0)},
                                     QDateTime::currentDateTimeUtc());
       },
       {true, "3", false}},
      {"a failed CI run waits", [&] { model.githubFinished({failed}); }, {true, "3", true}},
      {"nothing works any more",
       [&] { model.watchStore()->publish({itemState("A", 0, 2)}, QDateTime::currentDateTimeUtc()); },
       {false, "0", true}},
  };
  for (const Case& c : cases) {
    c.act();
    settle();
    const Shown s = read(preview);
    EXPECT_EQ(s.left, c.expected.left) << c.what;
    // The count is compared only while its part of the preview is visible; the "0" of the hidden
    // cases is not checked.
    if (c.expected.left) {
      EXPECT_EQ(s.count, c.expected.count) << c.what;
    }
    EXPECT_EQ(s.mark, c.expected.mark) << c.what;
  }
  window.reset();
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}
