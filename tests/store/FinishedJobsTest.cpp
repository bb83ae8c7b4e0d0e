#include "l10n/L10n.h"
#include "store/FinishedJobs.h"

#include <gtest/gtest.h>

namespace {
Job row(const QString& id, const QString& title, bool working = true) {
  Job j;
  j.id = id;
  j.title = title;
  j.working = working;
  return j;
}

WatchItem item(const QString& name, WatchItem::Kind kind) {
  WatchItem w;
  w.name = name;
  w.kind = kind;
  return w;
}

struct Ticks {
  FinishedJobs finished;
  QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
  Ticks() { L10n::testing = true; }
  ~Ticks() { L10n::testing = false; }
  QList<FinishedJobs::Done> at(double seconds, const QList<ItemState>& states, bool agentsOn = true,
                               bool ciOn = true) {
    return finished.update(states, start.addMSecs(qint64(seconds * 1000)), agentsOn, ciOn, 30);
  }
};
}  // namespace

TEST(FinishedJobs, AnnouncesRowsThatWorkedLongEnough) {
  const WatchItem app = item("Blender", WatchItem::Kind::app);
  struct Case {
    double endsAt;
    const char* subtitle;
  };
  const Case cases[] = {{29, nullptr},
                        {30, "scene.blend · 30 giây"},
                        {130, "scene.blend · 2 phút"},
                        {7300, "scene.blend · 2 giờ"}};
  for (const Case& c : cases) {
    Ticks t;
    EXPECT_TRUE(t.at(0, {{app, {row("12", "scene.blend")}}}).isEmpty());
    EXPECT_TRUE(t.at(c.endsAt / 2, {{app, {row("12", "scene.blend")}}}).isEmpty());
    auto done = t.at(c.endsAt, {{app, {row("12", "scene.blend", false)}}});
    if (!c.subtitle) {
      EXPECT_TRUE(done.isEmpty()) << c.endsAt;
      continue;
    }
    ASSERT_EQ(done.size(), 1) << c.endsAt;
    EXPECT_EQ(done[0].title, "Blender xong");
    EXPECT_EQ(done[0].subtitle.toStdString(), c.subtitle);
    EXPECT_EQ(done[0].icon, app);
    const Toast toast = done[0].toast();
    EXPECT_EQ(toast.symbol, "checkmark.circle.fill");
    EXPECT_EQ(toast.event, SoundEvent::taskDone);
    EXPECT_TRUE(toast.toPhone);
    EXPECT_FALSE(toast.sticky || toast.compact || toast.url || toast.action || toast.pane || toast.ask);
    EXPECT_EQ(toast.icon, app);
    EXPECT_TRUE(t.finished.workingSince().isEmpty());
  }
}

TEST(FinishedJobs, BuildRowsCiRowsAndSeveralAtOnce) {
  Ticks t;
  const WatchItem dev = item("Build & CI", WatchItem::Kind::dev);
  const WatchItem agent = item("Claude", WatchItem::Kind::process);
  const QList<Job> ciRows = {row("dev:7", "cargo build"), row("gl:5", "acme/app"), row("gh:9", "deploy"),
                             row("ghw:3", "runner")};
  t.at(0, {{dev, ciRows}, {agent, {row("1", "api"), row("2", "web")}}});
  auto done = t.at(45, {{dev, {}}, {agent, {}}});
  ASSERT_EQ(done.size(), 3);  // never the GitLab, GitHub Actions or self-hosted runner rows
  QMap<QString, QString> byTitle;
  for (const FinishedJobs::Done& d : done)
    byTitle.insert(d.title + " | " + d.subtitle, d.icon ? d.icon->name : "-");
  // A build row is named after itself, with the elapsed time alone and no icon.
  EXPECT_EQ(byTitle, (QMap<QString, QString>{{"cargo build xong | 45 giây", "-"},
                                             {"Claude xong | api · 45 giây", "Claude"},
                                             {"Claude xong | web · 45 giây", "Claude"}}));
}

TEST(FinishedJobs, StretchRestartsAfterADropAndModulesOffForget) {
  const WatchItem app = item("Xcode", WatchItem::Kind::app);
  const QList<ItemState> working = {{app, {row("5", "build")}}};
  const QList<ItemState> idle = {{app, {row("5", "build", false)}}};
  Ticks t;
  t.at(0, working);
  EXPECT_EQ(t.at(40, idle).size(), 1);  // the drop is announced
  t.at(41, working);                    // and timed again from its return
  EXPECT_TRUE(t.at(60, idle).isEmpty());

  // Both modules off: every stretch forgotten without a word; one module on is enough to follow.
  t.at(100, working);
  EXPECT_TRUE(t.at(200, working, false, false).isEmpty());
  EXPECT_TRUE(t.finished.workingSince().isEmpty());
  t.at(201, working, true, false);
  EXPECT_TRUE(t.at(220, idle, true, false).isEmpty());  // 19 s since it came back
  // The same row of two items is two stretches, keyed by item.
  const WatchItem other = item("Xcode beta", WatchItem::Kind::app);
  t.at(300, {{app, {row("5", "build")}}, {other, {row("5", "build")}}});
  EXPECT_EQ(t.finished.workingSince().size(), 2);
  EXPECT_EQ(t.at(340, {}).size(), 2);
}

TEST(FinishedJobs, ModuleSwitchedOffHidesItsRowsQuietly) {
  const WatchItem dev = item("Build & CI", WatchItem::Kind::dev);
  WatchItem flagged = item("Gradle", WatchItem::Kind::app);
  flagged.build = true;
  const WatchItem agent = item("Claude", WatchItem::Kind::process);
  // The store leaves out the items of a switched-off module: their rows vanish while still running.
  struct Case {
    const char* name;
    bool agentsOn, ciOn;
    QStringList announced;
  };
  const Case cases[] = {{"ci off", true, false, {"Claude xong"}},
                        {"agents off", false, true, {"Gradle xong", "cargo build xong"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ticks t;
    const QList<ItemState> running = {
        {dev, {row("dev:7", "cargo build")}}, {flagged, {row("3", "assemble")}}, {agent, {row("1", "api")}}};
    t.at(0, running);
    QList<ItemState> shown;
    for (const ItemState& s : running)
      if ((s.item.inBuild() ? c.ciOn : c.agentsOn)) shown << s;
    for (ItemState& s : shown) s.jobs[0].working = false;  // those of the module still on really end
    QStringList titles;
    for (const FinishedJobs::Done& d : t.at(60, shown, c.agentsOn, c.ciOn)) titles << d.title;
    titles.sort();
    EXPECT_EQ(titles, c.announced);
    // Switched back on while the hidden rows still run: they are timed afresh, not announced.
    t.at(61, running);
    EXPECT_TRUE(t.at(70, {}).isEmpty());
  }
}
