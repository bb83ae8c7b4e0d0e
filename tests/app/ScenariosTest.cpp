/*
 * Follows a demo command from its text to its effect: a name is parsed into a Scenario, an opt-in
 * check reads the arguments and one environment value, a DemoChannel passes messages on only when
 * enabled, and a DemoDriver turns names into calls on its hooks. The driver tests share a Recorder
 * whose hooks write into its own lists, so each expectation reads back what the driver did and in
 * what order. The hooks hold the Recorder's address, so it has to outlive the driver it hands out.
 */
#include "app/DemoChannel.h"
#include "app/Scenarios.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

TEST(Scenarios, NamesMatchExactlyAndFallBackToOpeningTheNotch) {
  // The match is case-sensitive and covers the whole string, so "Event", " event" and "eventx" all
  // end as Expand, just like a missing name. "guide" has a scenario of its own while
  // "guide-chrome" goes to ViewOwned, and "edit-" goes there even with nothing after the dash.
  const QList<QPair<std::optional<QString>, Scenario>> cases = {
      {QString("event"), Scenario::Event},
      {QString("event-now"), Scenario::EventNow},
      {QString("unplug"), Scenario::Unplug},
      {QString("authtouch"), Scenario::AuthTouch},
      {QString("guide"), Scenario::Guide},
      {QString("guide-chrome"), Scenario::ViewOwned},
      {QString("pane-sounds"), Scenario::ViewOwned},
      {QString("edit-"), Scenario::ViewOwned},
      {QString("settings-tall"), Scenario::SettingsTall},
      {QString("ask-first"), Scenario::AskFirst},
      {QString("Event"), Scenario::Expand},
      {QString(" event"), Scenario::Expand},
      {QString("eventx"), Scenario::Expand},
      {QString(""), Scenario::Expand},
      {std::nullopt, Scenario::Expand},
  };
  for (const auto& [name, want] : cases)
    EXPECT_EQ(Scenarios::parse(name), want) << name.value_or("<none>").toStdString();
}

TEST(Scenarios, OptInOnlyByExactEnvironmentValueOrFlag) {
  EXPECT_FALSE(Scenarios::demoEnabled({"quillmaren"}, QByteArray()));
  EXPECT_FALSE(Scenarios::demoEnabled({"quillmaren"}, "0"));
  EXPECT_FALSE(Scenarios::demoEnabled({"quillmaren"}, "yes"));
  // Neither a flag with a value attached nor the bare word counts; the argument has to be exactly
  // "--demo".
  EXPECT_FALSE(Scenarios::demoEnabled({"quillmaren", "--demo=1", "demo"}, QByteArray()));
  EXPECT_TRUE(Scenarios::demoEnabled({"quillmaren"}, "1"));
  EXPECT_TRUE(Scenarios::demoEnabled({"quillmaren", "--demo"}, QByteArray()));
}

TEST(Scenarios, ClosedChannelIgnoresEveryMessage) {
  QStringList seen;
  DemoChannel off(false);
  off.onScenario = [&](const std::optional<QString>& n) { seen << n.value_or("<none>"); };
  EXPECT_FALSE(off.start());
  off.deliver({QString("ask-allow")});
  off.deliver({});
  EXPECT_TRUE(seen.isEmpty());

  DemoChannel on(true);
  // Both channels append to the same list. The closed one added nothing, so the three entries
  // expected at the end all come from this one.
  on.onScenario = off.onScenario;
  on.deliver({QString("plug")});
  on.deliver({});
  on.deliver({42});  // not a text: opens the notch
  EXPECT_EQ(seen, QStringList({"plug", "<none>", "<none>"}));
}

namespace {
AgentAsk askWith(const QString& id, QList<AgentAsk::Question> questions) {
  AgentAsk a;
  a.id = id;
  a.questions = std::move(questions);
  return a;
}

struct Recorder {
  QStringList calls;
  QList<Toast> toasts;
  QList<AgentAsk> asks;
  QList<QPair<QString, AskReply>> replies;
  std::optional<int> battery;

  // Each hook captures this, so the Recorder must also stay at the same address while the driver
  // is in use.
  DemoDriver driver() {
    DemoDriver::Hooks h;
    h.setExpanded = [this](bool v) { calls << (v ? "open" : "close"); };
    h.announce = [this](const Toast& t, bool notify) {
      toasts << t;
      calls << (notify ? "toast+notify" : "toast");
    };
    h.batteryPercent = [this] { return battery; };
    h.asks = [this] { return asks; };
    // Replies go to their own list and leave no trace in calls, so a test about answers has to
    // look at replies.
    h.reply = [this](const AgentAsk& a, const AskReply& r) { replies.append({a.id, r}); };
    h.simulateAuth = [this](const AuthEvent& e) {
      // Success is tested first, so touchID matters only for the other kinds: a successful event
      // logs "auth-ok" whatever its touchID says.
      calls << (e.kind == AuthEvent::Kind::Success ? "auth-ok" : e.touchID ? "auth-touch" : "auth-fail");
    };
    h.showOnboarding = [this] { calls << "onboarding"; };
    h.other = [this](Scenario s) { calls << QString("other %1").arg(int(s)); };
    return DemoDriver(std::move(h));
  }
};
}  // namespace

TEST(Scenarios, DriverActsOnlyOnWhatItHas) {
  L10n::testing = true;
  Recorder r;
  DemoDriver d = r.driver();
  // Leaves no entry at all: the expected list begins with the "open" caused by "Event", and its
  // second "open" comes from the missing name.
  d.run(QString("guide-x"));  // the views' own
  d.run(QString("Event"));
  d.run(std::nullopt);
  d.run(QString("close"));
  d.run(QString("authok"));
  d.run(QString("authtouch"));
  d.run(QString("onboarding"));
  d.run(QString("ask-allow"));  // nothing pending: nothing happens
  d.run(QString("hot"));
  EXPECT_EQ(r.calls, QStringList({"open", "open", "close", "auth-ok", "auth-touch", "onboarding",
                                  QString("other %1").arg(int(Scenario::Hot))}));
  EXPECT_TRUE(r.replies.isEmpty());
}

TEST(Scenarios, BatteryAndDeviceToasts) {
  L10n::testing = true;
  Recorder r;
  DemoDriver d = r.driver();
  // No battery level is set yet, and the toast is expected to show 64%.
  d.run(QString("unplug"));
  // The hook reads this member when it is called, so a value set after the driver was made still
  // reaches the next toast, which shows 17%.
  r.battery = 17;
  d.run(QString("plug"));
  d.run(QString("airpods-off"));
  d.run(QString("mouse-on"));
  // An ASSERT, because the code below indexes the list up to 3 and must not run on a shorter one.
  ASSERT_EQ(r.toasts.size(), 4);
  EXPECT_EQ(r.calls, QStringList({"toast", "toast", "toast", "toast"}));

  const Toast& unplug = r.toasts[0];
  EXPECT_EQ(unplug.title, "Đã rút sạc");
  EXPECT_EQ(unplug.subtitle, "64%");
  EXPECT_TRUE(unplug.compact);
  EXPECT_EQ(unplug.event, SoundEvent::unplugged);
  EXPECT_EQ(unplug.art, ToastArt::charge(64, false));
  EXPECT_EQ(r.toasts[1].subtitle, "17%");
  EXPECT_EQ(r.toasts[1].art, ToastArt::charge(17, true));
  EXPECT_EQ(r.toasts[1].symbol, "bolt.fill");

  const Toast& off = r.toasts[2];
  EXPECT_EQ(off.title, "Studio Earbuds đã ngắt kết nối");
  EXPECT_EQ(off.subtitle, "");
  EXPECT_FALSE(off.compact);
  EXPECT_EQ(off.event, SoundEvent::deviceOff);
  EXPECT_EQ(off.art, ToastArt::device(QString("banner:Banner-PID-8212"), "airpodspro", false));
  const Toast& mouse = r.toasts[3];
  EXPECT_EQ(mouse.title, "X3 Mouse đã kết nối");
  EXPECT_EQ(mouse.subtitle, "Sẵn sàng");
  EXPECT_EQ(mouse.art, ToastArt::device(std::nullopt, "computermouse", true));
}

TEST(Scenarios, AskAnswersGoToTheFirstPendingAsk) {
  Recorder r;
  AgentAsk::Question q1{"Which?", std::nullopt, {"A", "B"}, false};
  AgentAsk::Question q2{"Free text", std::nullopt, {}, false};
  r.asks = {askWith("FIRST", {q1, q2}), askWith("SECOND", {})};
  DemoDriver d = r.driver();
  d.run(QString("ask-deny"));
  d.run(QString("ask-first"));
  ASSERT_EQ(r.replies.size(), 2);
  EXPECT_EQ(r.replies[0].first, "FIRST");
  EXPECT_EQ(r.replies[0].second, AskReply::deny());
  // A question with options is answered with its first one, here "A". One without options still
  // gets an entry, with empty text, so no question is left out of the reply.
  EXPECT_EQ(r.replies[1].second, AskReply::withAnswers({{"Which?", "A"}, {"Free text", ""}}));
}
