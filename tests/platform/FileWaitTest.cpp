#include "platform/FileWait.h"
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

// Each case writes from another thread while the wait runs. A wait that returns true was woken by
// the watch: the fallback only ever sleeps the whole time and returns false.
TEST(FileWait, WakesForTheAwaitedFileOnly) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::function<void(const QString&)> write;
    bool wakes;
  };
  const Case cases[] = {
      {"renamed into place", [](const QString& d) { writeFileAtomic(d + "/A.reply", "{}"); }, true},
      {"written in place",
       [](const QString& d) {
         QFile f(d + "/A.reply");
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("{}");
       },
       true},
      {"another file", [](const QString& d) { writeFileAtomic(d + "/B.reply", "{}"); }, false},
  };
  for (const Case& c : cases) {
    QFile::remove(dir.path() + "/A.reply");
    FileWait wait(dir.path(), "A.reply");
    ASSERT_TRUE(wait.watching());
    QThread* writer = QThread::create([&] {
      QThread::msleep(50);
      c.write(dir.path());
    });
    writer->start();
    // A long wait: only the watch can end it early.
    EXPECT_EQ(wait.wait(c.wakes ? 60000 : 500), c.wakes) << c.name;
    writer->wait();
    delete writer;
  }
}

TEST(FileWait, WithoutAFolderItSleepsOut) {
  FileWait wait("/nonexistent/folder", "A.reply");
  EXPECT_FALSE(wait.watching());
  EXPECT_FALSE(wait.wait(20));
}
