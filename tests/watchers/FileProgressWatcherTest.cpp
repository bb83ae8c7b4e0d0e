/*
 * Drives FileProgressWatcher through a fake progress source, so a test decides when a transfer is
 * published or withdrawn. The watcher owns the fake, while the fixture owns the subscription map
 * and call counter it writes to, which lets a test fetch the callbacks the watcher registered and
 * call them directly. A published transfer reaches jobs() after Qt events are processed, so tests
 * start the watcher, publish, let the loop run and then read the jobs. The last test uses the
 * platform source instead.
 */
#include "l10n/L10n.h"
#include "watchers/FileProgressWatcher.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>

namespace {
// A progress service the test publishes through.
struct FakeSource final : FileProgressSource {
  struct Sub {
    QString folder;
    Published published;
    Withdrawn withdrawn;
  };
  // Points into the fixture, because the fake itself is handed to the watcher and the test keeps
  // no other way to reach it.
  std::map<quint64, Sub>* subs;
  int* subscribeCalls;
  quint64 next = 1;

  FakeSource(std::map<quint64, Sub>* s, int* calls) : subs(s), subscribeCalls(calls) {}
  // Tokens only count up, also across a stop and restart, so the first map entry is the oldest
  // live subscription. The stored callbacks stay callable until unsubscribe erases them.
  std::optional<quint64> subscribe(const QString& folder, Published p, Withdrawn w) override {
    ++*subscribeCalls;
    subs->emplace(next, Sub{folder, std::move(p), std::move(w)});
    return next++;
  }
  void unsubscribe(quint64 token) override { subs->erase(token); }
};

// A null file leaves the name unset, which is how the table below reaches the "Nhận · file" title.
// The fraction of 0.4 is what the "40% · " prefix comes from.
std::shared_ptr<FileTransfer> transfer(FileTransfer::Kind kind, qint64 total,
                                       const char* file = "/h/Downloads/big.iso") {
  auto t = std::make_shared<FileTransfer>();
  t->kind = kind;
  t->total = total;
  if (file) t->file = QString::fromUtf8(file);
  t->fraction = 0.4;
  return t;
}

class FileProgressWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { L10n::testing = true; }
  void TearDown() override { L10n::testing = false; }

  // Publishes through the first folder's subscription, as the service would from its own thread.
  void publish(quint64 id, std::shared_ptr<const FileTransfer> t) {
    // Needs a started watcher: with no subscription, begin() is the end of the map and must not be
    // dereferenced.
    subs.begin()->second.published(id, std::move(t));
    QCoreApplication::processEvents();
  }

  // Declared before the watcher so that both outlive it: members are destroyed in reverse order,
  // and the source holds raw pointers to these two.
  std::map<quint64, FakeSource::Sub> subs;
  int subscribeCalls = 0;
  FileProgressWatcher watcher{std::make_unique<FakeSource>(&subs, &subscribeCalls)};
};
}  // namespace

TEST_F(FileProgressWatcherTest, SubscribesOnceToTheSixFoldersAndForgetsEverythingOnStop) {
  watcher.start();
  watcher.start();
  ASSERT_EQ(subscribeCalls, 6);
  EXPECT_EQ(subs.begin()->second.folder, QDir::homePath() + "/Downloads");
  publish(7, transfer(FileTransfer::Kind::downloading, 9'000'000));
  EXPECT_EQ(watcher.jobs().size(), 1);

  // Copied because stop() unsubscribes and so destroys the stored callback; the copy imitates a
  // service call already under way.
  auto stale = subs.begin()->second.published;
  watcher.stop();
  EXPECT_TRUE(subs.empty());
  stale(8, transfer(FileTransfer::Kind::downloading, 9'000'000));  // arrives after the stop
  QCoreApplication::processEvents();
  watcher.start();
  // Six from the first start plus six from the restart. Neither transfer 7 nor the late 8 may come
  // back with it.
  EXPECT_EQ(subscribeCalls, 12);
  EXPECT_TRUE(watcher.jobs().isEmpty());
}

TEST_F(FileProgressWatcherTest, LargeUnfinishedTransfersBecomeJobs) {
  watcher.start();
  struct Case {
    FileTransfer::Kind kind;
    qint64 total;
    const char* file;
    std::optional<double> remaining;
    bool finished, cancelled;
    const char* title;  // empty: no job
    const char* symbol;
    const char* ending;
  };
  // The first three rows fix the size limit: 4,999,999 bytes and an unknown total of -1 give no
  // job, 5,000,000 does. Remaining time of 90 s reads as 2 minutes and 45.7 s as 45s; without one,
  // the detail ends with the size.
  const Case cases[] = {
      {FileTransfer::Kind::downloading, 4'999'999, "/h/Downloads/a.iso", {}, false, false, "", "", ""},
      {FileTransfer::Kind::downloading, -1, "/h/Downloads/a.iso", {}, false, false, "", "", ""},
      {FileTransfer::Kind::downloading, 5'000'000, "/h/Downloads/a.iso", 90, false, false,
       "Tải xuống · a.iso", "arrow.down.circle.fill", " · còn 2 phút"},
      {FileTransfer::Kind::copying, 8'000'000, "/h/Movies/b.mov", 45.7, false, false, "Sao chép · b.mov",
       "doc.on.doc.fill", " · còn 45s"},
      {FileTransfer::Kind::receiving,
       8'000'000,
       nullptr,
       {},
       false,
       false,
       "Nhận · file",
       "doc.on.doc.fill",
       "MB"},
      {FileTransfer::Kind::decompressing,
       8'000'000,
       "/h/Downloads/c",
       {},
       false,
       false,
       "Giải nén · c",
       "doc.on.doc.fill",
       "MB"},
      {FileTransfer::Kind::other,
       8'000'000,
       "/h/Music/d.flac",
       {},
       false,
       false,
       "Truyền file · d.flac",
       "doc.on.doc.fill",
       "MB"},
      {FileTransfer::Kind::downloading, 8'000'000, "/h/Downloads/e", {}, true, false, "", "", ""},
      {FileTransfer::Kind::downloading, 8'000'000, "/h/Downloads/f", {}, false, true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    auto t = transfer(c.kind, c.total, c.file);
    t->remaining = c.remaining;
    t->finished = c.finished;
    t->cancelled = c.cancelled;
    // Reusing id 1 also shows that a finished transfer removes the job the row before it left.
    publish(1, t);  // replaces the previous case
    const QList<Job> jobs = watcher.jobs();
    if (!*c.title) {
      EXPECT_TRUE(jobs.isEmpty());
      continue;
    }
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].id, "file:1");
    EXPECT_EQ(jobs[0].title, QString::fromUtf8(c.title));
    EXPECT_EQ(jobs[0].symbol, QString::fromUtf8(c.symbol));
    EXPECT_TRUE(jobs[0].detail.startsWith("40% · ")) << jobs[0].detail.toStdString();
    EXPECT_TRUE(jobs[0].detail.endsWith(QString::fromUtf8(c.ending))) << jobs[0].detail.toStdString();
    EXPECT_EQ(jobs[0].progress, 0.4);
    EXPECT_FALSE(jobs[0].estimated);
    EXPECT_EQ(jobs[0].tool, "Tải file");
  }
}

TEST_F(FileProgressWatcherTest, TheSizeIsWrittenAsTheInterfaceLanguageWritesNumbers) {
  L10n::testing = false;
  const QLocale before;
  // With a decimal comma as the default, "7.2 GB" can appear for English only if the chosen
  // language, not the system locale, formats the number.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // the system's own decimal comma
  watcher.start();
  struct Case {
    const char* language;
    const char* size;
  };
  for (const Case& c : {Case{"en", "7.2 GB"}, Case{"vi", "7,2"}}) {
    L10n::setChoice(QString::fromLatin1(c.language));
    publish(1, transfer(FileTransfer::Kind::downloading, 7'200'000'000));
    ASSERT_EQ(watcher.jobs().size(), 1);
    EXPECT_TRUE(watcher.jobs()[0].detail.contains(QString::fromUtf8(c.size)))
        << watcher.jobs()[0].detail.toStdString();
  }
  L10n::setChoice({});
  // The default locale is shared by the whole process, so later tests need the earlier one back.
  QLocale::setDefault(before);
}

TEST_F(FileProgressWatcherTest, AWithdrawnTransferLeavesAtTheNextCall) {
  watcher.start();
  publish(3, transfer(FileTransfer::Kind::downloading, 6'000'000));
  ASSERT_EQ(watcher.jobs().size(), 1);
  // Called directly, without the event processing that publish() adds, so the state before the
  // loop runs can be checked.
  subs.begin()->second.withdrawn(3);
  EXPECT_EQ(watcher.jobs().size(), 1);  // the removal waits for the main loop
  QCoreApplication::processEvents();
  EXPECT_TRUE(watcher.jobs().isEmpty());
}

TEST(FileProgressSource, LinuxHasNoServiceAndReportsNothing) {
  FileProgressWatcher watcher{FileProgressSource::platform()};
  watcher.start();
  // Having nothing to report still counts as started.
  EXPECT_TRUE(watcher.started());
  EXPECT_TRUE(watcher.jobs().isEmpty());
}
