// The settings window in a real X session, clicked with the pointer: what each click leaves on the
// screen, in English and German. Pictures go to <build>/artifacts/settings-*.png; skipped without
// Xvfb or xdotool.
#include "SettingsOnX.h"
#include "settings/Sounds.h"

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

// The sound pickers offer the desktop's theme sounds by name; a sound stored under an older alert
// name shows as its counterpart, and a choice is stored and closes the menu.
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
    EXPECT_EQ(picker->property("text").toString(), "Dialog warning");
    s.shot("settings-sounds-" + language);
    SettingsOnX::click(picker);
    QPointer<QObject> menu = s.find("soundMenu-taskDone");
    ASSERT_TRUE(waitUntil([&] { return shown(menu); }));
    s.shot("settings-sounds-picker-" + language);
    // "None", a separator, then the theme's sounds in order.
    const int bell = int(Sounds::system().indexOf("bell"));
    ASSERT_GE(bell, 0) << "the freedesktop theme is not installed";
    QQuickItem* entry = menuItem(menu, bell + 2);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->property("text").toString(), "Bell");
    SettingsOnX::click(entry);
    EXPECT_TRUE(waitUntil([&] { return !shown(menu); }));
    EXPECT_EQ(settings.soundMap().value("taskDone"), "bell");
  }
}
