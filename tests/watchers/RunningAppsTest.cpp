/*
 * Checks how running programs are matched to the applications installed on the desktop.
 * DesktopEntries turns .desktop files into entries, and RunningApps::match() joins them with open
 * windows and processes to give one app per entry. The last two tests are about cost: Reader and
 * Installed repeat their readings only at set intervals or after a change, which is checked by
 * counting readings.
 */
#include "platform/DesktopEntries.h"
#include "support/EnvVar.h"
#include "support/TempHome.h"
#include "watchers/RunningApps.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(DesktopEntryFiles, TheProgramOfExecLines) {
  const struct {
    const char* exec;
    const char* program;
  } cases[] = {
      {"/usr/share/code/code --unity-launch %F", "code"},
      {"\"/opt/LM Studio/lm-studio\" %U", "lm-studio"},
      {"env BAMF_DESKTOP_FILE_HINT=/x.desktop GDK_BACKEND=x11 /usr/bin/idea.sh", "idea.sh"},
      {"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=studio com.google.AndroidStudio",
       "com.google.AndroidStudio"},
      {"", ""},
  };
  // The program is the last path part of the first real command word. "env" and its NAME=value
  // words are passed over, and quotes keep "/opt/LM Studio" in one piece. For flatpak the app id
  // is taken and not the --command value, since that id names the installed application.
  for (const auto& c : cases) EXPECT_EQ(DesktopEntries::program(c.exec), c.program) << c.exec;

  const auto entry = DesktopEntries::parse(
      "# comment\n[Desktop Entry]\nType=Application\nName=Visual Studio Code\nExec=/usr/share/code/code %F\n"
      "StartupWMClass=Code\nIcon=vscode\n[Desktop Action new-window]\nExec=/usr/bin/other\n",
      "code");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Visual Studio Code");
  // The Exec line of the [Desktop Action] section comes later in the file but must not replace
  // this one.
  EXPECT_EQ(entry->exec, "code");
  EXPECT_EQ(entry->wmClass, "Code");
  EXPECT_FALSE(DesktopEntries::parse("[Desktop Entry]\nType=Link\nURL=https://x\n", "link"));
  // Hidden=true means that the entry counts as deleted, however complete the rest is.
  EXPECT_FALSE(DesktopEntries::parse("[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n", "gone"));
}

TEST(RunningApps, WindowsFirstThenProgramsOneEachByLowestPid) {
  // Entry is filled by position, with the window class in fifth place, so a change to the order of
  // its fields has to be repeated here.
  auto entry = [](const char* id, const char* name, const char* exec, const char* wmClass = "") {
    return DesktopEntries::Entry{id, name, exec, "", wmClass, "", ""};
  };
  const QList<DesktopEntries::Entry> entries = {
      entry("code", "Visual Studio Code", "code", "Code"),
      entry("ai.lmstudio.LMStudio", "LM Studio", "lm-studio"),
      entry("org.mozilla.firefox", "Firefox", "firefox-esr"),
      entry("python-notebook", "Notebook", "python3"),  // an interpreter: never by program name
      entry("com.docker.Desktop", "Docker Desktop", "docker-desktop"),
  };
  auto proc = [](qint32 pid, const char* name) {
    PInfo p;
    p.pid = pid;
    p.name = name;
    return p;
  };
  // "code" runs twice to check that one app comes out. "firefox-bin" differs from the entry's
  // "firefox-esr", so Firefox can be found only through its window.
  const std::vector<PInfo> procs = {proc(500, "code"),        proc(420, "code"),
                                    proc(900, "python3"),     proc(610, "lm-studio"),
                                    proc(700, "firefox-bin"), proc(702, "docker-desktop")};
  const QList<RunningApps::Window> windows = {
      {420, "code", "Code"},          // StartupWMClass
      {700, "Navigator", "firefox"},  // the class is the id's last part
      {0, "ghost", "Ghost"},          // no pid: skipped
  };
  const QList<RunningApp> apps = RunningApps::match(windows, procs, entries);
  QStringList ids;
  for (const RunningApp& a : apps) ids << a.desktopId.value_or("") + "@" + QString::number(a.pid);
  // The result is in order of pid, not windows before programs: LM Studio at 610, found by its
  // program, precedes Firefox at 700, found by its window. Process 500 is a second "code" and 900
  // is an interpreter, so neither appears.
  EXPECT_EQ(ids, (QStringList{"code@420", "ai.lmstudio.LMStudio@610", "org.mozilla.firefox@700",
                              "com.docker.Desktop@702"}));
  EXPECT_EQ(apps.first().name, "Visual Studio Code");
}

TEST(RunningApps, ReaderRefreshesEntriesAndWindowsOnItsOwnCadence) {
  int entryReads = 0, windowReads = 0;
  RunningApps::Reader reader(
      [&] {
        ++windowReads;
        return QList<RunningApps::Window>{};
      },
      [&] {
        ++entryReads;
        return QList<DesktopEntries::Entry>{};
      });
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'000'000);
  // The 61 calls cover seconds 0 to 60. Windows are read at the even ones, 0, 2 and so on up to
  // 60, which makes 31 readings.
  for (int s = 0; s < 61; ++s) reader.read({}, t0.addSecs(s));
  EXPECT_EQ(entryReads, 2);    // at 0 and 60
  EXPECT_EQ(windowReads, 31);  // every other second
}

// Asked every minute, the installed entries are read once, and again when a folder changes (an
// entry added or edited, a folder made) or the language does, and every tenth time regardless.
TEST(DesktopEntryFiles, InstalledEntriesAreReadAgainOnlyAfterAChange) {
  TempHome home;
  // The system folder is moved into the temporary home so that applications installed on the
  // machine do not show up. It does not exist yet, which a later step relies on.
  const EnvVar dirs("XDG_DATA_DIRS", QFile::encodeName(home.path() + "/system"));
  const EnvVar lang("LC_ALL", "C");
  auto write = [&](const QString& file, const QString& name) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + name.toUtf8() + "\n");
  };
  const QString user = home.path() + "/.local/share/applications";
  write(user + "/one.desktop", "one");
  DesktopEntries::Installed installed;
  // Each call asks installed once, so calls to names() are what the counts below are about.
  auto names = [&] {
    QStringList out;
    for (const DesktopEntries::Entry& e : installed.read()) out << e.name;
    out.sort();
    return out;
  };
  EXPECT_EQ(names(), QStringList{"one"});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(names(), QStringList{"one"});
  // Four questions so far, and one reading.
  EXPECT_EQ(installed.readings(), 1);

  // "uno" is as long as "one", and rewriting a file in place leaves its folder's time as it was.
  // Neither the file size nor the folder's time would show this edit.
  write(user + "/one.desktop", "uno");
  EXPECT_EQ(names(), QStringList{"uno"});
  // A folder missing at the first reading has to be looked for again at each question, or its
  // first entry would go unnoticed.
  write(home.path() + "/system/applications/two.desktop", "two");  // a folder that was not there
  EXPECT_EQ(names(), (QStringList{"two", "uno"}));
  EXPECT_EQ(installed.readings(), 3);
  {
    // The inner variable lasts until the block ends, so the language changes twice, here and on
    // leaving, and each change calls for a reading.
    const EnvVar other("LC_ALL", "de_DE.UTF-8");
    names();
    EXPECT_EQ(installed.readings(), 4);
  }
  names();  // the language back
  // Taken after the reading caused by the language coming back, so that it does not count among
  // the next ten.
  const int before = installed.readings();
  for (int i = 0; i < 10; ++i) names();
  // Nothing changes during the ten questions, so the one extra reading is the regular one. It
  // bounds how long a change that was not noticed can stay unseen.
  EXPECT_EQ(installed.readings(), before + 1);
}
