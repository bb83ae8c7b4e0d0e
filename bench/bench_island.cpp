// The island's drawing costs: one frame of the open panel with 5 sections and 20 cards (after a
// per-second change of its records), and the time from an agent's ask file appearing to its ask
// card being drawn in the open island. Offscreen, with Qt Quick's software renderer.
#include "BenchSupport.h"
#include "agents/AgentAsks.h"
#include "app/NotchPanel.h"
#include "app/QmlModule.h"
#include "notch/NotchView.h"
#include "notch/StoreFeed.h"
#include "platform/Json.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/NotchState.h"
#include "store/RealSources.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUuid>

namespace {
// Stands in for the real actions, so a NotchView can be built with no Model behind it. The bodies
// are empty: nothing the view calls during a frame changes the inputs being drawn.
class NoActions : public NotchActions {
 public:
  void setExpanded(bool) override {}
  void reply(const AgentAsk&, const AskReply&) override {}
  void showNextToast() override {}
  void showSettings(const QString&) override {}
  void dismissAlert(const JobAlert&) override {}
  void openItem(const WatchItem&) override {}
  void startTimer(int) override {}
  void extendTimer(int) override {}
  void stopTimer() override {}
  void setMirrorOn(bool) override {}
  void pickShelfFiles(bool) override {}
  void quit() override {}
  void openLink(const QUrl&) override {}
  void reveal(const QUrl&) override {}
  void openEvent(const CalEvent&) override {}
  void dismissEvent(const QString&) override {}
  void receiveDrop(const QList<QUrl>&) override {}
  void setShelf(const QList<QUrl>&) override {}
};

// Searches depth first, the item itself before its children, and returns the first match, or null
// for a null root or no match. It walks childItems(), the visual tree, because items made by a QML
// delegate need not be QObject children of the item they appear in.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = findItem(child, name)) return hit;
  return nullptr;
}

// Renders one frame and waits until it is out.
void frame(QQuickWindow& window) {
  // The connection is made before the update is asked for, so the swap can't be missed. If no swap
  // comes within 2 s the function returns all the same, and the caller isn't told.
  bool swapped = false;
  auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  window.update();
  QElapsedTimer t;
  t.start();
  while (!swapped && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // The lambda holds a reference to the local flag, so it must be disconnected before this
  // function returns.
  QObject::disconnect(c);
}

// The island hosted as the application hosts it.
struct Island {
  // Member order matters: destruction runs backwards, so the QML root goes first, while the panel,
  // the shell state it is bound to and the engine still exist. The view is borrowed and must
  // outlive the island.
  QQmlEngine engine;
  NotchState shell;
  NotchPanel panel;
  std::unique_ptr<QObject> root;
  explicit Island(NotchView& view) {
    QmlModule::prepare(engine);
    shell.setIsland(true);
    shell.setNotch(QSizeF(185, 32));
    QQmlComponent component(&engine, QmlModule::url("NotchPlaceholder.qml"));
    // Passed as initial properties, the state and the view are set before the component completes,
    // so its bindings find them on first evaluation.
    root.reset(component.createWithInitialProperties(
        {{"state", QVariant::fromValue(&shell)}, {"view", QVariant::fromValue(&view)}}));
    panel.setContent(qobject_cast<QQuickItem*>(root.get()));
    panel.placePanel(QRectF(0, 0, 720, 1000), QSizeF(185, 32), 4);
    panel.show();
    shell.setExpanded(true);
    frame(panel);
  }
  // Null when the component couldn't be created; findItem accepts that.
  QQuickItem* item() const { return qobject_cast<QQuickItem*>(root.get()); }
};

// The number makes the id unique and the detail a padded time: job(5) has id "5" and detail
// "1:05", job(100) has detail "1:40".
Job job(int i) {
  Job j;
  j.id = QString::number(i);
  j.title = QStringLiteral("session %1").arg(i);
  j.detail = QStringLiteral("1:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
  j.working = true;
  return j;
}

// 5 sections (agents, ci, calendar, timer, privacy) and 20 cards.
IslandInputs busyDesk(const QDateTime& now) {
  // The entries add up to the 20 cards: 6 agents, 5 dev items, 3 asks, 3 alerts, 1 event, 1 timer
  // and 1 microphone user. Each item is appended to items and states in the same turn, so equal
  // indexes mean the same item.
  IslandInputs in;
  for (int i = 0; i < 6; ++i) {
    WatchItem w;
    w.name = QStringLiteral("Agent %1").arg(i);
    w.kind = WatchItem::Kind::claude;
    in.items << w;
    // The offsets keep ids distinct: agent 0 gets jobs 0, 10 and 20, agent 5 gets 5, 15 and 25,
    // and the dev items below start at 100.
    in.states << ItemState{w, {job(i), job(i + 10), job(i + 20)}};
  }
  for (int i = 0; i < 5; ++i) {
    WatchItem w;
    w.name = QStringLiteral("make %1").arg(i);
    w.kind = WatchItem::Kind::dev;
    in.items << w;
    in.states << ItemState{w, {job(100 + i)}};
  }
  for (int i = 0; i < 3; ++i) {
    // These asks go straight into the view's inputs, not through the Asks folder, so they need no
    // hook process and no pid.
    AgentAsk a;
    a.id = uuidText(QUuid::createUuid());
    a.session = "shop";
    a.tool = "Bash";
    a.summary = QStringLiteral("npm run build -- --target %1").arg(i);
    a.at = now;
    in.asks << a;
  }
  for (int i = 0; i < 3; ++i)
    in.alerts << JobAlert{QStringLiteral("gl-%1").arg(i), "unit tests", "shop", "exit code 1",
                          QUrl("https://ci.example.org")};
  CalEvent standup;
  standup.id = "standup";
  standup.title = "Stand-up";
  // The event is under way, 2 minutes into its 15. The timer below has 600 of its 900 seconds
  // left.
  standup.start = now.addSecs(-120);
  standup.end = now.addSecs(780);
  in.events = {standup};
  in.timerEnd = now.addSecs(600);
  in.timerTotal = 900;
  in.sensors.micApps = {"Meet"};
  return in;
}

void BM_ExpandedPanelFrame(benchmark::State& state) {
  useBenchHome();
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(
      {ModuleID::agents, ModuleID::ci, ModuleID::calendar, ModuleID::timer, ModuleID::privacy});
  NoActions actions;
  QDateTime now = QDateTime::currentDateTimeUtc();
  // The view's clock reads the local variable by reference, so advancing it in the loop moves the
  // view's time without waiting. The variable must therefore be declared before the view.
  NotchView view(AppSettings::shared(), actions, [&] { return now; });
  view.setInputs(busyDesk(now));
  view.refresh();
  Island island(view);
  state.counters["cards"] = view.cards().size();
  int n = 0;
  for (auto _ : state) {
    // What a tick changes every second: a job's time, and the clock.
    now = now.addSecs(1);
    // Each round changes the text, so there is something new to draw: "0:01" first, and "0:00"
    // again at round 60. The indexes rely on busyDesk putting an agent with jobs first.
    view.edit().states[0].jobs[0].detail = QStringLiteral("0:%1").arg(++n % 60, 2, 10, QLatin1Char('0'));
    view.refresh();
    frame(island.panel);
  }
}
BENCHMARK(BM_ExpandedPanelFrame)->Unit(benchmark::kMillisecond);

// The timed part runs from opening the temporary file to the frame after the card is found.
// Building the ask and clearing it away happen with the timer paused.
void BM_AskFileToCardShown(benchmark::State& state) {
  useBenchHome();
  Prefs::standard().set(QStringLiteral("addedAgents"), true);
  Prefs::standard().set(QStringLiteral("addedLocalModels"), true);
  AppSettings::shared().setDisabled({});
  StoreSources sources = realSources();
  sources.attention = std::make_shared<NoAttention>();
  Model model(std::move(sources));
  StoreFeed feed(model);
  NotchView view(AppSettings::shared(), feed);
  // The view needs the feed as its actions and the feed needs the view, so the link back is made
  // once both exist.
  feed.attach(view);
  view.refresh();
  Island island(view);
  AgentAsks::ensureDir();
  // The store lists an ask only while its hook process lives: a stand-in whose arguments say so.
  QProcess hook;
  // "--hook" becomes the shell's $0 and so shows in its arguments. The trailing "true" keeps the
  // shell from replacing itself with sleep, which would lose that argument.
  hook.start("sh", {"-c", "sleep 600; true", "--hook"});
  hook.waitForStarted(5000);
  for (auto _ : state) {
    state.PauseTiming();
    AgentAsk ask;
    // A new id each round gives a new file and a new card name, so the search can't match an
    // earlier round's card.
    ask.id = uuidText(QUuid::createUuid());
    ask.pid = qint32(hook.processId());
    ask.session = "shop";
    ask.tool = "Bash";
    ask.summary = "rm -rf build/";
    ask.at = QDateTime::currentDateTimeUtc();
    ask.agent = AgentKind::claude;
    const QString path = AgentAsks::askFile(ask.id);
    state.ResumeTiming();
    // As the hook writes it: a whole file renamed into place; then the notice the store acts on.
    QFile f(path + ".tmp");
    f.open(QIODevice::WriteOnly);
    f.write(ask.encode());
    f.close();
    QFile::rename(path + ".tmp", path);
    // Calling the model directly keeps the wait for a periodic read out of the result.
    model.refreshAsks();
    QElapsedTimer t;
    t.start();
    QQuickItem* card = nullptr;
    while (!(card = findItem(island.item(), "askCard-" + ask.id)) && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Finding the card proves that the item exists, not that it has been drawn; this frame
    // completes the measurement.
    frame(island.panel);
    state.PauseTiming();
    QFile::remove(path);
    model.refreshAsks();
    QCoreApplication::processEvents();
    // Checked after the cleanup, so a failed round also removes its ask file. SkipWithError
    // doesn't leave the loop by itself.
    if (!card) {
      state.SkipWithError("the ask card never showed");
      break;
    }
    state.ResumeTiming();
  }
  hook.kill();
  hook.waitForFinished(2000);
}
BENCHMARK(BM_AskFileToCardShown)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when constructed. A
  // value set by the caller wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
