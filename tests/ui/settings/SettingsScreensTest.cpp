// The settings window in a real X session, clicked with the pointer: what each click leaves on the
// screen, in English and German. Pictures go to <build>/artifacts/settings-*.png; skipped without
// Xvfb or xdotool.
#include "SettingsOnX.h"
#include "agents/HookInstaller.h"
#include "fans/FakeHelper.h"
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "model/CalEvent.h"
#include "platform/Prefs.h"
#include "settings/Sounds.h"
#include "smc/SimulatedSmc.h"

#include <QCollator>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QPointer>

using onx::SettingsOnX;
using onx::waitUntil;

namespace {
const QStringList kLanguages{"en", "de"};

QQuickItem* menuItem(QObject* menu, int index) {
  QQuickItem* item = nullptr;
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
  return item;
}
// Every item of that name under `item`.
QList<QQuickItem*> allNamed(QQuickItem* item, const QString& name) {
  QList<QQuickItem*> out;
  if (item->objectName() == name) out << item;
  for (QQuickItem* child : item->childItems()) out << allNamed(child, name);
  return out;
}
bool shown(QObject* popup) {
  return popup && popup->property("visible").toBool();
}
}  // namespace

// Each runs alone on an X server of its own.
TEST(SettingsScreens, AddMenu) {
  QM_EXPECT_CHILD_ON_X("SettingsOnX.AddMenuClosesOnAChoice");
}
TEST(SettingsScreens, SoundPickers) {
  QM_EXPECT_CHILD_ON_X("SettingsOnX.SoundPickersOfferTheThemesSounds");
}
TEST(SettingsScreens, OverviewSteps) {
  QM_EXPECT_CHILD_ON_X("SettingsOnX.OverviewStepsSayWhatTheyDid");
}
TEST(SettingsScreens, FanPane) {
  QM_EXPECT_CHILD_ON_X("SettingsOnX.FanPane");
}
TEST(SettingsScreens, ModuleColourWells) {
  QM_EXPECT_CHILD_ON_X("SettingsOnX.ModuleColourWells");
}
TEST(SettingsScreens, JitsiServers) {
  QM_EXPECT_CHILD_ON_X("SettingsOnX.JitsiServersAreTyped");
}
TEST(SettingsScreens, Previews) {
  QM_EXPECT_CHILD_ON_X("SettingsOnX.PreviewsDrawTheIsland");
}

// Choosing an entry of the add menu, in one of its submenus, closes the whole menu and adds the item.
TEST(SettingsOnX, AddMenuClosesOnAChoice) {
  if (!onx::onX()) GTEST_SKIP() << "run by SettingsScreens on its X server";
  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    SettingsOnX s;
    s.model.setItems({});
    ASSERT_TRUE(s.open(language, "agents"));
    QQuickItem* button = s.item("addWatched");
    ASSERT_NE(button, nullptr);
    QObject* menu = s.find("addMenu");
    ASSERT_NE(menu, nullptr);
    SettingsOnX::click(button);
    ASSERT_TRUE(waitUntil([&] { return shown(menu); }));
    XSession::pause(500);  // the sections are made afresh as the menu opens
    // The first section opens its submenu; its first entry is chosen.
    QQuickItem* section = menuItem(menu, 0);
    ASSERT_NE(section, nullptr);
    SettingsOnX::click(section);
    QPointer<QObject> sub = section->property("subMenu").value<QObject*>();
    ASSERT_TRUE(waitUntil([&] { return shown(sub); }));
    s.shot("settings-add-menu-open-" + language);
    QQuickItem* entry = menuItem(sub, 0);
    ASSERT_NE(entry, nullptr);
    SettingsOnX::click(entry);
    EXPECT_TRUE(waitUntil([&] { return !shown(menu) && !shown(sub); })) << "the menu stayed open";
    EXPECT_EQ(s.model.items().size(), 1);
    s.shot("settings-add-menu-chosen-" + language);
  }
}

// The sound pickers offer the desktop's theme sounds by their readable names in the language shown;
// a sound stored under an older alert name shows as its counterpart, and a choice stores the
// sound's file name and closes the menu.
TEST(SettingsOnX, SoundPickersOfferTheThemesSounds) {
  if (!onx::onX()) GTEST_SKIP() << "run by SettingsScreens on its X server";
  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    SettingsOnX s;
    AppSettings& settings = AppSettings::shared();
    settings.setSounds(true);
    StringMap map = settings.soundMap();
    map.insert("taskDone", "Sosumi");
    settings.setSoundMap(map);
    ASSERT_TRUE(s.open(language, "sounds"));
    QQuickItem* picker = s.item("soundPicker-taskDone");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("text").toString(), language == "en" ? "Warning" : "Warnung");
    s.shot("settings-sounds-" + language);
    SettingsOnX::click(picker);
    QPointer<QObject> menu = s.find("soundMenu-taskDone");
    ASSERT_TRUE(waitUntil([&] { return shown(menu); }));
    s.shot("settings-sounds-picker-" + language);
    // "None", a separator, then the theme's sounds in the order of their names.
    const QStringList titles = s.views.sounds()->systemTitles();
    const QCollator order(L10n::locale());
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(), order)) << titles.join(", ").toStdString();
    const int bell = int(s.views.sounds()->systemSounds().indexOf("bell"));
    ASSERT_GE(bell, 0) << "the freedesktop theme is not installed";
    QQuickItem* entry = menuItem(menu, bell + 2);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->property("text").toString(), language == "en" ? "Bell" : "Glocke");
    SettingsOnX::click(entry);
    EXPECT_TRUE(waitUntil([&] { return !shown(menu); }));
    EXPECT_EQ(settings.soundMap().value("taskDone"), "bell");
    {  // the pickers' arrows and the events' symbols in the dark scheme too
      SettingsOnX night;
      ASSERT_TRUE(night.open(language, "sounds", true));
      night.shot("settings-sounds-" + language + "-dark");
      QQuickItem* dark = night.item("soundPicker-taskDone");
      ASSERT_NE(dark, nullptr);
      SettingsOnX::click(dark);
      QPointer<QObject> open = night.find("soundMenu-taskDone");
      ASSERT_TRUE(waitUntil([&] { return shown(open); }));
      night.shot("settings-sounds-picker-" + language + "-dark");
    }
  }
}

// The overview's next steps: nothing is offered that cannot be done here (no camera), and "On"
// switches the agent's answers on where the overview is, saying so under the steps.
TEST(SettingsOnX, OverviewStepsSayWhatTheyDid) {
  if (!onx::onX()) GTEST_SKIP() << "run by SettingsScreens on its X server";
  AgentAsks::setExecutablePathOverride("/opt/q/bin/quillmaren");
  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    SettingsOnX s;
    s.system.cameraState = PermState::notAsked;  // no camera
    s.system.calendarAccess = {PermState::denied, QDir::homePath() + "/calendars", 0};
    AppSettings::shared().setDisabled({});
    s.agents.setOn("claude", false);
    ASSERT_TRUE(s.open(language, "overview"));
    s.permissions.refresh();
    int claude = -1;
    ASSERT_TRUE(waitUntil([&] {
      const QList<NextStepRow> rows = s.views.root()->stepRows();
      for (int i = 0; i < rows.size(); ++i) {
        EXPECT_NE(rows[i].text, L("Gương camera")) << "a camera step with no camera";
        if (rows[i].text.startsWith("Claude")) claude = i;
      }
      return claude >= 0;
    }));
    QQuickItem* on = s.item("stepButton-" + QString::number(claude));
    ASSERT_NE(on, nullptr);
    s.shot("settings-overview-steps-" + language);
    SettingsOnX::click(on);
    QQuickItem* note = s.item("stepNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(waitUntil([&] { return note->isVisible(); }));
    EXPECT_TRUE(s.agents.on(AgentKind::claude));
    EXPECT_EQ(s.views.root()->pane(), "overview");
    s.shot("settings-overview-steps-done-" + language);
  }
  AgentAsks::setExecutablePathOverride(QString());
}

namespace {
bool dark(QRgb p) {
  return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
}
// The item's frame in the window's picture.
QRect frameOf(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}
// A black pill: mostly dark inside, rounded at its ends (the corners of its frame show what lies
// behind), with room above it.
void expectPill(const QImage& shot, const QRect& f) {
  ASSERT_TRUE(shot.rect().contains(f)) << "off the picture";
  // Mostly black: a badge may sit in its middle.
  int darkPixels = 0;
  for (int y = f.top(); y <= f.bottom(); ++y)
    for (int x = f.left(); x <= f.right(); ++x) darkPixels += dark(shot.pixel(x, y)) ? 1 : 0;
  EXPECT_GT(darkPixels, f.width() * f.height() / 2) << "not black inside";
  for (const QPoint corner : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()})
    EXPECT_FALSE(dark(shot.pixel(corner))) << "a square corner at " << corner.x() << "," << corner.y();
}
}  // namespace

// The badge pane's screen previews and the badge editor draw the island as it is on this desktop, a
// pill floating below the top edge, not a notch hanging from it.
TEST(SettingsOnX, PreviewsDrawTheIsland) {
  if (!onx::onX()) GTEST_SKIP() << "run by SettingsScreens on its X server";
  Badge star;
  star.symbol = "star.fill";
  AppSettings::shared().setBadges({star});
  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    SettingsOnX s;
    ASSERT_TRUE(s.open(language, "badges"));
    // The preview is the island itself: its outline drawn as a pill below the preview's top edge.
    QQuickItem* preview = s.item("previewIsland");
    ASSERT_NE(preview, nullptr);
    auto* outline = preview->findChild<QQuickItem*>("notchOutline");
    ASSERT_NE(outline, nullptr);
    const double margin = outline->property("margin").toDouble();
    const QRect pill =
        outline->mapRectToScene(QRectF(margin, 0, outline->width() - 2 * margin, 30)).toAlignedRect();
    EXPECT_GT(pill.top(), frameOf(preview).top()) << "the island hangs from the top edge";
    expectPill(s.shot("settings-badges-preview-" + language), pill);

    s.views.debug("edit-badge");
    QQuickItem* onIsland = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (onIsland = s.item("onNotch")) && onIsland->isVisible(); }));
    expectPill(s.shot("settings-badge-editor-preview-" + language), frameOf(onIsland));
  }
}

// The fan page with a simulated controller, its mode picker open: the buttons keep their padding.
TEST(SettingsOnX, FanPane) {
  if (!onx::onX()) GTEST_SKIP() << "run by SettingsScreens on its X server";
  FakeService service;
  FanControl control(&service, true);
  FanStore fans(&control, FanStore::transportReader(std::shared_ptr<SmcTransport>(SimulatedSmc::demo(false))),
                true);
  fans.tick(QDateTime::currentDateTimeUtc());
  ASSERT_TRUE(waitUntil([&] { return !fans.reading(); }));
  fans.thermalsRead({{"CPU die", 52}, {"GPU", 47}});
  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    L10n::setChoice(language);
    QQmlEngine engine;
    QmlModule::prepare(engine);
    QQmlComponent component(&engine, QmlModule::url("FanPane.qml"));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> pane(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"store", QVariant::fromValue(&fans)}})));
    ASSERT_NE(pane, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    window.setColor(QColor("#F2F2F7"));
    window.resize(640, 700);
    pane->setParentItem(window.contentItem());
    pane->setX(20);
    pane->setY(20);
    pane->setWidth(600);
    window.setPosition(20, 20);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }, XSession::kStartMs));
    XSession::pause(800);
    const QImage shot = XSession::grab().copy(QRect(window.position(), window.size()));
    shot.save(artefacts() + "/settings-fans-" + language + ".png");
    // Every button shown leaves room round its text.
    int buttons = 0;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      auto* content = item->property("contentItem").value<QQuickItem*>();
      if (item->inherits("QQuickAbstractButton") && content && !item->property("text").toString().isEmpty()) {
        ++buttons;
        EXPECT_GE(item->width() - content->implicitWidth(), 16)
            << item->property("text").toString().toStdString();
      }
      for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(pane.get());
    EXPECT_GT(buttons, 0);
  }
  L10n::setChoice("");
}

// The modules pane: each colour well shows the module's own colour until another is chosen, so
// the wells tell the modules apart; a chosen colour shows as chosen. The column headings show whole
// in every script: they wrap only between words, and no word is wider than its column.
TEST(SettingsOnX, ModuleColourWells) {
  if (!onx::onX()) GTEST_SKIP() << "run by SettingsScreens on its X server";
  AppSettings::shared().setModuleColors({{"media", "#123456"}});
  for (const auto& [language, dark] :
       {std::pair{QStringLiteral("en"), false}, std::pair{QStringLiteral("de"), false},
        std::pair{QStringLiteral("ja"), false}, std::pair{QStringLiteral("en"), true},
        std::pair{QStringLiteral("de"), true}}) {
    SCOPED_TRACE(language.toStdString() + (dark ? " dark" : " light"));
    SettingsOnX s;
    ASSERT_TRUE(s.open(language, "modules", dark));
    QSet<QRgb> colours;
    for (ModuleID m : ModuleID::allCases()) {
      QQuickItem* well = s.item("colourWell-" + m.rawValue());
      ASSERT_NE(well, nullptr) << m.rawValue().toStdString();
      colours.insert(well->property("color").value<QColor>().rgb());
    }
    EXPECT_GE(colours.size(), 8) << "the wells look alike";
    EXPECT_EQ(s.item("colourWell-media")->property("color").value<QColor>(), QColor("#123456"));
    const QList<QQuickItem*> headings = allNamed(s.window->contentItem(), "columnHeading");
    EXPECT_EQ(headings.size(), 3);
    for (QQuickItem* h : headings) {
      const QString text = h->property("text").toString();
      const QFontMetricsF metrics(h->property("font").value<QFont>());
      EXPECT_FALSE(h->property("truncated").toBool()) << text.toStdString();
      for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        EXPECT_LE(metrics.horizontalAdvance(word), h->width()) << word.toStdString() << " is cut";
    }
    s.shot("settings-modules-" + language + (dark ? "-dark" : ""));
  }
  AppSettings::shared().setModuleColors({});
}

// The user's own Jitsi servers are typed into the behaviour pane and kept as host names.
TEST(SettingsOnX, JitsiServersAreTyped) {
  if (!onx::onX()) GTEST_SKIP() << "run by SettingsScreens on its X server";
  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    Prefs::standard().remove(kJitsiHostsKey);
    SettingsOnX s;
    ASSERT_TRUE(s.open(language, "behavior"));
    QQuickItem* field = s.item("jitsiServers");
    ASSERT_NE(field, nullptr);
    SettingsOnX::click(field);
    XSession::xdotool({"type", "--delay", "20", "https://Meet.Example.org/"});
    XSession::xdotool({"key", "Return"});
    EXPECT_TRUE(waitUntil(
        [&] { return Prefs::standard().stringArray(kJitsiHostsKey) == QStringList{"meet.example.org"}; }));
    EXPECT_EQ(field->property("text").toString(), "meet.example.org");
    s.shot("settings-behaviour-jitsi-" + language);
  }
  Prefs::standard().remove(kJitsiHostsKey);
}
