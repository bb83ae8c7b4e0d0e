#include "ModelTestSupport.h"
#include "support/FakeProcFolder.h"

#include "l10n/L10n.h"
#include "model/Presets.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

// The store's build-and-CI step over a small process tree written as a proc folder.
class BuildCi : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    L10n::testing = true;
    ASSERT_TRUE(proc.isValid());
    // Every process started a minute before the fake clock's now.
    const qint64 boot = clock.now().toSecsSinceEpoch() - 60;
    proc.start(boot);
  }
  void TearDown() override {
    StoreTest::TearDown();
    L10n::testing = false;
  }

  void add(int pid, int ppid, const QByteArray& comm, const QList<QByteArray>& argv,
           const QByteArray& cwd = {}, const QByteArray& environ = {}) {
    ASSERT_TRUE(proc.add(pid, ppid, comm, argv, QString::fromUtf8(cwd), environ));
  }
  void remove(int pid) { proc.remove(pid); }

  StoreSources services() {
    StoreSources s = recording(proc.path());
    s.build = realBuildSource(*s.processes, s.desktop);  // the real build rows
    return s;
  }

  // The build item's jobs; arguments and environments arrive from the thread pool a tick later.
  QList<Job> buildJobs() const {
    for (const ItemState& st : model->states())
      if (st.item.id == buildItem().id) return st.jobs;
    return {};
  }
  QList<Job> tickUntil(const std::function<bool(const QList<Job>&)>& done) {
    for (int i = 0; i < 20 && !done(buildJobs()); ++i) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
      clock.advance(1);
      model->tick();
    }
    return buildJobs();
  }

  FakeProcFolder proc;
};

TEST_F(BuildCi, BuildToolAndRunnerChildrenShowUnderTheBuildItem) {
  add(1, 0, "systemd", {"/sbin/init"});
  add(50, 1, "bash", {"-bash"}, "/w/shop");
  add(51, 50, "cargo", {"cargo", "build", "--release"}, "/w/shop");
  add(200, 1, "gitlab-runner", {"gitlab-runner", "run"});
  add(201, 200, "bash", {"bash"}, "/home/u/builds/t0/0/grp/app");
  add(202, 200, "bash", {"bash"}, "/home/u/x",
      QByteArrayList{"CI_JOB_NAME=unit", "CI_JOB_STAGE=test", "CI_PROJECT_PATH=acme/web", "CI_JOB_TOKEN=x"}
          .join('\0'));
  add(203, 200, "gitlab-runner", {"gitlab-runner", "run"});  // nested: its children are not rows
  add(204, 203, "sleep", {"sleep", "100"});
  AppSettings::shared().setSeenTools({"Cargo", "ninja"});

  make(services());
  const QList<Job> jobs = tickUntil(
      [](const QList<Job>& j) { return j.size() == 4 && j[2].detail.contains(QStringLiteral("›")); });
  ASSERT_EQ(jobs.size(), 4);
  EXPECT_EQ(jobs[0].id, "dev:51");
  EXPECT_EQ(jobs[0].title, "Cargo · shop");
  EXPECT_TRUE(jobs[0].detail.startsWith("build · 1:0")) << jobs[0].detail.toStdString();
  EXPECT_TRUE(jobs[0].working);
  EXPECT_EQ(jobs[0].tool, "Cargo");

  struct Row {
    const char* id;
    const char* title;
    const char* detail;
  };
  const Row rows[] = {{"gl:201", "grp/app", "Đang chờ"},
                      {"gl:202", "acme/web", "test › unit · Đang chờ"},
                      {"gl:203", "GitLab", "Đang chờ"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(jobs[i + 1].id, rows[i].id);
    EXPECT_EQ(jobs[i + 1].title, QString::fromUtf8(rows[i].title));
    EXPECT_EQ(jobs[i + 1].detail, QString::fromUtf8(rows[i].detail));
    EXPECT_EQ(jobs[i + 1].symbol, "server.rack");
    EXPECT_EQ(jobs[i + 1].tool, "GitLab Runner");
  }
  // A known tool stays where it was; a new one goes to the front.
  EXPECT_EQ(AppSettings::shared().seenTools(), (QStringList{"GitLab Runner", "Cargo", "ninja"}));

  // The build ends: its duration is learnt and kept in the preferences.
  remove(51);
  tickUntil([](const QList<Job>& j) { return j.size() == 3; });
  ASSERT_TRUE(Prefs::standard().dictionary("taskHistory"));
  EXPECT_TRUE(Prefs::standard().dictionary("taskHistory")->contains("Cargo|build|shop"));

  // With the module off the item is gone.
  AppSettings::shared().setDisabled({ModuleID::ci});
  model->tick();
  EXPECT_TRUE(buildJobs().isEmpty());
  AppSettings::shared().setDisabled({});
}
