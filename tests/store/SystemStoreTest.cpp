/*
 * Checks which toasts SystemStore raises for battery, network, VPN, downloads and disk changes,
 * and how CalendarStore prunes dismissed events. The fixture gives the store fake power, network
 * and probe sources plus a real temporary downloads folder, and its callback collects toasts in a
 * list. Battery and VPN readings take effect when a test calls updateBattery or watchSystem,
 * network changes are confirmed as the fake scheduler advances, and new files show up through
 * folder signals or repeated watchSystem calls. Stores remember earlier readings, so the order of
 * steps within a test matters. The calendar tests need no fixture and hand their readings straight
 * to apply.
 */
#include "l10n/L10n.h"
#include "model/Toast.h"
#include "settings/AppSettings.h"
#include "store/CalendarStore.h"
#include "store/SystemStore.h"
#include "support/DBusMock.h"
#include "support/FakeClock.h"
#include "support/FakeSystemSources.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {
class SystemStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings and language are process-wide, so they are put back to a known state before the
    // store is built; a module left off by an earlier test would silence its toasts.
    L10n::testing = true;
    L10n::setChoice({});
    AppSettings::shared().setDisabled({});
    QDir().mkpath(downloadsDir.path());
    downloads = std::make_unique<DownloadsFolder>(downloadsDir.path());
    SystemStore::Sources s;
    s.power = &power;
    s.network = &network;
    s.downloads = downloads.get();
    s.probes = &probes;
    store = std::make_unique<SystemStore>(
        s, AppSettings::shared(), [this](const Toast& t, bool notify) { toasts << qMakePair(t, notify); });
  }
  // The store goes first, while the sources it points to still exist. The testing flag is set
  // again because the disk subtitle test turns it off.
  void TearDown() override {
    store.reset();
    L10n::testing = true;
  }
  QStringList titles() const {
    QStringList out;
    for (const auto& [t, n] : toasts) out << t.title;
    return out;
  }
  // Creates a one-byte file, optionally with a given modification time. The flush comes before
  // setFileTime because a buffered write reaching the disk later would stamp the file with the
  // current time again.
  void touch(const QString& name, std::optional<QDateTime> modified = std::nullopt) {
    QFile f(downloadsDir.path() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();
    if (modified) f.setFileTime(*modified, QFileDevice::FileModificationTime);
  }
  // The folder's change signals delivered, then two calls of the system checks: the second acts.
  void pass() {
    QCoreApplication::processEvents();
    store->watchSystem();
    store->watchSystem();
  }

  // Starts at the real time because new files get their times from the real clock, and the
  // copied-file case derives its old time from this one.
  FakeClock clock{QDateTime::currentDateTimeUtc()};
  FakeScheduler scheduler{&clock};
  FakePower power;
  FakeNetwork network;
  FakeProbes probes;
  QTemporaryDir downloadsDir;
  std::unique_ptr<DownloadsFolder> downloads;
  std::unique_ptr<SystemStore> store;
  // The flag beside each toast is the notify argument the store passed with it.
  QList<QPair<Toast, bool>> toasts;
};
}  // namespace

// ---- Battery ----

TEST_F(SystemStoreTest, BatteryFirstReadingLowWarnsWithoutPowerToast) {
  // There is no earlier reading to compare with, so being unplugged is not a change, but 15% is
  // already low enough to warn.
  power.set(15, false);
  store->updateBattery();
  ASSERT_EQ(titles(), QStringList{"Pin yếu"});
  EXPECT_EQ(toasts[0].first.subtitle, "Còn 15%");
  EXPECT_TRUE(toasts[0].second);
  EXPECT_EQ(store->battery()->percent, 15);
}

TEST_F(SystemStoreTest, BatteryPlugToastsAndLowRearm) {
  power.set(80, true);
  store->updateBattery();
  EXPECT_TRUE(toasts.isEmpty());
  power.set(80, false);
  store->updateBattery();
  ASSERT_EQ(titles(), QStringList{"Đã rút sạc"});
  EXPECT_EQ(toasts[0].first.subtitle, "80%");
  EXPECT_EQ(toasts[0].first.art, ToastArt::charge(80, false));
  EXPECT_TRUE(toasts[0].first.compact);
  EXPECT_FALSE(toasts[0].second);

  struct Step {
    int percent;
    bool plugged;
    QStringList titles;
  };
  // Each step builds on the one before. 21% is still quiet, 20% warns, and 19% stays silent
  // because the warning was given. Plugging in re-arms it, so unplugging at 19% brings the unplug
  // toast and then a second low warning.
  const Step steps[] = {{21, false, {}},
                        {20, false, {"Pin yếu"}},
                        {19, false, {}},
                        {19, true, {"Đang sạc"}},
                        {19, false, {"Đã rút sạc", "Pin yếu"}}};
  for (const Step& s : steps) {
    toasts.clear();
    power.set(s.percent, s.plugged);
    store->updateBattery();
    EXPECT_EQ(titles(), s.titles) << s.percent << " " << s.plugged;
  }
}

TEST_F(SystemStoreTest, BatteryChargingAloneNoToastAndEqualReadingsUnwritten) {
  power.set(100, true, true);
  store->updateBattery();
  // Connected after the first reading, so only later changes count: the third argument going from
  // true to false is one, and the identical reading after it adds none.
  int writes = 0;
  QObject::connect(store.get(), &SystemStore::batteryChanged, [&] { ++writes; });
  power.set(100, true, false);
  store->updateBattery();
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(writes, 1);
  store->updateBattery();
  EXPECT_EQ(writes, 1);
  AppSettings::shared().set(ModuleID::battery, false);
  store->updateBattery();
  EXPECT_FALSE(store->battery());
  AppSettings::shared().set(ModuleID::battery, true);
  // Switching the module off cleared the reading. Had the old plugged one been kept, this
  // unplugged reading would raise an unplug toast.
  power.set(100, false);
  store->updateBattery();
  EXPECT_TRUE(toasts.isEmpty()) << "the first reading after switching on only seeds";
}

// ---- Network and VPN ----

TEST_F(SystemStoreTest, NetworkChangesAreConfirmedAfterTwoSeconds) {
  // The first report is taken over at once, with no wait and no toast.
  network.move(true, true);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(store->netOnline(), true);

  // Offline for 1 s and back: nothing.
  network.move(false, false);
  scheduler.advance(1.0);
  network.move(true, true);
  // Runs well past the two seconds, so a confirmation left over from the short drop would show up
  // here.
  scheduler.advance(3.0);
  EXPECT_TRUE(toasts.isEmpty());

  network.move(false, false);
  scheduler.advance(2.0);
  ASSERT_EQ(titles(), QStringList{"Mất kết nối mạng"});
  EXPECT_TRUE(toasts[0].second);
  EXPECT_EQ(toasts[0].first.symbol, "wifi.slash");

  // Online with the second argument false gives the general text and symbol; with true, as further
  // down, the subtitle names Wi‑Fi.
  network.move(true, false);
  scheduler.advance(2.0);
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[1].first.title, "Đã có mạng lại");
  EXPECT_EQ(toasts[1].first.subtitle, "Đã kết nối");
  EXPECT_EQ(toasts[1].first.symbol, "network");
  network.move(false, false);
  scheduler.advance(2.0);
  network.move(true, true);
  scheduler.advance(2.0);
  // The expected text has a non-breaking hyphen in Wi‑Fi; a plain one would not compare equal.
  EXPECT_EQ(toasts.last().first.subtitle, QStringLiteral("Wi‑Fi đã kết nối"));
}

TEST_F(SystemStoreTest, VpnPollAnnouncesChangesAndNetworkOffStaysSilent) {
  network.move(true, true);
  probes.vpn = true;
  pass();
  ASSERT_EQ(titles(), QStringList{"VPN đã bật"});
  EXPECT_EQ(toasts[0].first.subtitle, "VPN đã bật");
  probes.vpn = false;
  pass();
  EXPECT_EQ(toasts.last().first.title, "VPN đã tắt");

  // Losing the network and the VPN at once: only the network toast.
  toasts.clear();
  probes.vpn = true;
  pass();
  toasts.clear();
  // No pass() follows, so the VPN is not polled again before the two seconds end and the list
  // holds just what confirming the network loss brings.
  probes.vpn = false;
  network.move(false, false);
  scheduler.advance(2.0);
  EXPECT_EQ(titles(), QStringList{"Mất kết nối mạng"});

  toasts.clear();
  AppSettings::shared().set(ModuleID::network, false);
  probes.vpn = true;
  pass();
  // With the module off the online state is still followed, only without toasts; three seconds
  // outlast the confirmation wait.
  network.move(true, true);
  scheduler.advance(3.0);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(store->netOnline(), true);
}

// ---- Downloads ----

TEST_F(SystemStoreTest, DownloadsAnnounceFinishedFilesOnce) {
  touch("old.pdf");
  pass();  // seeds
  EXPECT_TRUE(toasts.isEmpty());

  touch("movie.mp4.crdownload");
  pass();
  EXPECT_TRUE(toasts.isEmpty());
  ASSERT_TRUE(
      QFile::rename(downloadsDir.path() + "/movie.mp4.crdownload", downloadsDir.path() + "/movie.mp4"));
  // Of the new names, only b.zip and the renamed movie are announced. The hidden file is skipped,
  // and so is copied.iso, whose modification time lies an hour back.
  touch("b.zip");
  touch(".hidden");
  touch("copied.iso", clock.now().addSecs(-3600));
  pass();
  ASSERT_EQ(toasts.size(), 2) << titles().join(",").toStdString();
  EXPECT_EQ(toasts[0].first.subtitle, "b.zip");  // ascending names
  EXPECT_EQ(toasts[1].first.subtitle, "movie.mp4");
  EXPECT_EQ(toasts[1].first.url, QUrl::fromLocalFile(downloadsDir.path() + "/movie.mp4"));
  EXPECT_EQ(toasts[1].first.action, QStringLiteral("Mở nơi lưu"));
  EXPECT_TRUE(toasts[1].second);

  // Off and on again: seeds afresh.
  toasts.clear();
  AppSettings::shared().set(ModuleID::downloads, false);
  // This pass lets the store see the module off and drop its known names; meanwhile.txt then
  // belongs to the new seed instead of counting as a finished download.
  pass();
  touch("meanwhile.txt");
  AppSettings::shared().set(ModuleID::downloads, true);
  pass();
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_FALSE(store->downloadNames()->isEmpty());
}

TEST_F(SystemStoreTest, DownloadFolderChangeIsSeenBeforeThePoll) {
  pass();
  // watchSystem is not called after this, so the toast has to come from the folder's own signal.
  touch("fast.pdf");
  EXPECT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
}

// A watched folder is not listed by the poll; one that could not be watched (made after the start)
// is, and is watched from then on.
TEST_F(SystemStoreTest, DownloadsArePolledOnlyWhileTheFolderIsNotWatched) {
  pass();  // seeds
  EXPECT_TRUE(downloads->watched());
  touch("unsignalled.pdf");  // its signal is not delivered: no events are processed below
  store->watchSystem();
  store->watchSystem();
  EXPECT_TRUE(toasts.isEmpty()) << "a watched folder is read on its signal";
  // Still no events are processed, so only the slow read, which comes round within these 60 calls,
  // can find the file.
  for (int i = 0; i < 60; ++i) store->watchSystem();
  EXPECT_EQ(titles(), QStringList{"Đã tải xong"}) << "the slow read still finds it";

  toasts.clear();
  QTemporaryDir elsewhere;
  const QString later = elsewhere.path() + "/Downloads";
  // The path does not exist yet, so there is nothing to watch. The folder is declared before the
  // store that points to it and therefore outlives it.
  DownloadsFolder unwatched(later);
  SystemStore::Sources s;
  s.downloads = &unwatched;
  SystemStore polled(s, AppSettings::shared(),
                     [this](const Toast& t, bool notify) { toasts << qMakePair(t, notify); });
  polled.watchSystem();
  polled.watchSystem();
  EXPECT_FALSE(unwatched.watched());
  ASSERT_TRUE(QDir().mkpath(later));
  polled.watchSystem();
  polled.watchSystem();  // seeds, and watches from now on
  EXPECT_TRUE(unwatched.watched());
  QFile f(later + "/late.pdf");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // No further poll is made, so this toast shows that the new watch works.
  EXPECT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts.value(0).first.subtitle, "late.pdf");
}

// ---- Disk ----

TEST_F(SystemStoreTest, DiskWarningOnceBelowTenRearmedAboveFifteen) {
  struct Step {
    double gb;
    bool warns;
  };
  // Both limits are strict. 9.5 warns, and 9 and 12 stay silent until 16 re-arms the warning for
  // 8. Exactly 15 does not re-arm, 15.01 does, and the closing 10 is not below ten, so the warned
  // flag ends up clear.
  const Step steps[] = {{9.5, true}, {9.0, false}, {12, false},    {16, false}, {8, true},
                        {15, false}, {10, false},  {15.01, false}, {10, false}};
  for (const Step& s : steps) {
    toasts.clear();
    store->checkDisk(qint64(s.gb * 1e9));
    EXPECT_EQ(toasts.size(), s.warns ? 1 : 0) << s.gb;
  }
  EXPECT_FALSE(store->diskWarned());
}

TEST_F(SystemStoreTest, DiskSubtitleWritesTheFigureAsTheInterfaceLanguageDoes) {
  L10n::testing = false;
  struct Case {
    const char* language;
    const char* subtitle;
  };
  const Case cases[] = {{"vi", "Còn 9,5 GB trống"}, {"en", "9.5 GB free"}};
  for (const Case& c : cases) {
    L10n::setChoice(QString::fromLatin1(c.language));
    // A new store for each language has not warned yet, so the same 9.5 GB warns again. It needs
    // no sources because checkDisk gets the free bytes directly.
    store = std::make_unique<SystemStore>(SystemStore::Sources{}, AppSettings::shared(),
                                          [this](const Toast& t, bool n) { toasts << qMakePair(t, n); });
    toasts.clear();
    store->checkDisk(qint64(9.5e9));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first.subtitle, QString::fromUtf8(c.subtitle)) << c.language;
  }
  L10n::setChoice({});
}

TEST_F(SystemStoreTest, DiskIsCheckedOnTheSecondCallThenEvery600) {
  probes.free = qint64(5e9);
  store->watchSystem();
  EXPECT_TRUE(toasts.isEmpty());
  store->watchSystem();
  ASSERT_EQ(toasts.size(), 1);
  probes.free = qint64(20e9);
  // Brings the total to 600 calls. The 20 GB now free would clear the flag, so its still being set
  // proves that no check has run since call 2.
  for (int i = 0; i < 598; ++i) store->watchSystem();
  EXPECT_TRUE(store->diskWarned());
  store->watchSystem();
  store->watchSystem();  // call 602
  EXPECT_FALSE(store->diskWarned());
}

// ---- Calendar ----

namespace {
// Keeps dismissals in memory and counts writes, so a test can tell an unchanged set from one saved
// again.
class FakeDismissals : public Dismissals {
 public:
  QSet<QString> ids;
  int writes = 0;
  QSet<QString> dismissed() const override { return ids; }
  void setDismissed(const QSet<QString>& next) override {
    ids = next;
    ++writes;
  }
};

// The id doubles as the title, and the end follows from the length: 30 minutes puts it 1800
// seconds after the start.
CalEvent event(const QString& id, const QDateTime& start, int minutes, bool allDay = false) {
  CalEvent e;
  e.id = id;
  e.title = id;
  e.start = start;
  e.end = start.addSecs(minutes * 60);
  e.allDay = allDay;
  return e;
}
}  // namespace

TEST(CalendarStore, DismissalsKeepOnlyTheFreshReadingsIds) {
  AppSettings::shared().setDisabled({});
  FakeDismissals dismissals;
  CalendarStore store(nullptr, dismissals, AppSettings::shared());
  const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
  // Set directly, not through setDismissed, so the write count still starts at zero.
  dismissals.ids = {"a", "b"};
  store.apply({event("a", now.addSecs(600), 30), event("b", now.addSecs(1200), 30)});
  EXPECT_EQ(store.visibleEvents().size(), 0);
  EXPECT_EQ(dismissals.writes, 0);  // every dismissal is still upcoming: not written

  // "a" is over and gone from the reading: its dismissal goes, "b" stays dismissed.
  store.apply({event("b", now.addSecs(1200), 30)});
  EXPECT_EQ(dismissals.ids, QSet<QString>{"b"});
  EXPECT_EQ(dismissals.writes, 1);

  // An unreadable calendar reads as empty, which empties the events and every dismissal.
  store.apply({});
  EXPECT_TRUE(dismissals.ids.isEmpty());
  EXPECT_TRUE(store.events().isEmpty());
}

TEST(CalendarStore, EqualReadingsAreNotPublished) {
  FakeDismissals dismissals;
  CalendarStore store(nullptr, dismissals, AppSettings::shared());
  int changes = 0;
  QObject::connect(&store, &CalendarStore::eventsChanged, [&] { ++changes; });
  const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
  store.apply({event("a", now, 10)});
  // A separately built but equal list: readings are compared by value, so the signal fires for the
  // first one only.
  store.apply({event("a", now, 10)});
  EXPECT_EQ(changes, 1);
}
