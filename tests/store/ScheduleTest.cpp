#include "ModelTestSupport.h"
#include "support/FakeProcFolder.h"

#include "model/Presets.h"
#include "settings/AppSettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// An empty process table: what else runs on the machine (another test's fake runner, a real one)
// stays out of these rows.
static QString noProcesses() {
  static FakeProcFolder empty;
  static const bool started = (empty.start(0), true);
  (void)started;
  return empty.path();
}

class Schedule : public StoreTest {
 protected:
  // Every cadenced step records the tick number it ran on, seen from the sources it reads: a
  // GitLab runner runs in the process table, so its log is read on its cadence; Claude's limits
  // are read from its files at every refresh of the limits.
  StoreSources counting() {
    EXPECT_TRUE(procs.isValid());
    procs.start(clock.now().toSecsSinceEpoch() - 60);
    procs.add(200, 1, "gitlab-runner", {"gitlab-runner", "run"});
    StoreSources s = recording(procs.path());
    auto rec = [this](const QString& name) {
      static const QHash<QString, QString> as{
          {"claudeLimits", "limits"}, {"clearNowPlaying", "cleared"}, {"transfersOff", "ciCleared"}};
      runs[as.value(name, name)] << model_ticks();
    };
    s.modules = std::make_shared<CountingModules>(rec);
    s.limits = std::make_shared<CountingLimits>(rec);
    s.build = std::make_shared<CountingBuild>(rec);
    auto sync = std::make_shared<RecordingSync>();
    sync->onPublish = [rec] { rec("publish"); };
    s.sync = sync;
    return s;
  }
  int model_ticks() const { return model ? model->ticks() : 0; }
  QMap<QString, QList<int>> runs;
  FakeProcFolder procs;
};

TEST_F(Schedule, CadencesCountCallsOfTick) {
  // A Claude item and an Antigravity item make the limit queries due.
  WatchItem claude = enabledItem(WatchItem::Kind::claude, "Claude");
  WatchItem agy = enabledItem(WatchItem::Kind::process, "Antigravity agent");
  agy.cli = QStringLiteral("agy");
  // An Ollama item makes the local-model read due.
  WatchItem ollama = enabledItem(WatchItem::Kind::process, "Ollama");
  ollama.process = QStringLiteral("ollama");
  Prefs::standard().set("items", Model::encodeItems({claude, agy, ollama}));
  AppSettings::shared().setDisabled({});

  make(counting());
  ASSERT_EQ(model->ticks(), 1);                 // construction ran tick 0
  for (int i = 0; i < 180; ++i) model->tick();  // ticks 1..180

  auto count = [&](const char* name) { return runs.value(QString::fromLatin1(name)).size(); };
  EXPECT_EQ(runs["nowPlaying"].first(), 0);
  EXPECT_EQ(count("nowPlaying"), 91);  // 0, 2, ..., 180
  EXPECT_EQ(count("runnerLog"), 61);   // every 3rd
  EXPECT_EQ(count("limits"), 19);      // every 10th
  EXPECT_EQ(runs["antigravity"], (QList<int>{0, 60, 120, 180}));
  EXPECT_EQ(runs["claudeUsage"], (QList<int>{0, 180}));
  EXPECT_EQ(count("localModels"), 7);  // every 30th
  EXPECT_EQ(count("publish"), 181);    // every tick
  EXPECT_EQ(count("modules"), 181);
}

TEST_F(Schedule, OneSecondTimerDrivesTheTickAndItemEditsAdvanceIt) {
  make(counting());
  scheduler.advance(3.0);
  EXPECT_EQ(model->ticks(), 4);
  model->setItems(model->items());  // an equal list still saves and ticks
  EXPECT_EQ(model->ticks(), 5);
}

TEST_F(Schedule, ModulesOffStopTheirSteps) {
  AppSettings::shared().setDisabled({ModuleID::media, ModuleID::ci, ModuleID::limits});
  make(counting());
  model->tick();
  // The media module's reader is told to clear, and the CI steps stop their transfer watch.
  const auto cleared = runs["cleared"].size();
  const auto ciCleared = runs["ciCleared"].size();
  EXPECT_TRUE(runs["nowPlaying"].isEmpty());
  EXPECT_TRUE(runs["runnerLog"].isEmpty());
  EXPECT_TRUE(runs["claudeUsage"].isEmpty());
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(ciCleared, 2);
  AppSettings::shared().setDisabled({});
}

TEST_F(Schedule, ItemStatesFollowModulesEnabledAndBundleRules) {
  WatchItem app = enabledItem(WatchItem::Kind::app, "Editor");
  app.bundleID = QStringLiteral("org.example.editor");
  WatchItem noBundle = enabledItem(WatchItem::Kind::app, "Nameless");
  WatchItem player = enabledItem(WatchItem::Kind::app, "Music");
  player.bundleID = QStringLiteral("spotify");
  WatchItem off = app;
  off.id = QUuid::createUuid();
  off.enabled = false;
  Prefs::standard().set("items", Model::encodeItems({app, noBundle, player, off}));
  AppSettings::shared().setDisabled({});

  StoreSources s = recording();
  // Running apps: one with the editor's id, one without any id, and the music player.
  auto desktop = std::make_shared<FakeDesktop>();
  desktop->apps = {{QStringLiteral("org.example.editor"), "Editor", 10, "editor"},
                   {std::nullopt, "Anon", 11, "anon"},
                   {QStringLiteral("spotify"), "Spotify", 12, "spotify"}};
  s.desktop = desktop;
  s.processes = std::make_shared<FakeRowsPass>(noProcesses(),
                                               [](qint32 pid, const QString& title, const QString& idle) {
                                                 Job j;
                                                 j.id = QString::number(pid);
                                                 j.title = title;
                                                 j.detail = idle;
                                                 j.working = pid == 10;
                                                 return j;
                                               });
  make(std::move(s));
  // Ids compare as they are: the item without one follows the application without one.
  ASSERT_EQ(model->states().size(), 2);
  EXPECT_EQ(model->states()[0].item.name, "Editor");
  EXPECT_EQ(model->states()[0].jobs.size(), 1);
  EXPECT_EQ(model->states()[0].jobs.first().id, "10");
  EXPECT_EQ(model->states()[1].item.name, "Nameless");
  ASSERT_EQ(model->states()[1].jobs.size(), 1);
  EXPECT_EQ(model->states()[1].jobs.first().id, "11");

  int changes = 0;
  QObject::connect(model.get(), &Model::statesChanged, [&] { ++changes; });
  model->tick();
  EXPECT_EQ(changes, 0);  // unchanged states are not republished

  AppSettings::shared().setDisabled({ModuleID::agents});
  model->tick();
  EXPECT_TRUE(model->states().isEmpty());
  AppSettings::shared().setDisabled({});
}

TEST_F(Schedule, WorkingRowsComeFirstInTheirOrder) {
  WatchItem app = enabledItem(WatchItem::Kind::app, "Editor");
  app.bundleID = QStringLiteral("e");
  Prefs::standard().set("items", Model::encodeItems({app}));
  AppSettings::shared().setDisabled({});
  StoreSources s = recording();
  auto desktop = std::make_shared<FakeDesktop>();
  for (int pid = 1; pid <= 4; ++pid) desktop->apps.append({QStringLiteral("e"), "E", pid, "e"});
  s.desktop = desktop;
  s.processes = std::make_shared<FakeRowsPass>(noProcesses(), [](qint32 pid, const QString&, const QString&) {
    Job j;
    j.id = QString::number(pid);
    j.working = pid % 2 == 0;
    return j;
  });
  make(std::move(s));
  QStringList ids;
  for (const Job& j : model->states().first().jobs) ids << j.id;
  EXPECT_EQ(ids, (QStringList{"2", "4", "1", "3"}));
}

// The load meter: counters follow every tick, the published value only while the notch is open, so
// its first value after opening covers the last second alone.
TEST_F(Schedule, SystemLoadIsPublishedOnlyWhileOpen) {
  QTemporaryDir proc;
  auto write = [&](const char* name, const QByteArray& text) {
    QFile f(proc.path() + '/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  // user nice system idle
  auto counters = [&](int busy, int idle) {
    write("stat", "cpu  " + QByteArray::number(busy) + " 0 0 " + QByteArray::number(idle) + " 0 0 0\n");
  };
  write("meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
  counters(0, 0);
  AppSettings::shared().setSystemLoad(true);
  make(recording(proc.path()));
  int changes = 0;
  QObject::connect(model.get(), &Model::loadChanged, [&] { ++changes; });

  counters(100, 100);
  model->tick();
  EXPECT_FALSE(model->load().has_value()) << "closed: nothing is published";

  model->setExpanded(true);
  counters(130, 190);  // the last second alone: 30 busy of 120
  model->tick();
  ASSERT_TRUE(model->load().has_value());
  EXPECT_DOUBLE_EQ(model->load()->cpu, 0.25);
  EXPECT_DOUBLE_EQ(model->load()->memory, 0.75);
  EXPECT_EQ(model->loadValue().toMap().value("cpu").toDouble(), 0.25);

  model->tick();  // equal counters give an idle second: a new value
  EXPECT_DOUBLE_EQ(model->load()->cpu, 0.0);
  model->tick();  // and the same value again is not republished
  EXPECT_EQ(changes, 2);

  model->setExpanded(false);
  counters(500, 190);
  model->tick();
  EXPECT_DOUBLE_EQ(model->load()->cpu, 0.0) << "kept while closed";

  counters(800, 190);  // busy while closed
  model->tick();       // the counters follow the closed tick
  model->setExpanded(true);
  counters(830, 280);  // the last second alone: 30 busy of 120
  model->tick();
  EXPECT_DOUBLE_EQ(model->load()->cpu, 0.25);
  model->setExpanded(false);
  model->tick();

  AppSettings::shared().setSystemLoad(false);
  model->setExpanded(true);
  counters(600, 190);
  model->tick();
  EXPECT_DOUBLE_EQ(model->load()->cpu, 0.25) << "setting off: left as it was";
  AppSettings::shared().setSystemLoad(true);
}

// Seconds in which nothing changes publish nothing: no signal of the store or of any of its stores
// fires, so nothing bound to them is worked out again or drawn anew. A watched process runs, the
// notch is open with the load meter on, and the machine's counters stand still.
TEST_F(Schedule, QuietSecondsPublishNothing) {
  FakeProcFolder proc;
  ASSERT_TRUE(proc.isValid());
  proc.start(clock.now().toSecsSinceEpoch() - 3600);
  ASSERT_TRUE(proc.add(300, 1, "make", {"make", "-j4"}));
  QFile mem(proc.path() + "/meminfo");
  ASSERT_TRUE(mem.open(QIODevice::WriteOnly));
  mem.write("MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
  mem.close();
  WatchItem make = enabledItem(WatchItem::Kind::process, "make");
  make.process = QStringLiteral("make");
  Prefs::standard().set("items", Model::encodeItems({make}));
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setSystemLoad(true);
  Model& m = this->make(recording(proc.path()));
  m.setExpanded(true);
  for (int i = 0; i < 3; ++i) {  // settle: the first readings, the first load value
    clock.advance(1.0);
    m.tick();
  }
  ASSERT_EQ(m.states().size(), 1);

  std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
  QList<QObject*> objects = m.findChildren<QObject*>();
  objects.prepend(&m);
  for (QObject* o : objects) {
    const QMetaObject* mo = o->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
      const QMetaMethod signal = mo->method(i);
      if (signal.methodType() != QMetaMethod::Signal) continue;
      spies.emplace_back(QString::fromLatin1(mo->className()) + "::" + QString::fromLatin1(signal.name()),
                         std::make_unique<QSignalSpy>(o, signal));
    }
  }
  ASSERT_GT(spies.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    clock.advance(1.0);
    m.tick();
  }
  QStringList fired;
  for (const auto& [name, spy] : spies)
    if (spy->count() > 0) fired << name;
  EXPECT_TRUE(fired.isEmpty()) << "a quiet second republished: " << fired.join(", ").toStdString();
}

// The pet's pose: an ask first, then a CI alert, then a running countdown, then the night hours
// (23 to 5 local time). Each tick reads them as they stood when it began.
TEST_F(Schedule, PetPoseFollowsAsksAlertsCountdownAndNight) {
  WatchItem codex = enabledItem(WatchItem::Kind::codex, "Codex");
  Prefs::standard().set("items", Model::encodeItems({codex}));
  AppSettings::shared().setDisabled({});
  auto at = [](int hour) { return QDateTime(QDate(2026, 3, 2), QTime(hour, 30), Qt::LocalTime); };
  clock.setNow(at(12));
  StoreSources s = recording(noProcesses());
  auto desktop = std::make_shared<FakeDesktop>();
  auto agents = std::make_shared<FakeAgentSessions>();
  QList<AgentAsk> questions;
  agents->questions = [&] { return questions; };
  s.desktop = desktop;
  s.agents = agents;
  make(std::move(s));
  auto pose = [&] {
    desktop->poses.clear();
    model->tick();
    return desktop->poses.value(0, -1);
  };

  struct Hour {
    int hour, pose;
  };
  for (const Hour h : {Hour{12, 0}, {22, 0}, {23, 2}, {0, 2}, {5, 2}, {6, 0}}) {
    clock.setNow(at(h.hour));
    EXPECT_EQ(pose(), h.pose) << "at " << h.hour << ":30";
  }

  clock.setNow(at(2));
  model->startTimer(5);
  EXPECT_EQ(pose(), 6) << "a countdown before the night";

  GHRun failed;
  failed.id = 7;
  failed.repo = "acme/app";
  failed.workflow = "CI";
  failed.title = "Fix login";
  failed.status = "completed";
  failed.conclusion = QStringLiteral("failure");
  model->githubFinished({failed});
  ASSERT_FALSE(model->alerts().isEmpty());
  EXPECT_EQ(pose(), 4) << "an alert before the countdown";

  AgentAsk q;
  q.id = QStringLiteral("codex|thread|call");
  q.session = QStringLiteral("thread");
  q.tool = QStringLiteral("request_user_input");
  q.summary = QStringLiteral("Pick one");
  q.questions = {{QStringLiteral("First?"), std::nullopt, {"x"}, false}};
  q.agent = AgentKind::codex;
  questions = {q};
  EXPECT_EQ(pose(), 4) << "the ask is read after the pose of the tick that finds it";
  ASSERT_EQ(model->asks().size(), 1);
  EXPECT_EQ(pose(), 5) << "an ask before everything";
}
