// The settings window's controls against the real stores behind them: the watch list through the
// central store, the fan switch and the fan helper's row through the fan controller, the phone
// step through the sync hub, and picked sounds through the sound player.
#include "fans/FakeHelper.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "platform/FilePicker.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "store/Model.h"
#include "store/RealSources.h"
#include "support/EnvVar.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/FakeSoundPlayer.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "sync/FakeHosted.h"
#include "sync/SyncHub.h"
#include "sync/SyncTestSupport.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {
// The fourth field is the name in lower case: "Firefox" gives "firefox", and an empty name leaves
// it empty.
RunningApp app(const QString& id, const QString& name, qint32 pid) {
  return RunningApp{id, name, pid, name.toLower()};
}

// Keeps the order of the list, so comparing the result checks positions as well as names.
QStringList names(const QList<WatchItem>& items) {
  QStringList out;
  for (const WatchItem& i : items) out << i.name;
  return out;
}

// Builds the window's view-models over a real Model whose desktop, attention and build sources are
// doubles. Tests edit through the pane and read the outcome from the model, or change the fake
// desktop and read the pane again.
class SettingsState : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::testing = true;
    // The preferences are written before the Model is made, because it takes its list from them
    // when constructed. The counts in the tests, such as 2 items after two additions, rely on this
    // empty start.
    Prefs::standard().set(QStringLiteral("addedAgents"), true);
    Prefs::standard().set(QStringLiteral("addedLocalModels"), true);
    Prefs::standard().set(QStringLiteral("items"), QByteArray("[]"));  // not the first-run pair
    // The desktop is shared with the fixture, so a test can change its applications after the
    // model was built. Processes are looked up under the temporary home instead of the machine's
    // own /proc.
    StoreSources s = realSources(home.path() + "/proc", desktop);
    s.attention = std::make_shared<NoAttention>();
    s.build = std::make_shared<NoBuildSource>();
    // Each object is built on the one before: the link holds a plain pointer to the model, and the
    // views are given the link by reference.
    model = std::make_unique<Model>(std::move(s));
    store = std::make_unique<StoreLink>(model.get());
    views = std::make_unique<SettingsViews>(permissions, agents, *store, nullptr, "1.0.0");
  }
  // Takes down the views first, then the link, then the model, so nothing outlives what it points
  // to. A test that has already reset them passes through here unharmed. The probe and the
  // language flag are global and would otherwise carry over into the next test.
  void TearDown() override {
    views.reset();
    store.reset();
    model.reset();
    Requirement::setFanBackendProbe({});
    L10n::testing = false;
  }
  // The reference is good only while the views exist; after views.reset() this must not be called.
  WatchListPane& pane() { return *views->watchList(); }
  // The add menu's entry with this title, as the view last read it.
  MenuEntry presetEntry(const QString& title) {
    // An entry's title may carry a tick in front or a bracketed addition behind: for "Aider", both
    // "✓ Aider" and "Aider (…)" match, but "Aiders" does not. The tick is removed from a copy, so
    // the entry returned still has its full title.
    for (const QVariant& s : pane().menu())
      for (const QVariant& e : s.value<MenuSection>().entries)
        if (QString t = e.value<MenuEntry>().title.remove(QStringLiteral("✓ "));
            t == title || t.startsWith(title + " ("))
          return e.value<MenuEntry>();
    // The entry returned after this failure has no key, so a caller that needs one checks the key
    // before going on.
    ADD_FAILURE() << "no entry " << title.toStdString();
    return {};
  }
  // Returns copies, so a list taken earlier keeps the keys and titles it had even when the
  // applications change afterwards.
  QList<MenuEntry> runningMenu() {
    QList<MenuEntry> out;
    for (const QVariant& v : pane().runningEntries()) out << v.value<MenuEntry>();
    return out;
  }

  // Members are built from the top down and destroyed from the bottom up: the system must stand
  // before the permissions that refer to it, and the clock before its scheduler. The temporary
  // home goes last.
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
  std::unique_ptr<Model> model;
  std::unique_ptr<StoreLink> store;
  std::unique_ptr<SettingsViews> views;
};
}  // namespace

// The menu was drawn with one list; applications start and quit before the click lands.
TEST_F(SettingsState, TheAddMenuAddsWhatWasClickedAndIsReadAgainWhenItOpens) {
  desktop->apps = {app("org.gnome.Calculator", "Calculator", 100), app("firefox", "Firefox", 200)};
  QSignalSpy menuChanged(&pane(), &WatchListPane::menuChanged);
  pane().menuOpening();
  EXPECT_EQ(menuChanged.count(), 1) << "the open menu reads its entries afresh";
  const QList<MenuEntry> shown = runningMenu();
  ASSERT_EQ(shown.size(), 2);
  ASSERT_EQ(shown[1].title, "Firefox");

  // Another application starts ahead of Firefox in the list; the calculator quits.
  desktop->apps = {app("blender", "Blender", 300), app("firefox", "Firefox", 200)};
  // Entries are added by key, not by position: position 0 now holds Blender, yet the old entry 0
  // must still add the calculator.
  pane().addRunning(shown[1].key, shown[1].title);
  pane().addRunning(shown[0].key, shown[0].title);  // gone meanwhile: still what was clicked
  ASSERT_EQ(model->items().size(), 2);
  EXPECT_EQ(model->items()[0].bundleID, "firefox");
  EXPECT_EQ(model->items()[1].bundleID, "org.gnome.Calculator");
  EXPECT_EQ(names(model->items()), (QStringList{"Firefox", "Calculator"}));
  pane().menuOpening();
  EXPECT_EQ(runningMenu()[0].title, "Blender");

  // Presets are added by what they are, too, and only once.
  const MenuEntry preset = presetEntry("Aider");
  ASSERT_FALSE(preset.key.isEmpty());
  // Of these three calls only the first adds anything: the repeat and the unknown key are ignored,
  // so the 2 items become 3.
  pane().addPreset(preset.key);
  pane().addPreset(preset.key);
  pane().addPreset("no such preset");
  EXPECT_EQ(model->items().size(), 3);
  EXPECT_EQ(model->items().last().name, "Aider");
  EXPECT_FALSE(presetEntry("Aider").enabled) << "marked as added";
}

// Each edit of the pane reaches the store, is kept across a restart, and redraws the rows.
TEST_F(SettingsState, PaneEditsAreStored) {
  desktop->apps = {app("a.desktop", "Alpha", 1), app("b.desktop", "Beta", 2), app("c.desktop", "Gamma", 3)};
  for (const MenuEntry& e : runningMenu()) pane().addRunning(e.key, e.title);
  ASSERT_EQ(names(model->items()), (QStringList{"Alpha", "Beta", "Gamma"}));
  // Looks up the id at the row's present position, so the same index can mean another item after a
  // move. Beta's id is kept from the start, because it stays with the item wherever the item goes.
  auto rowId = [&](int i) { return pane().rows().at(i).value<WatchRow>().id; };
  const QString beta = rowId(1);
  QSignalSpy rows(&pane(), &WatchListPane::itemsChanged);

  pane().setEnabled(beta, false);
  EXPECT_FALSE(model->items()[1].enabled);
  // Takes the item at index 2 to index 0: Alpha, Beta, Gamma becomes Gamma, Alpha, Beta. Row 1 is
  // then Alpha, which the next step removes.
  pane().move(2, 0);
  EXPECT_EQ(names(model->items()), (QStringList{"Gamma", "Alpha", "Beta"}));
  pane().remove(rowId(1));
  EXPECT_EQ(names(model->items()), (QStringList{"Gamma", "Beta"}));

  pane().edit(beta);
  ASSERT_TRUE(pane().editor());
  pane().editor()->setName("Beta renamed");
  pane().editor()->save();
  EXPECT_EQ(names(model->items()), (QStringList{"Gamma", "Beta renamed"}));
  EXPECT_FALSE(pane().editor());
  pane().debug("edit-item");
  ASSERT_TRUE(pane().editor());
  EXPECT_EQ(pane().editor()->name(), "Gamma") << "the debug channel opens the first entry";
  pane().editor()->cancel();
  // Four edits were stored: the switch, the move, the removal and the renaming. More signals than
  // that are allowed.
  EXPECT_GE(rows.count(), 4);
  EXPECT_EQ(pane().rows().size(), 2);

  // What was stored is what the next start reads.
  views.reset();
  store.reset();
  model.reset();
  // Built by hand instead of through SetUp, which would write the empty list over what the edits
  // stored.
  StoreSources s = realSources(home.path() + "/proc", desktop);
  s.attention = std::make_shared<NoAttention>();
  s.build = std::make_shared<NoBuildSource>();
  Model again(std::move(s));
  EXPECT_EQ(names(again.items()), (QStringList{"Gamma", "Beta renamed"}));
  // Index 1 is Beta, switched off at the start: the setting has survived the move, the renaming
  // and the restart.
  EXPECT_FALSE(again.items()[1].enabled);
}

namespace {
// A fan controller on a fake service, on or off as stored.
struct FanRig {
  explicit FanRig(bool on) {
    // Both values are stored before the controller is made, so that it starts in the state asked
    // for.
    Prefs::standard().set("fanControlEnabled", on);
    Prefs::standard().set(FanControl::kMarkerKey, FanControl::marker());
    control = new FanControl(&service, true);
    store = std::make_unique<FanStore>(
        control, [] { return QList<FanReading>{}; }, true);
    // The store now owns the controller and deletes it along with itself, so `control` must not be
    // used once the store is gone. The service is declared first and so outlives both, as the
    // controller keeps a pointer to it.
    control->setParent(store.get());
  }
  FakeService service;
  FanControl* control;
  std::unique_ptr<FanStore> store;
};
}  // namespace

TEST_F(SettingsState, TheFanSwitchShowsAndTurnsOffRealFanControl) {
  Requirement::setFanBackendProbe([] { return true; });
  FanRig fans(true);
  views->setFans(fans.store.get());
  SettingsRoot& root = *views->root();
  EXPECT_TRUE(root.fanOn()) << "fan control is on";
  root.setFanOn(false);
  EXPECT_FALSE(fans.control->enabled());
  EXPECT_FALSE(root.fanOn());
  root.setFanOn(true);
  EXPECT_FALSE(fans.control->enabled()) << "switched on only on the fan pane";
  EXPECT_FALSE(root.fanOn());
  EXPECT_EQ(root.pane(), "fans");
  fans.control->enable();
  EXPECT_TRUE(root.fanOn());

  // The controller is still enabled here, so the switch needs both: a backend and fan control
  // turned on.
  Requirement::setFanBackendProbe([] { return false; });
  EXPECT_FALSE(root.fanOn()) << "no fan backend: off whatever is stored";
}

TEST_F(SettingsState, TheFanHelperRowFollowsTheController) {
  Requirement::setFanBackendProbe([] { return true; });
  // Searches the sections anew on each call and returns a copy, so it has to be called again after
  // an action to see the new badge. The result is empty when no section has a fan row, hence the
  // checks before it is read.
  auto fanRow = [&]() -> std::optional<PermRow> {
    for (const QVariant& s : views->permissionPane()->sections())
      for (const PermRow& r : s.value<PermSection>().rows)
        if (r.fan) return r;
    return std::nullopt;
  };
  FanRig fans(true);
  fans.service.state = FanService::NotRegistered;
  // The fake's state was changed behind the controller's back, so it is told to read it again.
  fans.control->refreshStatus();
  views->setFans(fans.store.get());
  ASSERT_TRUE(fanRow());
  EXPECT_EQ(fanRow()->badge, "Chưa kiểm tra");
  EXPECT_EQ(fanRow()->button, "Bật trợ lý quạt");
  views->permissionPane()->act(fanRow()->id);
  EXPECT_EQ(fans.service.registers, 1) << "the row's button registers the helper";
  EXPECT_TRUE(system.opened.isEmpty()) << "and opens no permission panel";
  ASSERT_TRUE(fanRow());
  EXPECT_EQ(fanRow()->badge, "Đã cho phép");
  // The same call now does something else: with the helper allowed, the row leads to the fan pane
  // instead of registering again.
  views->permissionPane()->act(fanRow()->id);
  EXPECT_EQ(views->root()->pane(), "fans");

  fans.control->disable();
  EXPECT_FALSE(fanRow()) << "no row while fan control is off";
}

TEST_F(SettingsState, NextStepsStopSuggestingPairingOnceAPhoneIsListed) {
  FakeHosted fake;
  FakePresence presence;
  FakeSource source;
  // The hub gets settings of its own, apart from the shared ones the window reads. These objects
  // are declared before the hub because it holds plain pointers to them.
  std::unique_ptr<AppSettings> detached = AppSettings::makeDetached();
  SyncHub::Deps d;
  d.secrets = std::make_shared<FakeSecrets>();
  d.presence = &presence;
  d.settings = detached.get();
  d.hosted = HostedConfig{fake.base(), fake.base(), fake.base() + "/", "AIzaTestKey"};
  SyncHub hub(d);
  hub.start(&source);
  AppSettings::shared().setOnboardingDone(true);
  SettingsRoot& root = *views->root();
  root.setSyncHub(&hub);
  // Recognises the step by its symbol, which does not depend on the wording.
  auto suggestsPairing = [&] {
    for (const NextStepRow& r : root.stepRows())
      if (r.symbol == "iphone") return true;
    return false;
  };
  EXPECT_TRUE(suggestsPairing());
  hub.create();
  ASSERT_TRUE(waitUntil([&] { return hub.paired() || hub.problem(); }));
  EXPECT_TRUE(suggestsPairing()) << "paired, but no phone has joined yet";
  // Written straight to the fake server, as if a phone had joined. The hub learns of it only when
  // it loads the phones.
  fake.put("groups/" + hub.group()->g + "/members/p1", QJsonObject{{"role", "phone"}, {"name", "Pixel"}});
  QSignalSpy steps(&root, &SettingsRoot::nextStepsChanged);
  bool loaded = false;
  hub.loadPhones([&] { loaded = true; });
  ASSERT_TRUE(waitUntil([&] { return loaded; }));
  EXPECT_FALSE(suggestsPairing());
  EXPECT_GE(steps.count(), 1) << "the overview redraws";
}

TEST_F(SettingsState, PickedSoundsInEveryPlayableFormatOrAReason) {
  FakeSoundPlayer player;
  SoundsPane& sounds = *views->sounds();
  const struct {
    const char* file;
    bool playable;
    bool taken;
  } cases[] = {
      {"in/bell.ogg", true, true},  {"in/bell.oga", true, true},    {"in/bell.flac", true, true},
      {"in/bell.FLAC", true, true}, {"in/bell.flac", false, false}, {"in/notes.txt", true, false},
  };
  for (const auto& c : cases) {
    // Message, player and sound map are set afresh for each case, so no result comes from the case
    // before.
    sounds.clearMessage();
    player.unplayable = c.playable ? QStringList{} : QStringList{"flac"};
    AppSettings::shared().setSoundMap({});
    // The content is no real sound, so the outcome rests on the file's extension and on what the
    // player says it can play. bell.flac is therefore taken in one case and refused in another.
    const QString path = home.write(c.file, QByteArray(1000, 'a'));
    sounds.pickFile("ciPassed", QUrl::fromLocalFile(path).toString());
    EXPECT_EQ(AppSettings::shared().soundMap().contains("ciPassed"), c.taken) << c.file;
    // Exactly one of two things happens: the sound is stored without a message, or it is refused
    // with one.
    EXPECT_EQ(sounds.message().isEmpty(), c.taken) << c.file << ": " << sounds.message().toStdString();
  }
  player.unplayable = {"flac"};
  sounds.pickFile("ciPassed", QUrl::fromLocalFile(home.path() + "/in/bell.flac").toString());
  EXPECT_EQ(sounds.message(), "Máy này không phát được file .flac.");
}

// "Chọn ứng dụng khác…": one application entry, picked from the system's applications folder, named
// by its localised Name (commas and all); a nameless running application is stored as "App"; a
// wrong pick says so.
TEST_F(SettingsState, PickedAndNamelessApplicationsAreNamedAsTheDesktopShowsThem) {
  EnvVar lang("LC_ALL", "de_DE.UTF-8");
  EnvVar dirs("XDG_DATA_DIRS", QFile::encodeName(home.path() + "/system"));
  const QString apps = home.path() + "/system/applications";
  // The file itself contains "Kalender\sund", where \s is the desktop entry escape for a space, so
  // the German name reads "Post, Kalender und Aufgaben".
  const QString mail = home.write("system/applications/org.example.Mail.desktop",
                                  "[Desktop Entry]\nType=Application\nName=Mail, Calendar and Tasks\n"
                                  "Name[de]=Post, Kalender\\sund Aufgaben\nName[fr]=Courrier\nExec=mail\n");
  const QString plain =
      home.write("picked/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool, Pro\nExec=t\n");
  // Three picks that must be refused: an entry that is a link, a text file with a Name line, and a
  // folder whose name ends in .desktop.
  const QString link = home.write("picked/site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=x\n");
  const QString text = home.write("picked/notes.txt", "Name=Not an app\n");
  QDir().mkpath(home.path() + "/picked/folder.desktop");

  QList<FilePicker::Request> asked;
  QStringList answers{mail, plain, link, text, home.path() + "/picked/folder.desktop"};
  // Answers at once, so the result can be checked right after pickApp(). Each request uses up one
  // answer, which keeps the answers in step with the cases. The handler refers to local variables
  // and is removed before they go.
  FilePicker::setHandler([&](const FilePicker::Request& r, FilePicker::Done done) {
    asked << r;
    done({QUrl::fromLocalFile(answers.takeFirst())});
  });
  struct Case {
    const char* name;  // what is stored; empty: nothing
    const char* id;
  };
  const Case cases[] = {{"Post, Kalender und Aufgaben", "org.example.Mail"},
                        {"Tool, Pro", "tool"},
                        {"", ""},
                        {"", ""},
                        {"", ""}};
  for (const Case& c : cases) {
    const qsizetype before = model->items().size();
    pane().pickApp();
    if (*c.name) {
      ASSERT_EQ(model->items().size(), before + 1) << c.name;
      EXPECT_EQ(model->items().last().name, QString::fromUtf8(c.name));
      EXPECT_EQ(model->items().last().bundleID, QString::fromUtf8(c.id));
      EXPECT_EQ(model->items().last().kind, WatchItem::Kind::app);
      EXPECT_TRUE(pane().pickMessage().isEmpty());
    } else {
      EXPECT_EQ(model->items().size(), before) << "picked " << asked.size();
      EXPECT_EQ(pane().pickMessage(), "File này không phải ứng dụng.");
    }
  }
  FilePicker::setHandler({});
  ASSERT_EQ(asked.size(), 5);
  EXPECT_EQ(asked[0].filters, QStringList{"Ứng dụng (*.desktop)"});
  EXPECT_FALSE(asked[0].multiple);
  EXPECT_FALSE(asked[0].folders);
  EXPECT_EQ(asked[0].folder, apps);

  // A running application without a name: the menu shows its id, the list stores "App".
  desktop->apps = {app("org.example.Nameless", "", 7)};
  const QList<MenuEntry> shown = runningMenu();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].title, "org.example.Nameless");
  // The title passed is the id the menu showed, yet it is not taken for a name.
  pane().addRunning(shown[0].key, shown[0].title);
  EXPECT_EQ(model->items().last().name, "App");
  desktop->apps = {};
  pane().addRunning(shown[0].key, shown[0].title);  // quit before the click landed
  EXPECT_EQ(model->items().last().name, "App");
}
