/*
 * Checks how folders are made under a temporary home. One test puts the disk into a prepared state
 * for each row of a table, calls Paths::ensureDir, and compares the answer and, where a folder was
 * made, the modes from it up to the data home. The other calls makeDirs and ensureDir on the same
 * link, which the first accepts and the second refuses. Each round builds its TempHome before
 * asking for a path.
 */
#include "platform/Paths.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <functional>
#include <iostream>

namespace {
mode_t modeOf(const QString& path) {
  struct stat st {};
  // lstat looks at a link itself, where stat would report the mode of the folder behind it. A
  // failed call gives 0, which the comparison with 0700 rejects.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}
}  // namespace

// Folders the application writes into are its user's alone, from the home folder down: made 0700,
// and never a link, a file, or a folder below one someone else controls.
TEST(Paths, EnsureDirMakesPrivateFoldersAndRefusesWhatOthersControl) {
  struct Case {
    const char* what;
    std::function<void(const QString& home, const QString& sounds)> prepare;
    bool ok;
    bool root = false;  // needs root to give a folder to another user
  };
  const std::vector<Case> cases = {
      {"nothing there yet", [](const QString&, const QString&) {}, true},
      {"the folder is a link to another of the user's folders",
       [](const QString& home, const QString& sounds) {
         QDir().mkpath(home + "/elsewhere");
         QDir().mkpath(QFileInfo(sounds).absolutePath());
         // A failed ASSERT leaves only this lambda: the loop still goes on to ensureDir, with the
         // test already marked as failed.
         ASSERT_TRUE(QFile::link(home + "/elsewhere", sounds));
       },
       false},
      {"a file stands where the folder goes",
       [](const QString&, const QString& sounds) {
         QDir().mkpath(QFileInfo(sounds).absolutePath());
         QFile f(sounds);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       false},
      {"a parent open to everyone is closed again",
       [](const QString&, const QString& sounds) {
         const QString parent = QFileInfo(sounds).absolutePath();
         QDir().mkpath(parent);
         // chmod sets the mode exactly, whereas the mode of a folder made by mkpath is narrowed by
         // the umask.
         ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0777), 0);
       },
       true},
      {"the data folder belongs to another user",
       [](const QString&, const QString& sounds) {
         const QString parent = QFileInfo(sounds).absolutePath();
         QDir().mkpath(parent);
         ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), 65534, 65534), 0);
       },
       false, true},
      {"the folder itself belongs to another user",
       [](const QString&, const QString& sounds) {
         QDir().mkpath(sounds);
         ASSERT_EQ(::chown(QFile::encodeName(sounds).constData(), 65534, 65534), 0);
       },
       false, true},
  };
  for (const Case& c : cases) {
    if (c.root && ::geteuid() != 0) {
      std::cout << "skipped \"" << c.what << "\": only root can give a folder to another user\n";
      continue;
    }
    TempHome home;
    const QString sounds = Paths::appSupport("Sounds");
    c.prepare(home.path(), sounds);
    EXPECT_EQ(Paths::ensureDir(sounds, 0700), c.ok) << c.what;
    if (!c.ok) continue;
    // The folders above need only be closed to writing by group and others: 0755 & 022 is 0, 0777
    // & 022 is 022. The folder itself must be 0700 exactly.
    for (const QString& dir : {sounds, Paths::appSupport(), Paths::dataHome()})
      EXPECT_EQ(modeOf(dir) & 022, 0u) << c.what << ": " << dir.toStdString();
    EXPECT_EQ(modeOf(sounds), 0700u) << c.what;
  }
}

// Another program's folder may be a link into the user's dotfiles: it is made, not judged.
TEST(Paths, MakeDirsLeavesOtherProgramsFoldersAsTheyAre) {
  TempHome home;
  QDir().mkpath(home.path() + "/dotfiles/claude");
  ASSERT_TRUE(QFile::link(home.path() + "/dotfiles/claude", home.path() + "/.claude"));
  EXPECT_TRUE(Paths::makeDirs(home.path() + "/.claude", 0700));
  EXPECT_FALSE(Paths::ensureDir(home.path() + "/.claude", 0700));
  EXPECT_TRUE(Paths::makeDirs(home.path() + "/.claude/hooks/x", 0700));
  // Looking through the link's target shows that the link was followed, not replaced by a new
  // folder.
  EXPECT_TRUE(QFileInfo(home.path() + "/dotfiles/claude/hooks/x").isDir());
}
