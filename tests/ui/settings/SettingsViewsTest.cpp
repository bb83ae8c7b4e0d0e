/*
 * Drives the settings window's pane objects directly, without a window, and checks both what they
 * return for display and what they write to the shared settings, preferences and files. Most tests
 * share a fixture that wires one SettingsViews to fake permissions, a temporary home and a store
 * link without a model; a test that needs watch items builds its own model and link. Fakes are
 * filled first, then refreshed or rescanned, and only then are rows read or steps acted on.
 * Several collaborators are process-wide (settings, the translation switch, the event listener,
 * the file picker handler, the icon cache), so tests set the values they depend on and put back
 * the hooks they install.
 */
#include "agents/AgentTools.h"
#include "agents/HookInstaller.h"
#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "model/CalEvent.h"
#include "model/CalendarSource.h"
#include "model/SoundPack.h"
#include "model/SoundPackFile.h"
#include "notch/IslandTypes.h"
#include "notch/cards/Icons.h"
#include "platform/FilePicker.h"
#include "platform/Prefs.h"
#include "platform/ProcessTable.h"
#include "settings/AppSettings.h"
#include "settings/Profile.h"
#include "store/Model.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/FakeProcFolder.h"
#include "support/TempHome.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {
// Members are built in declaration order and destroyed in reverse, and later ones hold references
// to earlier ones: the scheduler points at the clock, permissions at the fake system, views at
// permissions, agents and store, and root into views. Moving a member above something it refers to
// would hand out a reference to an object that is not built yet.
class Views : public ::testing::Test {
 protected:
  // Runs after the members are built, so nothing reported while SettingsViews is being constructed
  // ends up in the recorded events.
  void SetUp() override {
    L10n::testing = true;
    // An event is kept as name, colon, screen name, for instance "screen_view:settings_store". One
    // without a screen name is still recorded, ending in the bare colon, so a stray event of
    // another kind shows up in the comparisons too.
    Track::setListener([this](const QString& name, const QVariantMap& p) {
      events << name + u':' + p.value("screen_name").toString();
    });
  }
  // The listener captures this fixture and is held outside it, so it must be cleared here, while
  // the fixture still exists. The translation flag is global as well and would carry over into the
  // next test.
  void TearDown() override {
    L10n::testing = false;
    Track::setListener({});
  }
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  // No model behind the link: the tests that use it check what the panes do without any watch
  // list.
  StoreLink store{nullptr};
  SettingsViews views{permissions, agents, store, nullptr, "1.0.0"};
  SettingsRoot& root = *views.root();
  // The one settings object of the process, not a fresh copy per test, which is why tests first
  // set the values they are going to compare.
  AppSettings& settings = AppSettings::shared();
  QStringList events;

  QString write(const QString& name, const QByteArray& bytes) { return home.write(name, bytes); }
};
}  // namespace

// The two lists differ by one entry, 11 against 10, and that entry is the fans pane; the first and
// last names pin both ends of the order.
TEST_F(Views, PanesInSidebarOrderWithFansOnlyWhereFansExist) {
  const QList<Pane> withFans = Panes::visible(true), without = Panes::visible(false);
  EXPECT_EQ(withFans.size(), 11);
  EXPECT_EQ(without.size(), 10);
  EXPECT_FALSE(without.contains(Pane::fans));
  EXPECT_EQ(Panes::raw(withFans.first()), "overview");
  EXPECT_EQ(Panes::raw(withFans.last()), "behavior");
  EXPECT_EQ(Panes::title(Pane::agents), "Theo dõi");
}

// The rows are a sequence and not independent cases: a refused request is expected to leave the
// pane chosen by the row before it. Seven requests change the pane three times, hence three
// events.
TEST_F(Views, PaneRequestsSelectOnlyExactRawValuesAndReportEachChange) {
  struct Case {
    const char* request;
    bool debug;
    const char* pane;
  };
  const Case cases[] = {
      {"permissions", false, "permissions"}, {"Permissions", false, "permissions"},
      {"permissions", false, "permissions"},  // the selected pane again: no event
      {"pane-store", true, "store"},         {"store", true, "store"},
      {"pane-nothing", true, "store"},       {"fans", false, "fans"},
  };
  for (const Case& c : cases) {
    // The two entry points take different spellings: openPane expects the bare raw value,
    // debugPane expects it behind "pane-". So "store" sent through debugPane is not a request at
    // all, and the pane stays where the previous row put it.
    c.debug ? root.debugPane(c.request) : root.openPane(c.request);
    EXPECT_EQ(root.pane(), c.pane) << c.request;
  }
  EXPECT_EQ(events, (QStringList{"screen_view:settings_permissions", "screen_view:settings_store",
                                 "screen_view:settings_fans"}));
}

// Steps whose button could do nothing here (no notification server, no camera) are not offered.
TEST_F(Views, OverviewStepsShowOnlyAfterTheWizard) {
  system.server = false;  // no notification server
  system.calendarAccess = {PermState::denied, "/home/u/Sync", 0};
  system.cameraState = PermState::notAsked;  // no camera
  system.installedTargets = {"com.spotify.client"};
  system.targetAnswers = {{"com.spotify.client", PermState::needsApp}};  // installed, not running
  system.installedBrowsers = {{"google-chrome", "Chrome"}};
  // Nothing disabled, because a module that is switched off takes its steps out of the list and
  // would shift the indices used below.
  settings.setDisabled({});
  settings.setSystemNotifications(true);
  // Permissions picks up the fake system's answers on refresh, so this has to come after the
  // fields above are filled in.
  permissions.refresh();
  settings.setOnboardingDone(false);
  EXPECT_FALSE(root.showNextSteps());
  settings.setOnboardingDone(true);
  ASSERT_TRUE(root.showNextSteps());
  const QList<NextStepRow> rows = root.stepRows();
  // The buttons in row order: open settings for the calendar, open the application for Spotify,
  // allow for Chrome, switch on for Claude, pair for the phone. Comparing the sizes with ASSERT
  // first keeps the index loop inside both lists.
  const QStringList buttons{"Mở Cài đặt", "Mở ứng dụng", "Cho phép", "Bật", "Ghép nối"};
  ASSERT_EQ(rows.size(), buttons.size());
  for (int i = 0; i < buttons.size(); ++i)
    EXPECT_EQ(rows[i].button, buttons[i]) << rows[i].text.toStdString();
  EXPECT_EQ(rows[0].text, "Lịch");
  EXPECT_EQ(rows[1].text, "Điều khiển Spotify");
  EXPECT_EQ(rows[2].text, "Nhạc trong Chrome");
  EXPECT_TRUE(rows[3].text.startsWith("Claude · "));
  EXPECT_EQ(rows.last().text, "Ghép nối");  // the phone step comes last
  // The total is not the number of steps offered: it says six here while five rows are shown.
  // Nothing has been granted yet, so the first figure is zero.
  EXPECT_EQ(root.grantedText(), "0/6");
  EXPECT_EQ(root.stepNote(), "");

  // A browser row's step opens its guide; the calendar's shows the folder it cannot read; the
  // phone's opens the pairing pane.
  QStringList guided;
  // Replaces the callback that would open the browser guide, so the test can see which browser id
  // the step passes on.
  permissions.enableBrowser = [&](const QString& bid) { guided << bid; };
  // Index 2 is the Chrome row in the order checked above; the calendar is index 0 and the phone is
  // the last one.
  root.actStep(2);
  EXPECT_EQ(guided, QStringList{"google-chrome"});
  root.actStep(0);
  EXPECT_EQ(system.shownFolders, QStringList{"/home/u/Sync"});
  EXPECT_EQ(root.stepNote(), "Lịch: " + label(PermState::denied));
  root.actStep(int(rows.size()) - 1);
  EXPECT_EQ(root.pane(), "phone");

  // The media module switched off takes its rows out of the steps; the count keeps them.
  settings.set(ModuleID::media, false);
  // Five rows less the two that belong to media, Spotify and Chrome, leaves the calendar, Claude
  // and the phone.
  EXPECT_EQ(root.stepRows().size(), 3);
  EXPECT_EQ(root.grantedText(), "0/6");
}

// Each step's button does what it says and the overview says what came of it, also once the step
// is done and gone: the agent's answers are switched on (its hook written), a started application
// is checked again, a failure to open the desktop's settings is explained.
TEST_F(Views, OverviewStepsDoWhatTheySayAndSaySo) {
  system.calendarAccess = {PermState::denied, "/home/u/Sync", 0};
  system.installedTargets = {"com.spotify.client"};
  system.targetAnswers = {{"com.spotify.client", PermState::needsApp}};
  settings.setDisabled({});
  settings.setOnboardingDone(true);
  permissions.refresh();
  // The hook needs a program path to write and a way to open a terminal; both are replaced
  // process-wide, the launcher with one that only reports success. They are set before the rescan
  // and put back once the Claude step has been checked.
  AgentAsks::setExecutablePathOverride("/opt/q/bin/quillmaren");
  AgentAsks::setTerminalLauncher([](const AgentAsks::TerminalLaunch&) { return true; });
  agents.rescanNow();
  QSignalSpy notes(&root, &SettingsRoot::stepNoteChanged);

  // Looks the row up afresh on each call, because a finished step disappears and the rows after it
  // move up; an index kept from earlier could point at a different step. Returns -1 when no row
  // starts with the text, which the tests below use to show that a step is gone.
  auto indexOf = [&](const QString& start) {
    const QList<NextStepRow> rows = root.stepRows();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].text.startsWith(start)) return i;
    return -1;
  };
  const int claude = indexOf("Claude · ");
  ASSERT_GE(claude, 0);
  // The text is copied before acting, since the row no longer exists afterwards while the note
  // still begins with it.
  const QString claudeText = root.stepRows().at(claude).text;
  root.actStep(claude);
  EXPECT_EQ(root.pane(), "overview") << "the step switches on, it does not only show another pane";
  EXPECT_TRUE(agents.on(AgentKind::claude)) << agents.error().toStdString();
  // The home directory here is the temporary one, so the hook file is written there.
  EXPECT_TRUE(QFile::exists(QDir::homePath() + "/.claude/settings.json"));
  EXPECT_EQ(indexOf("Claude · "), -1) << "a done step is gone";
  EXPECT_EQ(root.stepNote(), claudeText + ": " + L("Sẵn sàng"));
  EXPECT_GE(notes.count(), 1);
  AgentAsks::setExecutablePathOverride(QString());
  AgentAsks::setTerminalLauncher({});

  // The fake's answer is changed before the step acts, but the row was built from the earlier one,
  // so the step still launches the application. The new answer is noticed only by the recheck.
  system.targetAnswers = {{"com.spotify.client", PermState::granted}};
  root.actStep(indexOf("Điều khiển Spotify"));
  EXPECT_EQ(system.launched, QStringList{"com.spotify.client"});
  // Fake time is moved forward by exactly the recheck delay; the note and the vanished row are
  // checked only after that.
  scheduler.advance(Permissions::kRecheckSeconds);  // the started application is asked again
  EXPECT_EQ(root.stepNote(), "Điều khiển Spotify: " + label(PermState::granted));
  EXPECT_EQ(indexOf("Điều khiển Spotify"), -1);

  // A camera refused with no settings program to open: the note says what to do instead.
  system.cameraState = PermState::denied;
  // With the panel unknown there is nothing to open, so the step can only leave a note. Both
  // values need the refresh below to turn into a camera row.
  system.panelKnown = false;
  permissions.refresh();
  root.actStep(indexOf("Gương camera"));
  EXPECT_EQ(root.stepNote(), L("Mở phần cài đặt của máy để đổi quyền này."));
}

TEST_F(Views, ModuleBindings) {
  settings.setPlacements({});
  // The placement arrives as a position in a choice list: 1 is stored as "left", while 0 means
  // automatic and is kept as the absence of an entry rather than as a word.
  root.setPlacement("media", 1);
  EXPECT_EQ(settings.placements().value("media"), "left");
  root.setPlacement("media", 0);  // auto removes the entry
  EXPECT_FALSE(settings.placements().contains("media"));
  // Stored as upper-case hex with two digits per channel: 255, 16 and 1 become FF, 10 and 01, so
  // the small value keeps its leading zero.
  root.setColor("media", QColor(255, 16, 1));
  EXPECT_EQ(settings.moduleColors().value("media"), "#FF1001");
  root.setColor("media", QColor(Qt::gray));  // grey is a colour like any other: stored
  EXPECT_EQ(settings.moduleColors().value("media"), "#A0A0A4");
  root.resetColor("media");
  EXPECT_FALSE(settings.moduleColors().contains("media"));

  settings.setDisabled({});
  root.setModuleOn("timer", false);
  EXPECT_TRUE(settings.disabled().contains(ModuleID::timer));
  const ModuleList before = settings.modules();
  // The target is an insertion point counted before the row is taken out. Moving 0 to 3 in a, b,
  // c, d gives b, c, a, d, so the row ends at index 2, which is what the plain list move below is
  // given.
  root.moveModule(0, 3);  // a disabled module moves like the others
  ModuleList expected = before;
  expected.move(0, 2);
  EXPECT_EQ(settings.modules(), expected);
  EXPECT_TRUE(settings.disabled().contains(ModuleID::timer));
  // A source row beyond the end changes nothing, neither the order nor the length.
  root.moveModule(40, 0);
  EXPECT_EQ(settings.modules(), expected);
}

TEST_F(Views, ThemeSelectionComparesTheThemeFields) {
  const QList<Theme> themes = Theme::all();
  const Theme& classic = themes.first();
  settings.apply(classic);
  EXPECT_TRUE(Appearance::selected(classic));
  // Changes two settings that lie outside the comparison, to show that the theme stays marked; the
  // motion set afterwards is part of it and clears the mark.
  settings.setGradientA("#123456");
  settings.setSize(NotchSize::regular);
  EXPECT_TRUE(Appearance::selected(classic));  // gradients and size are not compared
  settings.setMotion(Motion::snappy);
  EXPECT_FALSE(Appearance::selected(classic));
  // A custom accent counts only with the same text.
  for (const Theme& t : themes) {
    if (t.accent != "custom") continue;
    settings.apply(t);
    EXPECT_TRUE(Appearance::selected(t));
    // Lower-casing leaves the colour the same but not its text, and the theme stops counting as
    // selected: the comparison is on the string as written.
    settings.setCustomAccent(t.customAccent.toLower());
    EXPECT_FALSE(Appearance::selected(t));
  }
  // A name that is not a known colour falls back to this grey instead of an invalid colour.
  EXPECT_EQ(Appearance::shown("nonsense"), QColor("#8E8E93"));
}

TEST_F(Views, ProfileExportIsAtomicAndReportsFailure) {
  const QString path = home.path() + "/profile.json";
  // An empty optional means success; otherwise it holds the reason. The import below follows the
  // same convention.
  EXPECT_EQ(Appearance::exportProfile(path), std::nullopt);
  // Reads the file back through the decoder and compares whole profiles, so a field lost on the
  // way out or in would show.
  const auto back = Profile::decode(home.read("profile.json"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, settings.profile());
  // A folder where the file should go: the failure is reported, not swallowed.
  QDir().mkpath(home.path() + "/taken.json");
  EXPECT_TRUE(Appearance::exportProfile(home.path() + "/taken.json").has_value());
  // Missing parent folders are not created for the export; it fails and says so.
  EXPECT_TRUE(Appearance::exportProfile(home.path() + "/missing/dir/p.json").has_value());
}

TEST_F(Views, ProfileImportIsWholeOrNothing) {
  // Starts from a complete, valid profile so that each later change is the only reason for a
  // result.
  QJsonObject o = settings.profile().toJson();
  o["modules"] = QJsonArray{"media", "media", "agents", "nonsense"};
  o["motion"] = "snappy";
  const QString good = write("good.json", QJsonDocument(o).toJson());
  EXPECT_EQ(Appearance::importProfile(good), std::nullopt);
  EXPECT_EQ(settings.motion(), Motion::snappy);
  // Unknown words go, a repeated id stays repeated, the missing modules follow in catalogue order.
  const ModuleList modules = settings.modules();
  // Of the four words given, "nonsense" is dropped and three stay, two of them the same module.
  // With N modules in the catalogue, N - 2 are still missing and get appended: 3 + (N - 2) = N +
  // 1.
  ASSERT_EQ(modules.size(), ModuleID::allCases().size() + 1);
  EXPECT_EQ(modules[0], ModuleID::media);
  EXPECT_EQ(modules[1], ModuleID::media);
  EXPECT_EQ(modules[2], ModuleID::agents);
  EXPECT_EQ(modules[3], ModuleID::ci);

  // An unknown module is skipped, but an unknown motion refuses the whole file. The setting keeps
  // the value from the good import.
  o["motion"] = "wobbly";
  const QString bad = write("bad.json", QJsonDocument(o).toJson());
  EXPECT_TRUE(Appearance::importProfile(bad).has_value());
  EXPECT_EQ(settings.motion(), Motion::snappy);
  // Here the motion is valid and differs from the current one, and only the volume is missing.
  // That the motion stays as it was shows that nothing is applied before the whole profile has
  // been accepted.
  o.remove("volume");
  o["motion"] = "smooth";
  EXPECT_TRUE(Appearance::importProfile(write("short.json", QJsonDocument(o).toJson())).has_value());
  EXPECT_EQ(settings.motion(), Motion::snappy);
  EXPECT_TRUE(Appearance::importProfile(home.path()).has_value());  // a folder
}

TEST_F(Views, CurrentPackFollowsTheSounds) {
  settings.setSoundMap({});
  const QList<SoundPack> packs = SoundPack::all();
  EXPECT_EQ(SoundsRules::currentPack({}), packs.first().name);  // missing entries read as the default
  settings.applyPack(packs.last().name);
  EXPECT_EQ(SoundsRules::currentPack(settings.soundMap()), packs.last().name);
  // One sound is changed on a copy of the map. No pack matches it any longer, so the name comes
  // back empty, and once the map is stored the list of packs gains an extra first entry for the
  // user's own mix.
  StringMap changed = settings.soundMap();
  changed.insert("taskDone", "Ping");
  EXPECT_EQ(SoundsRules::currentPack(changed), QString());
  settings.setSoundMap(changed);
  EXPECT_EQ(views.sounds()->packs().first(), "Của bạn");
  const StringMap kept = settings.soundMap();
  // Index 0 is that extra entry as long as the sounds match no pack. It describes the present
  // state, so choosing it must not overwrite the map.
  views.sounds()->choosePack(0);  // "Của bạn" changes nothing
  EXPECT_EQ(settings.soundMap(), kept);
}

TEST_F(Views, PickedSoundFilesAreCheckedBeforeReading) {
  // The two files sit on either side of the size limit: 8,000,000 bytes is still copied into the
  // sound folder, one byte more is not copied and its own path is returned. The content is just
  // the letter a, so acceptance does not depend on it being real audio.
  const QString small = write("in/ding.wav", QByteArray(8'000'000, 'a'));
  const QString big = write("in/big.wav", QByteArray(8'000'001, 'a'));
  const QString text = write("in/notes.txt", "hello");
  QDir().mkpath(home.path() + "/in/folder.wav");
  const auto copied = SoundsRules::pickedValue(small);
  ASSERT_TRUE(copied.has_value());
  EXPECT_TRUE(copied->startsWith(SoundPackFile::folder())) << copied->toStdString();
  EXPECT_EQ(SoundsRules::pickedValue(big), QFileInfo(big).absoluteFilePath());  // referenced in place
  EXPECT_EQ(SoundsRules::pickedValue(text), std::nullopt);
  // A folder is refused even though its name ends in .wav.
  EXPECT_EQ(SoundsRules::pickedValue(home.path() + "/in/folder.wav"), std::nullopt);
}

TEST_F(Views, SoundPackExportCarriesOnlyAudio) {
  const QString secret = write("secret.key", "PRIVATE");
  const QString audio = write("in/a.wav", "RIFF");
  // One entry of each kind: a path to a file that is not audio, a path to an audio file, and a
  // plain sound name. On export the first is left out, the second becomes "file:" with the bare
  // file name, and the third goes through as it is.
  settings.setSoundMap({{"taskDone", secret}, {"ciFailed", audio}, {"ciPassed", "Ping"}});
  const QString out = home.path() + "/pack.notchsounds";
  views.sounds()->exportTo(out);
  EXPECT_TRUE(views.sounds()->message().isEmpty());
  const auto pack = SoundPackFile::fromJson(home.read("pack.notchsounds"));
  ASSERT_TRUE(pack.has_value());
  EXPECT_FALSE(pack->sounds.contains("taskDone"));
  EXPECT_EQ(pack->sounds.value("ciFailed"), "file:a.wav");
  EXPECT_EQ(pack->sounds.value("ciPassed"), "Ping");
  // The target folder does not exist, so the write fails. The title names the action that failed
  // and the message gives the reason.
  views.sounds()->exportTo(home.path() + "/no/such/dir/x.notchsounds");
  EXPECT_EQ(views.sounds()->messageTitle(), "Không xuất được gói âm thanh");
  // The failure says why, not where.
  EXPECT_FALSE(views.sounds()->message().isEmpty());
  EXPECT_FALSE(views.sounds()->message().contains("no/such/dir")) << views.sounds()->message().toStdString();
  // The suggested names are URLs, so they are turned into local paths before their endings are
  // compared.
  EXPECT_TRUE(views.sounds()->proposedExport().toLocalFile().endsWith("/Âm thanh Quillmaren.notchsounds"));
  EXPECT_TRUE(views.appearance()->proposedExport().toLocalFile().endsWith("/Quillmaren.json"));
  // Readable JSON whose format field names something else, so the refusal comes from the content
  // and not from a parse failure.
  views.sounds()->importFrom(write("other.json", "{\"format\":\"other\"}"));
  EXPECT_EQ(views.sounds()->messageTitle(), "Không nhập được gói âm thanh");
}

// Jitsi servers typed in the behaviour pane are stored as clean host names, and the calendar's
// next read gives rooms there the Join link; clearing the field forgets them.
TEST_F(Views, OwnJitsiServersGiveTheirRoomsTheJoinLink) {
  BehaviourPane& pane = *views.behaviour();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The T and the Z are quoted because they are literal letters in the calendar format. The Z
  // declares UTC, so this is right only for times that are already in UTC, as now is.
  auto utc = [](const QDateTime& t) { return t.toString("yyyyMMdd'T'HHmmss'Z'"); };
  // The event starts ten minutes after now and ends thirty minutes after it, so it is still to
  // come when the feed is read. Its room address is given only as the location.
  const QByteArray ics =
      ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:w\r\n"
       "SUMMARY:Weekly\r\nDTSTART:" +
       utc(now.addSecs(600)) + "\r\nDTEND:" + utc(now.addSecs(1800)) +
       "\r\nLOCATION:https://meet.example.org/TeamWeekly\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
          .toUtf8();
  // Parses the feed again on each call, so the result follows the server list as stored at that
  // moment. An empty feed and an event without a link both give an empty optional; the later check
  // for the exact address shows that the event is in fact read.
  auto link = [&] {
    const auto events = CalendarSource::eventsIn({{"Work", QColor("#FF9F0A"), {ics}}}, 12, now);
    return events.isEmpty() ? std::optional<QUrl>() : events.first().link;
  };
  EXPECT_FALSE(link());
  // Commas and semicolons both separate entries. The scheme, the closing slash and capitals are
  // removed and a port is kept, while "not/a-host" and the address with a path are dropped because
  // a host name cannot be had from them as typed.
  pane.setJitsiServers(" https://Meet.Example.org/, jitsi.internal:8443 ; not/a-host, https://x.test/room ");
  EXPECT_EQ(Prefs::standard().stringArray(kJitsiHostsKey),
            (QStringList{"meet.example.org", "jitsi.internal:8443"}));
  EXPECT_EQ(pane.jitsiServers(), "meet.example.org, jitsi.internal:8443");
  EXPECT_EQ(link(), QUrl("https://meet.example.org/TeamWeekly"));
  // Blank input removes the key altogether instead of storing an empty list.
  pane.setJitsiServers("  ");
  EXPECT_FALSE(Prefs::standard().contains(kJitsiHostsKey));
  EXPECT_FALSE(link());
}

TEST_F(Views, BehaviourLabelsAndStatistics) {
  // The delay is held in seconds and shown in whole milliseconds: 0.15 reads 150, and 0.1234 is
  // 123.4 and reads 123.
  settings.setHoverDelay(0.15);
  settings.setDoneAfter(30);
  settings.setLimitWarn(80);
  BehaviourPane& b = *views.behaviour();
  EXPECT_EQ(b.delayLabel(), "Độ trễ 150 ms");
  EXPECT_EQ(b.doneLabel(), "Báo xong khi chạy từ 30 giây");
  EXPECT_EQ(b.limitLabel(), "Cảnh báo giới hạn ở 80%");
  settings.setHoverDelay(0.1234);
  EXPECT_EQ(b.delayLabel(), "Độ trễ 123 ms");

  EXPECT_TRUE(b.statistics());
  // Puts an event in the queue to show what the switch does to it: turning statistics off empties
  // the queue at once, while turning them on leaves waiting events alone. The stored preference is
  // the inverse of the switch, true meaning off.
  Track::queue().append(QVariantMap{{"e", 1}});
  b.setStatistics(false);
  EXPECT_EQ(Prefs::standard().boolean("analytics.off"), true);
  EXPECT_TRUE(Track::queue().isEmpty());
  Track::queue().append(QVariantMap{{"e", 2}});
  b.setStatistics(true);
  EXPECT_EQ(Prefs::standard().boolean("analytics.off"), false);
  EXPECT_EQ(Track::queue().size(), 1);
  // The queue outlives the test, so the leftover event is taken out here.
  Track::queue().clear();
}

// Needs no views, only the rule that turns the updater's fields into what the footer shows.
// Without the fixture the translation flag has to be set and put back by hand.
TEST(UpdateFooterRules, StatesAndTexts) {
  L10n::testing = true;
  struct Case {
    const char* what;
    UpdaterFields fields;
    FooterView view;
  };
  // Builds the fields for a known new version. The version and notes stay the same, so the rows
  // that use it differ only in error, installing and progress.
  auto offered = [](std::optional<QString> error, bool installing, std::optional<double> progress) {
    UpdaterFields f;
    f.offeredVersion = "2.0";
    f.note = "notes";
    f.error = std::move(error);
    f.installing = installing;
    f.progress = progress;
    return f;
  };
  UpdaterFields checking;
  checking.checking = true;
  UpdaterFields upToDate;
  upToDate.checkedManually = true;
  // The same error text appears in two cases; what separates them is the manual flag. With it the
  // error is shown under the version, without it the footer looks as if nothing had happened.
  UpdaterFields failedCheck;
  failedCheck.error = "no network";
  failedCheck.checkFailedManually = true;
  UpdaterFields quietFailure;
  quietFailure.error = "no network";
  // The expected progress is -1 when there is none to draw. Installing with a progress reads as
  // downloading, installing without one as verifying, and an offered version with an error turns
  // into a retry.
  const Case cases[] = {
      {"nothing known", {}, {"idle", "1.0.0", {}, {}, -1, {}, {}}},
      {"checking", checking, {"checking", "Đang kiểm tra…", {}, {}, -1, {}, {}}},
      {"up to date", upToDate, {"upToDate", "Đã là bản mới nhất", {}, {}, -1, {}, {}}},
      {"a failed manual check shows why", failedCheck, {"idle", "1.0.0", {}, {}, -1, {}, "no network"}},
      {"an automatic failure stays quiet", quietFailure, {"idle", "1.0.0", {}, {}, -1, {}, {}}},
      {"offered", offered({}, false, {}), {"available", {}, "Cập nhật 2.0", {}, -1, "notes", {}}},
      {"downloading", offered({}, true, 0.426), {"available", {}, {}, "Đang tải… 43%", 0.426, "notes", {}}},
      {"verifying", offered({}, true, {}), {"available", {}, {}, "Đang xác minh…", -1, "notes", {}}},
      {"failed install",
       offered("bad signature", false, {}),
       {"failed", {}, "Thử lại", {}, -1, "notes", "bad signature"}},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateFooterRules::view(c.fields, "1.0.0"), c.view) << c.what;
  // An empty version is shown as a question mark, not as a blank.
  EXPECT_EQ(UpdateFooterRules::view({}, "").text, "?");
  // Rounds to the nearest whole percent: 12.5 goes up to 13, 99.4 down to 99, and 99.99 reaches
  // 100 before the value itself does. In the table above, 0.426 gives 43 in the same way.
  EXPECT_EQ(UpdateFooterRules::percent(0.125), 13);
  EXPECT_EQ(UpdateFooterRules::percent(0.994), 99);
  EXPECT_EQ(UpdateFooterRules::percent(0.9999), 100);
  L10n::testing = false;
}

// The fixture passes a null updater, so a check cannot run; it must end in a visible error and not
// in silence.
TEST_F(Views, FooterWithoutAnUpdaterSaysTheCheckFailed) {
  UpdateFooter& f = *views.footer();
  EXPECT_EQ(f.state(), "idle");
  EXPECT_TRUE(f.error().isEmpty());
  f.check();
  EXPECT_FALSE(f.error().isEmpty());
}

// The live check against a process table written as a proc folder.
TEST(MatchCheck, RootsOnlyAtMostTwentyNeverShells) {
  FakeProcFolder proc;
  proc.start(1'700'000'000);
  // Each entry is a pid, its parent, the name and the command line. Process 11 is a child of 10
  // with the same name, the shell and the rg processes merely mention the word in their arguments,
  // and the 25 rg processes exceed the row limit.
  proc.add(10, 1, "node", {"node", "/usr/lib/gemini-cli/index.js"});
  proc.add(11, 10, "node", {"node", "/usr/lib/gemini-cli/worker.js", "gemini-cli"});
  proc.add(12, 1, "bash", {"bash", "-c", "gemini-cli"});
  for (int pid = 100; pid < 125; ++pid) proc.add(pid, 1, "rg", {"rg", "gemini-cli"});
  WatchItem item;
  item.process = "node";
  auto rows = MatchCheck::rows(item, {}, proc.path());
  ASSERT_EQ(rows.size(), 1);  // the child of a matching parent is left out
  EXPECT_EQ(rows[0].pid, 10);
  EXPECT_EQ(rows[0].line, "node · pid 10");
  EXPECT_EQ(rows[0].command, "node /usr/lib/gemini-cli/index.js");

  // No process name, only an argument filter. The shell and the searches contain the word too and
  // must still be left out.
  WatchItem byFilter;
  byFilter.args = "gemini-cli";
  for (const MatchRow& r : MatchCheck::rows(byFilter, {}, proc.path()))
    EXPECT_TRUE(r.name != "bash" && r.name != "rg") << r.name.toStdString();

  // Asked for by name, the same rg processes do appear, so leaving them out applies to the match
  // by arguments. Of the 25, only 20 are returned.
  WatchItem many;
  many.process = "rg";
  EXPECT_EQ(MatchCheck::rows(many, {}, proc.path()).size(), 20);

  WatchItem app;
  app.kind = WatchItem::Kind::app;
  app.bundleID = "org.example.Editor";
  // The first and third entries are the same application, once with the ".desktop" ending and once
  // without; both have to match an id stored without it.
  const QList<RunningApp> apps{{QString("org.example.Editor.desktop"), "Editor", 5, "editor"},
                               {QString("org.example.Other"), "Other", 6, "other"},
                               {QString("org.example.Editor"), "Editor", 7, "editor"}};
  // Only pid 5 gets an entry in the process folder. Pid 7 is listed as running but has none, which
  // is how the row without a location comes about.
  proc.add(5, 1, "editor", {"editor"}, {}, {}, "/opt/editor/bin/editor");
  rows = MatchCheck::rows(app, apps, proc.path());
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].pid, 5);
  EXPECT_EQ(rows[1].pid, 7);
  // An application's second line is its location; one that has gone shows none.
  EXPECT_EQ(rows[0].command, "/opt/editor/bin/editor");
  EXPECT_EQ(rows[1].command, "");
  // An application item without an id matches nothing, rather than each running application.
  WatchItem noId;
  noId.kind = WatchItem::Kind::app;
  EXPECT_TRUE(MatchCheck::rows(noId, apps, proc.path()).isEmpty());
}

TEST_F(Views, ItemEditorByKind) {
  WatchItem codex;
  codex.kind = WatchItem::Kind::codex;
  codex.name = "Codex";
  // The second argument says whether the item is new. An existing one is titled with its own name,
  // a new one with the text for adding.
  ItemEditor e(codex, false, store);
  EXPECT_FALSE(e.configurable());
  EXPECT_EQ(e.note(), "Codex được theo dõi theo từng phiên làm việc, không cần chỉnh gì thêm.");
  EXPECT_EQ(e.title(), "Codex");
  EXPECT_EQ(e.confirm(), "Lưu");

  WatchItem app;
  app.kind = WatchItem::Kind::app;
  ItemEditor a(app, true, store);
  EXPECT_EQ(a.title(), "Thêm mục theo dõi");
  EXPECT_EQ(a.threshold(), 5);  // the default is shown, nothing stored
  // Thresholds are kept in steps of a half, so 3.74 is stored as 3.5.
  a.setThreshold(3.74);
  EXPECT_EQ(a.item().threshold, 3.5);
  a.setBuild(true);
  EXPECT_EQ(a.subtitle(), "Build & CI");
  a.setBuild(false);
  EXPECT_EQ(a.item().build, std::nullopt);  // removed, not stored as false

  WatchItem p;
  ItemEditor pe(p, true, store);
  // An empty field is stored as no value, not as an empty filter, and at this point the item has
  // nothing to match on and is not valid.
  pe.setArgs("");
  EXPECT_EQ(pe.item().args, std::nullopt);
  EXPECT_FALSE(pe.valid());
  pe.setName("  Tool ");
  pe.setArgs("tool-cli");
  EXPECT_TRUE(pe.valid());
  WatchItem saved;
  // The editor does not write to the list itself when saving; it hands the finished item out
  // through this signal. The spaces around the typed name are gone by then.
  QObject::connect(&pe, &ItemEditor::saved, [&](const WatchItem& i, bool) { saved = i; });
  pe.save();
  EXPECT_EQ(saved.name, "Tool");
}

// Each watch-list row, and each agent row, draws its entry's own picture from the store: its badge,
// its application's icon, or the tinted tile.
TEST_F(Views, WatchAndAgentRowsShowTheirEntriesPictures) {
  // The fixture's link has no model, so this test has its own. The pane and the agent hooks get
  // the same link and therefore read the same items.
  Model model;
  StoreLink link(&model);
  AgentHooks hooks;
  hooks.setStore(&link);
  QImage editorIcon(16, 16, QImage::Format_ARGB32);
  editorIcon.fill(Qt::red);
  // The image cache is keyed by application id and is shared, so the entry is added before the
  // rows are built and removed at the end.
  Icons::images().insert("org.example.Editor", editorIcon);
  WatchItem app;
  app.kind = WatchItem::Kind::app;
  app.name = "Editor";
  app.bundleID = "org.example.Editor";
  WatchItem badged;
  badged.name = "Tool";
  badged.process = "tool";
  Badge star;
  star.symbol = "star.fill";
  badged.icon = star;
  WatchItem plain;
  plain.name = "Runner";
  plain.process = "runner";
  // One item for each kind of picture, in the order in which the rows are checked: an application
  // with a cached icon, an item with its own badge, and one with neither, which gets the tile.
  model.setItems({app, badged, plain});
  WatchListPane pane(link, hooks);
  auto kind = [](const QVariant& icon) { return icon.value<IconView>().kind; };
  const QVariantList rows = pane.rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(kind(rows[0].value<WatchRow>().icon), "app");
  EXPECT_EQ(rows[0].value<WatchRow>().icon.value<IconView>().app, "org.example.Editor");
  EXPECT_EQ(kind(rows[1].value<WatchRow>().icon), "badge");
  EXPECT_EQ(kind(rows[2].value<WatchRow>().icon), "tile");
  EXPECT_EQ(rows[2].value<WatchRow>().icon.value<IconView>().symbol, "terminal.fill");
  // Claude's row: the built-in preset's picture while the list holds no Claude entry.
  const QVariantList agentRows = hooks.rows();
  ASSERT_FALSE(agentRows.isEmpty());
  EXPECT_EQ(agentRows[0].value<AgentRow>().kind, "claude");
  EXPECT_NE(kind(agentRows[0].value<AgentRow>().icon), "none");
  Icons::images().remove("org.example.Editor");
}

TEST_F(Views, BuildToolIconsAreStoredOnOpenAndRemovedOnReset) {
  WatchListPane& w = *views.watchList();
  settings.setSeenTools({});
  settings.setToolIcons({});
  EXPECT_TRUE(w.tools().isEmpty());
  EXPECT_TRUE(w.toolsCaption().startsWith("Chưa thấy lần build nào."));
  // Without tools seen in a build the list is empty; showing all switches to the full catalogue.
  w.setShowAll(true);
  EXPECT_EQ(w.tools().size(), 70);
  // Tools of an application carry its desktop-file id, for its icon where it is installed.
  QHash<QString, QString> apps;
  // Collects the names with their application ids. The fallback "missing" in the Cargo check
  // separates a tool that is listed without an application, which gives an empty text, from one
  // that is not listed.
  for (const QVariant& v : w.tools()) apps.insert(v.value<ToolEntry>().name, v.value<ToolEntry>().app);
  EXPECT_EQ(apps.value("Docker"), "docker-desktop");
  EXPECT_EQ(apps.value("Blender"), "blender");
  EXPECT_EQ(apps.value("Gradle"), "jetbrains-studio");
  EXPECT_EQ(apps.value("Cargo", "missing"), "");
  // Opening a tool is enough to store its default badge, so the editor has an entry to work on.
  w.openTool("GitHub Actions");
  ASSERT_TRUE(settings.toolIcons().contains("GitHub Actions"));
  EXPECT_EQ(settings.toolIcons().value("GitHub Actions").symbol, "server.rack");
  EXPECT_EQ(settings.toolIcons().value("GitHub Actions").shape, BadgeShape::rounded);
  // The badge is changed on copies of the entry and the map and then stored as a whole, as the
  // edited state that the second opening must not replace.
  Badge edited = settings.toolIcons().value("GitHub Actions");
  edited.symbol = "star.fill";
  BadgeMap map = settings.toolIcons();
  map.insert("GitHub Actions", edited);
  settings.setToolIcons(map);
  w.openTool("GitHub Actions");  // an existing icon is left as it is
  EXPECT_EQ(settings.toolIcons().value("GitHub Actions").symbol, "star.fill");
  w.resetTool("GitHub Actions");
  EXPECT_FALSE(settings.toolIcons().contains("GitHub Actions"));
}

// "Kho" in the watch list's badge editors (an item's icon, a build tool's icon) closes the editor and
// shows the icon store.
TEST_F(Views, WatchListBadgeEditorsStoreButtonShowsTheIconStore) {
  WatchListPane& w = *views.watchList();
  w.openTool("GitHub Actions");
  ASSERT_NE(w.toolEditor(), nullptr);
  // The button closes the editor it belongs to, so the test asks the pane for the editor again
  // after each action instead of keeping a pointer to one that may be gone.
  w.toolEditor()->openStore();
  EXPECT_EQ(root.pane(), "store");
  EXPECT_EQ(w.toolEditor(), nullptr);

  // The first half ended on the store pane; going back is needed before a new sheet can be opened
  // on the watch list.
  root.setPane("agents");
  w.newProcess();
  ASSERT_NE(w.editor(), nullptr);
  w.editor()->editIcon();
  ASSERT_NE(w.editor()->iconEditor(), nullptr);
  w.editor()->iconEditor()->openStore();
  EXPECT_EQ(root.pane(), "store");
  EXPECT_EQ(w.editor(), nullptr);  // the unsaved sheet goes with its pane
}

// A failure stays until it is dismissed or something succeeds; the pickers offer only what each
// action can use.
TEST_F(Views, SoundFailuresClearOnTheNextSuccessAndPickersOfferTheirTypes) {
  SoundsPane& sounds = *views.sounds();
  QList<FilePicker::Request> asked;
  QStringList answers;
  // Stands in for the file dialog: it records the request and answers with the next prepared path,
  // or with an empty list when there is none, as if the user had cancelled.
  FilePicker::setHandler([&](const FilePicker::Request& r, FilePicker::Done done) {
    asked << r;
    done(answers.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(answers.takeFirst())});
  });
  const QString bad = write("other.json", "{\"format\":\"other\"}");
  const QString good = write("good.notchsounds", SoundPackFile({{"taskDone", "Ping"}}, 0.5).toJson());
  const QString text = write("notes.txt", "hello");
  struct Step {
    std::function<void()> act;
    bool failing;
  };
  // The steps run in order on one pane and build on each other, most successes following a failure
  // whose message they have to clear. The last pack is picked by counting from the end, because
  // the list can begin with an entry for the user's own mix that changes nothing.
  const Step steps[] = {
      {[&] { sounds.importFrom(bad); }, true},
      {[&] { sounds.importFrom(good); }, false},
      {[&] { sounds.importFrom(bad); }, true},
      {[&] { sounds.setSound("taskDone", "Ping"); }, false},
      {[&] { sounds.pickFile("taskDone", text); }, true},
      {[&] { sounds.choosePack(int(sounds.packs().size()) - 1); }, false},
      {[&] {
         answers << bad;
         sounds.pickImport();
       },
       true},
      {[&] { sounds.setSound("taskDone", ""); }, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    s.act();
    // Title and message must appear and disappear together.
    EXPECT_EQ(sounds.message().isEmpty(), !s.failing) << "step " << i;
    EXPECT_EQ(sounds.messageTitle().isEmpty(), !s.failing) << "step " << i;
    ++i;
  }
  // No answers are left, so this picker is cancelled; the test only wants the request it makes.
  sounds.pickSound("taskDone");
  // The handler refers to local lists of this test, so it has to be removed before they go out of
  // scope.
  FilePicker::setHandler({});
  // Only the two calls that open a picker are recorded, first the import and then the sound; the
  // steps that were given a path did not ask.
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].filters, QStringList{"Quillmaren (*.notchsounds *.NOTCHSOUNDS *.json *.JSON)"});
  EXPECT_FALSE(asked[0].multiple);
  ASSERT_EQ(asked[1].filters.size(), 1);
  const QString audio = asked[1].filters.first();
  for (const char* glob : {"*.wav", "*.mp3", "*.ogg", "*.flac"}) EXPECT_TRUE(audio.contains(glob)) << glob;
  EXPECT_FALSE(audio.contains("json"));
  EXPECT_FALSE(asked[1].multiple);
}

// Every pane starts afresh when it is selected, and another language shows the overview without
// counting a page view.
TEST_F(Views, PanesStartAfreshAndALanguageChangeIsNoPageView) {
  // Leaves something behind in three panes (a search and category, open editors and the full tool
  // list, an error message) and then selects each of them again to see it gone.
  IconStore& icons = *views.iconStore();
  root.setPane("store");
  icons.setSearch("cat");
  icons.setCategory("animals");
  WatchListPane& w = *views.watchList();
  root.setPane("agents");
  w.setShowAll(true);
  w.openTool("GitHub Actions");
  w.newProcess();
  ASSERT_NE(w.editor(), nullptr);
  views.sounds()->importFrom(write("x.json", "{}"));
  ASSERT_FALSE(views.sounds()->message().isEmpty());
  root.setPane("sounds");
  EXPECT_TRUE(views.sounds()->message().isEmpty());
  root.setPane("store");
  EXPECT_EQ(icons.search(), "");
  EXPECT_EQ(icons.category(), "");
  EXPECT_EQ(icons.justAdded(), "");
  root.setPane("agents");
  EXPECT_EQ(w.editor(), nullptr);
  EXPECT_EQ(w.toolEditor(), nullptr);
  EXPECT_FALSE(w.showAll());

  // The selections above counted as page views; they are cleared so that only what the language
  // change reports is left.
  events.clear();
  L10n::setChoice("de");
  EXPECT_EQ(root.pane(), "overview");
  // The choice is global, so it is put back. This is a second language change and must not count
  // as a page view either.
  L10n::setChoice("");
  EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
}

// The debug channel's scenarios act on the pane on screen only: "edit-item" on the watch list,
// "edit-badge" on the home board and, while it is shown, the lock screen's board.
TEST_F(Views, DebugScenariosReachOnlyThePaneOnScreen) {
  WatchItem item;
  item.name = "Tool";
  item.process = "tool";
  // A separate set of views on a link with a real model, because "edit-item" needs an item to
  // open. The model and link are declared before the views that use them, so they are destroyed
  // after them.
  Model model;
  model.setItems({item});
  StoreLink link(&model);
  SettingsViews v(permissions, agents, link, nullptr, "1.0.0");
  // The new views are not on the watch list yet, so the scenario must do nothing; the same request
  // works once the pane has been selected.
  v.debug("edit-item");
  EXPECT_EQ(v.watchList()->editor(), nullptr);
  v.debug("pane-agents");
  v.debug("edit-item");
  ASSERT_NE(v.watchList()->editor(), nullptr);
  EXPECT_EQ(v.watchList()->editor()->name(), "Tool");

  Badge home, lock;
  home.symbol = "star.fill";
  lock.symbol = "bolt.fill";
  lock.right = true;
  settings.setBadges({home});
  settings.setLockBadges({lock});
  // Without badges of its own the lock screen's board is not shown, so the first "edit-badge" on
  // this pane opens the home editor alone.
  settings.setLockOwnBadges(false);
  v.debug("edit-badge");
  EXPECT_EQ(v.badges()->home()->editor(), nullptr);
  v.debug("pane-badges");
  v.debug("edit-badge");
  EXPECT_NE(v.badges()->home()->editor(), nullptr);
  EXPECT_EQ(v.badges()->lock()->editor(), nullptr);  // its board is not shown

  // These settings together bring the lock board on screen: the lock screen is on, badges are
  // among the things it shows, and it has its own. The ASSERT confirms that before the scenario is
  // sent again.
  settings.setLockScreen(true);
  LockContentSet shows = settings.lockShows();
  shows.insert(LockContent::badge);
  settings.setLockShows(shows);
  settings.setLockOwnBadges(true);
  ASSERT_TRUE(v.badges()->showLockBoard());
  v.debug("edit-badge");
  EXPECT_NE(v.badges()->lock()->editor(), nullptr);
}
