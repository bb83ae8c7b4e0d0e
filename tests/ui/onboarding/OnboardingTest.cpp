/*
 * Checks the onboarding wizard on two levels: the rules that pick the suggested next steps, run as
 * a table of situations, and the view with its agent, permission and fan switches, run through a
 * shared fixture. The fixture builds the view over a temporary home and a fake permission system,
 * and puts recorders in place of the process-wide analytics and terminal hooks. Tests flip a
 * switch or turn a page, then read the outcome back from the view, the settings, the signals or
 * the files written in that home. Expected texts are the Vietnamese ones, compared literally.
 */
#include "agents/AgentTools.h"
#include "agents/HookInstaller.h"
#include "analytics/Track.h"
#include "fans/FakeHelper.h"
#include "fans/FanControl.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/TempHome.h"
#include "ui/onboarding/AgentHooks.h"
#include "ui/onboarding/OnboardingGuide.h"
#include "ui/onboarding/OnboardingView.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

using OnboardingGuide::NextStep;
using OnboardingGuide::Phone;

namespace {
// The id fills both leading text fields and the optional ones stay empty, so table rows differ
// only in id, module and state. A nullopt module stands for a permission that belongs to no
// module.
PermItem perm(const QString& id, std::optional<ModuleID> module, PermState state) {
  return PermItem{id, id, {}, "s", module, state, {}};
}
}  // namespace

// The order matters beyond this test: the wizard tests address pages by index, so 3 must stay the
// permissions page, 4 the phone page and 5 the last one.
TEST(NextSteps, PagesAreInWizardOrder) {
  EXPECT_EQ(OnboardingGuide::pages(),
            (QStringList{"welcome", "modules", "agents", "permissions", "phone", "ready"}));
}

// Results are compared as lists, so order counts too: permissions first, then agents, then the
// phone. Most rows set paired to true to keep the phone step out of the answer.
TEST(NextSteps, RulesOverSituations) {
  const PermItem cal = perm("calendar", ModuleID::calendar, PermState::notAsked);
  const PermItem cam = perm("camera", ModuleID::mirror, PermState::notAsked);
  const PermItem noteDenied = perm("notifications", std::nullopt, PermState::denied);
  const PermItem loginOpen = perm("login", std::nullopt, PermState::notAsked);
  struct Case {
    const char* what;
    QList<PermItem> items;
    QSet<ModuleID> modules;
    bool notifications;
    QList<AgentKind> agents;
    QSet<AgentKind> installed;
    bool paired;
    QList<NextStep> expected;
  };
  // In the first row both permissions are unasked, but only the calendar module is on, so the
  // camera drops out. Claude is not among the installed agents and no phone is paired, which
  // leaves three steps.
  const Case cases[] = {
      {"only the switched-on module's permission, then agent, then phone",
       {cal, cam},
       {ModuleID::calendar},
       false,
       {AgentKind::claude},
       {},
       false,
       {NextStep(QString("calendar")), NextStep(AgentKind::claude), NextStep(Phone{})}},
      {"nothing left to do", {cal}, {}, false, {}, {}, true, {}},
      {"notifications need the wish and agents or ci",
       {noteDenied},
       {ModuleID::media},
       true,
       {},
       {},
       true,
       {}},
      {"notifications with ci on",
       {noteDenied},
       {ModuleID::ci},
       true,
       {},
       {},
       true,
       {NextStep(QString("notifications"))}},
      {"notifications not wanted", {noteDenied}, {ModuleID::agents}, false, {}, {}, true, {}},
      {"an item without a module never qualifies", {loginOpen}, {ModuleID::agents}, true, {}, {}, true, {}},
      {"granted and checking are left out",
       {perm("calendar", ModuleID::calendar, PermState::granted),
        perm("camera", ModuleID::mirror, PermState::checking)},
       {ModuleID::calendar, ModuleID::mirror},
       false,
       {},
       {},
       true,
       {}},
      {"what cannot be had here is not suggested",
       {[] {
         // State and module alone would make this item qualify, as the calendar does in the first
         // row; the reason text is what excludes it.
         PermItem p = perm("camera", ModuleID::mirror, PermState::notAsked);
         p.reason = "no camera";
         return p;
       }()},
       {ModuleID::mirror},
       false,
       {},
       {},
       true,
       {}},
      {"needsApp is suggested",
       {perm("camera", ModuleID::mirror, PermState::needsApp)},
       {ModuleID::mirror},
       false,
       {},
       {},
       true,
       {NextStep(QString("camera"))}},
      {"installed agents drop out, order kept",
       {},
       {},
       false,
       {AgentKind::claude, AgentKind::codex, AgentKind::gemini},
       {AgentKind::codex},
       true,
       {NextStep(AgentKind::claude), NextStep(AgentKind::gemini)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        OnboardingGuide::nextSteps(c.items, c.modules, c.notifications, c.agents, c.installed, c.paired),
        c.expected)
        << c.what;
}

namespace {
// Members are built before SetUp runs and destroyed in reverse order after TearDown, so the view
// may rely on everything declared above it.
class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::testing = true;
    // Reads the setting at the moment an event is sent, so a test can prove that completion was
    // stored first and not merely by the end.
    Track::setListener([this](const QString& name, const QVariantMap&) {
      events << name;
      doneWhenSent << AppSettings::shared().onboardingDone();
    });
    AgentAsks::setExecutablePathOverride("/opt/q/bin/quillmaren");
    // Counts launches and reports success, so no real terminal opens during a test.
    AgentAsks::setTerminalLauncher([this](const AgentAsks::TerminalLaunch&) {
      ++terminals;
      return true;
    });
  }
  // The hooks are static and two of them capture this fixture; left in place, they would be called
  // on a destroyed object by a later test.
  void TearDown() override {
    L10n::testing = false;
    Track::setListener({});
    AgentAsks::setExecutablePathOverride(QString());
    AgentAsks::setTerminalLauncher({});
  }
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  OnboardingView view{permissions, agents};
  QStringList events;
  // Runs parallel to events: entry i is the stored completion flag when event i was sent.
  QList<bool> doneWhenSent;
  int terminals = 0;
};
}  // namespace

// Page indexes start at 0 while the shown step starts at 1, so page 3 reads 4/6. The primary
// button changes its text on the last two pages, and the first page has no way back.
TEST_F(Wizard, FooterByPage) {
  struct Case {
    int page;
    const char* step;
    const char* primary;
    bool back;
  };
  const Case cases[] = {{0, "Bước 1/6", "Tiếp", false},
                        {3, "Bước 4/6", "Tiếp", true},
                        {4, "Bước 5/6", "Để sau", true},
                        {5, "Bước 6/6", "Cho tôi xem", true}};
  for (const Case& c : cases) {
    view.setPage(c.page);
    EXPECT_EQ(view.stepText(), QString::fromUtf8(c.step));
    EXPECT_EQ(view.primaryText(), QString::fromUtf8(c.primary));
    EXPECT_EQ(view.showBack(), c.back);
  }
}

TEST_F(Wizard, LaterMovesOnAndOnlyTheButtonsFinish) {
  QStringList finished;
  QObject::connect(&view, &OnboardingView::finished, [&](const QString& exit) { finished << exit; });
  view.setPage(4);
  view.primary();
  EXPECT_EQ(view.page(), 5);
  EXPECT_EQ(finished.count(), 0);
  view.skip();  // skipping on the last page closes, it does not open the notch
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0), "close");
  EXPECT_EQ(events, QStringList{"onboarding_done"});
  EXPECT_EQ(doneWhenSent, QList<bool>{true});  // recorded before the event is sent
  view.primary();
  EXPECT_EQ(finished.at(1), "notch");
  // Each way out has its own exit name, which tells the receiver what to open next.
  view.openPhone();
  EXPECT_EQ(finished.at(2), "phone");
}

TEST_F(Wizard, DebugJumpClampsAndIgnoresOtherTexts) {
  struct Case {
    const char* object;
    int page;
  };
  // The number is what follows "guide-", so "guide--2" means -2 and is clamped to 0, while
  // "guide-9" is clamped to the last page, 5.
  const Case cases[] = {{"guide-3", 3}, {"guide-9", 5}, {"guide--2", 0}, {"guide-", 0},
                        {"guide-x", 0}, {"pane-3", 0},  {"guide-4", 4}};
  for (const Case& c : cases) {
    // Texts to be ignored start from page 0, so moving to another page would show. The rest start
    // where the previous row ended: "guide--2" begins on page 5, so landing on 0 proves that it
    // jumped.
    if (QString(c.object).endsWith("-") || QString(c.object).endsWith("x") ||
        QString(c.object).startsWith("pane"))
      view.setPage(0);
    view.debugJump(c.object);
    EXPECT_EQ(view.page(), c.page) << c.object;
  }
}

TEST_F(Wizard, PermissionPageListsWhatActiveModulesNeed) {
  // Nothing has been refreshed yet, so the page says it is still checking instead of claiming that
  // nothing is needed.
  EXPECT_EQ(view.permissionMessage(), "Đang kiểm tra…");
  system.server = false;
  permissions.refresh();
  AppSettings& s = AppSettings::shared();
  s.setSystemNotifications(true);
  s.setDisabled({});
  QStringList ids;
  for (const PermCard& c : view.cards()) ids << c.id;
  EXPECT_EQ(ids, (QStringList{"notifications", "calendar", "camera"}));
  s.set(ModuleID::calendar, false);
  s.set(ModuleID::media, false);
  s.set(ModuleID::mirror, false);
  s.set(ModuleID::agents, false);
  s.set(ModuleID::ci, false);
  // The wish for system notifications is still on, yet their card goes as well: with these modules
  // off, nothing is left that would need them.
  EXPECT_TRUE(view.cards().isEmpty());
  EXPECT_EQ(view.permissionMessage(), "Chưa cần cấp quyền nào.");
}

TEST_F(Wizard, HookSwitchInstallsReadsBackAndReportsFailure) {
  // This scan has finished when the call returns, so its result can be used on the next line;
  // rescan() instead reads in the background.
  agents.rescanNow();
  ASSERT_FALSE(agents.scan().found.isEmpty());
  EXPECT_EQ(agents.scan().found.first(), AgentKind::claude);  // always offered
  agents.setOn("claude", true);
  EXPECT_TRUE(agents.on(AgentKind::claude));
  EXPECT_TRUE(home.read(".claude/settings.json").contains("--hook claude"));
  EXPECT_TRUE(agents.error().isEmpty());

  // A settings file that holds no JSON object: the switch reads back off and names the agent.
  home.write(".gemini/settings.json", "[1, 2]");
  agents.setOn("gemini", true);
  EXPECT_FALSE(agents.on(AgentKind::gemini));
  EXPECT_TRUE(agents.error().startsWith("Không sửa được cấu hình Gemini: ")) << agents.error().toStdString();
  // Neither the successful install nor the failed one may open a terminal.
  EXPECT_EQ(terminals, 0);
  // Any later success clears the message.
  agents.setOn("claude", false);
  EXPECT_TRUE(agents.error().isEmpty());
  EXPECT_FALSE(agents.on(AgentKind::claude));
}

TEST_F(Wizard, HookOnWithAMissingSetupStepOpensATerminalOnce) {
  // Gemini's tool is present but it is not signed in.
  const QString tool = home.write(".local/bin/gemini", "#!/bin/sh\n");
  QFile::setPermissions(tool, QFile::ExeOwner | QFile::ReadOwner);
  agents.rescanNow();
  ASSERT_TRUE(agents.scan().found.contains(AgentKind::gemini));
  // Without a pending setup step the launch counts below would prove nothing.
  ASSERT_TRUE(AgentAsks::setupStep(AgentKind::gemini).has_value());
  // Without a display no terminal can open: the script's path is shown instead.
  const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY"),
                   term = qgetenv("TERMINAL");
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  agents.setOn("gemini", true);
  EXPECT_EQ(terminals, 0);
  EXPECT_TRUE(agents.terminalHint().contains("gemini-setup.command")) << agents.terminalHint().toStdString();
  agents.setOn("gemini", false);
  // The display only has to be named, as the fixture's launcher connects to nothing.
  qputenv("DISPLAY", ":99");
  qputenv("TERMINAL", "/bin/true");
  agents.setOn("gemini", true);
  EXPECT_TRUE(agents.on(AgentKind::gemini));
  EXPECT_EQ(terminals, 1);
  agents.setOn("gemini", false);
  // Switching off must not open the setup step again, so the count stays at 1.
  EXPECT_EQ(terminals, 1);
  // qgetenv gives a null array for an unset variable and an empty one for a variable set to
  // nothing. Testing for null restores either state exactly, which matters because the environment
  // is shared by the whole process.
  auto restore = [](const char* name, const QByteArray& v) {
    v.isNull() ? qunsetenv(name) : qputenv(name, v);
  };
  restore("DISPLAY", display);
  restore("WAYLAND_DISPLAY", wayland);
  restore("TERMINAL", term);
}

// Codex's setup step exists only once its hook does: switching the hook on must open it.
TEST_F(Wizard, CodexSwitchOnOpensItsSetupStepAndALateReadDoesNotUndoAFlip) {
  const QString tool = home.write(".local/bin/codex", "#!/bin/sh\n");
  QFile::setPermissions(tool, QFile::ExeOwner | QFile::ReadOwner);
  agents.rescanNow();
  ASSERT_TRUE(agents.scan().found.contains(AgentKind::codex));
  ASSERT_FALSE(agents.scan().missingStep.contains(AgentKind::codex)) << "no hook yet, so no step yet";
  const QByteArray display = qgetenv("DISPLAY"), term = qgetenv("TERMINAL");
  qputenv("DISPLAY", ":99");
  qputenv("TERMINAL", "/bin/true");
  agents.setOn("codex", true);
  EXPECT_TRUE(agents.on(AgentKind::codex));
  // The last scan listed no step for this agent, so the launch shows that the step is looked up
  // again after the hook is written.
  EXPECT_EQ(terminals, 1);
  EXPECT_FALSE(agents.rows().isEmpty());

  // A background read started before a flip lands after it: the flip stands.
  for (int i = 0; i < 5; ++i) {
    // The flips alternate on, off, on, off, on, so a read begun before one holds the opposite
    // value and would show if it won.
    agents.rescan();
    agents.setOn("claude", i % 2 == 0);
    const bool wanted = i % 2 == 0;
    // The event loop has to run here, or a queued scan result would not be delivered and the check
    // would pass without testing anything.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(agents.on(AgentKind::claude), wanted) << i;
  }
  display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
  term.isNull() ? qunsetenv("TERMINAL") : qputenv("TERMINAL", term);
}

TEST_F(Wizard, FanSwitchShowsAndTurnsOffRealFanControl) {
  Requirement::setFanBackendProbe([] { return true; });
  // Both values are stored before the controller is constructed, because it is expected to come up
  // enabled without a call to enable().
  Prefs::standard().set("fanControlEnabled", true);
  Prefs::standard().set(FanControl::kMarkerKey, FanControl::marker());
  FakeService service;
  FanControl control(&service, true);
  EXPECT_FALSE(view.fanOn()) << "no controller handed in yet";
  view.setFanControl(&control);
  EXPECT_TRUE(view.fanOn());
  QStringList panes;
  QObject::connect(&view, &OnboardingView::openPane, [&](const QString& p) { panes << p; });
  view.fanSwitch(false);
  EXPECT_FALSE(control.enabled());
  EXPECT_FALSE(view.fanOn());
  // The switch is not symmetric: off acts on the controller at once, while on only asks for the
  // fan pane and leaves the controller as it was.
  view.fanSwitch(true);
  EXPECT_FALSE(view.fanOn()) << "turned on only on the fan pane";
  EXPECT_EQ(panes, QStringList{"fans"});
  // Enabled directly on the controller, past the view, which must still report the current state.
  control.enable();
  EXPECT_TRUE(view.fanOn());
  // The controller is still enabled, so this shows that the view also requires an available
  // backend.
  Requirement::setFanBackendProbe([] { return false; });
  EXPECT_FALSE(view.fanOn());
  // The probe is process-wide, so it is cleared for the tests that follow.
  Requirement::setFanBackendProbe({});
}
