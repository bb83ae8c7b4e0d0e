// The media readers against real peers started here: an MPRIS player (mpv with its MPRIS plugin)
// on this program's private session bus, and a PulseAudio server with null devices in a
// temporary runtime folder.
#include "l10n/L10n.h"
#include "platform/linux/mpris/MprisSessions.h"
#include "platform/linux/pulse/PulseAudioSystem.h"
#include "settings/AppSettings.h"
#include "store/AudioStore.h"
#include "store/MediaStore.h"
#include "support/EnvVar.h"
#include "support/FakeMedia.h"
#include "support/MpvPlayer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>

#include <dlfcn.h>

namespace {
// Ends a child started by the test, whatever happens to the test.
struct Child {
  QProcess process;
  // `kill()` only sends the signal, so the destructor waits up to 5 s for the process to be gone
  // before `process` is destroyed. A child that the test has already ended, as the PulseAudio test
  // does with its server, is left alone.
  ~Child() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
  }
};

// Turns the asynchronous read into a blocking one by running the event loop until the callback
// fills `got`. A time-out after 10 s, a failed read without sessions and a player that is not
// listed all come back as nullopt, so callers poll this inside `spinUntil` instead of trusting one
// empty answer.
std::optional<MediaSession> readSession(MediaSessions& sessions, const QString& id) {
  std::optional<MediaSessionsRead> got;
  QObject ctx;
  sessions.read(&ctx, [&](MediaSessionsRead r) { got = std::move(r); });
  if (!spinUntil([&] { return got.has_value(); }, 10000)) return std::nullopt;
  // The counted player below sends no DesktopEntry property, yet it is found here as "counted",
  // the last part of its bus name.
  for (const MediaSession& s : got->sessions)
    if (s.desktopEntry == id) return s;
  return std::nullopt;
}

// A PulseAudio server of the test's own, with two outputs and a microphone, listening on `socket`.
bool startServer(Child& server, const QString& socket) {
  // Errors and output share one channel, so the `readAll()` in the callers' failure messages shows
  // why the server did not come up.
  server.process.setProcessChannelMode(QProcess::MergedChannels);
  // `-n` skips the default script, so only the modules named here exist. `--daemonize=no` keeps
  // the server a direct child that `Child` can kill, and an idle time of -1 keeps it running while
  // no client is connected.
  server.process.start(
      QStringLiteral("pulseaudio"),
      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
       QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
       QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket, QStringLiteral("-L"),
       QStringLiteral("module-null-sink sink_name=speakers"), QStringLiteral("-L"),
       QStringLiteral("module-null-sink sink_name=headphones"), QStringLiteral("-L"),
       QStringLiteral("module-null-source source_name=mic")});
  // A started process is not yet a listening one: the socket file appears only once the protocol
  // module is loaded, so both are awaited, for up to 10 s and then 20 s.
  return server.process.waitForStarted(10000) && spinUntil([&] { return QFile::exists(socket); }, 20000);
}

bool libpulseLoaded() {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
  // load it. A handle that is given counts as one more reference, which `dlclose` gives back.
  void* handle = ::dlopen("libpulse.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

// Returns an empty string on success and otherwise what pactl wrote to its error channel, so a
// failed `ASSERT_EQ(..., QString())` prints the reason. A pactl that cannot be started also ends
// as "(hung)", because `waitForFinished` returns false for it too.
QString pactl(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("pactl"), args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(2000);
    return QStringLiteral("(hung)");
  }
  return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}
}  // namespace

TEST(MprisPlayer, StoreShowsAndPausesARealPlayer) {
  if (!MpvPlayer::available()) GTEST_SKIP() << "mpv with its MPRIS plugin is not installed";
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  TempHome home;
  const QString wav = home.path() + QStringLiteral("/tone.wav");
  // The 30 seconds written here are the duration expected from the store below.
  ASSERT_TRUE(MpvPlayer::writeWav(wav, 30));
  MpvPlayer mpv;
  ASSERT_TRUE(mpv.start(wav, QStringLiteral("Test Song")));

  MprisSessions sessions;
  auto settings = AppSettings::makeDetached();
  MediaStore store(&sessions, nullptr, *settings);
  // The player needs a moment to publish itself.
  ASSERT_TRUE(spinUntil(
      [&] {
        // A refresh is asked for on every round, but not while one is still under way.
        if (!store.busy()) store.refreshNowPlaying();
        // Title, state and duration are awaited together, as the checks that follow rely on a
        // player that has published all three.
        return store.title() == QStringLiteral("Test Song") && store.playing() && store.duration() > 0;
      },
      20000));
  EXPECT_EQ(store.source(), QStringLiteral("mpv"));
  EXPECT_NEAR(store.duration(), 30.0, 0.5);
  EXPECT_TRUE(store.canSeek());

  store.toggle();
  EXPECT_FALSE(store.playing());  // shown at once
  ASSERT_TRUE(spinUntil([&] {
    // The store already shows the pause on its own, so the player is asked afresh through
    // `sessions`: only its own "Paused" proves that the command arrived.
    const auto s = readSession(sessions, QStringLiteral("mpv"));
    return s && s->status == QStringLiteral("Paused");
  }));

  // The player is paused by now, so the position stays where the seek puts it and can be compared
  // with 12, give or take a second.
  store.seek(12);
  ASSERT_TRUE(spinUntil([&] {
    const auto s = readSession(sessions, QStringLiteral("mpv"));
    return s && s->position && std::abs(*s->position - 12) < 1;
  }));

  // The player quits: the next refresh shows nothing.
  mpv.kill();
  ASSERT_TRUE(spinUntil(
      [&] {
        if (!store.busy()) store.refreshNowPlaying();
        return !store.hasNowPlaying();
      },
      10000));
}

TEST(MprisPlayer, BusThatCannotBeAskedIsAFailedRead) {
  const auto bus =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
  MprisSessions sessions(bus);
  std::optional<MediaSessionsRead> got;
  QObject ctx;
  sessions.read(&ctx, [&](MediaSessionsRead r) { got = std::move(r); });
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  // `failed` sets a bus that cannot be reached apart from a bus without players, which gives an
  // empty list and no failure.
  EXPECT_TRUE(got->failed);
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

namespace {
// A player served from this process on a connection of its own: its state is set by the test,
// it signals what the test says, and it counts how often it was asked for its position.
class CountedPlayer final : public QDBusVirtualObject {
 public:
  static constexpr const char* kName = "org.mpris.MediaPlayer2.counted";
  static constexpr const char* kPath = "/org/mpris/MediaPlayer2";
  static constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

  // A connection of its own makes this player a separate peer to the reader, which uses the shared
  // session connection. Qt keeps connections by name for the whole process, so two of these
  // objects at once would share "counted".
  CountedPlayer()
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("counted"))) {}
  ~CountedPlayer() override {
    // Both the object and the name are given up while the connection is still open; disconnecting
    // comes last.
    bus_.unregisterObject(QString::fromLatin1(kPath));
    bus_.unregisterService(QString::fromLatin1(kName));
    QDBusConnection::disconnectFromBus(QStringLiteral("counted"));
  }
  bool publish() {
    // The object is registered before the name, so whoever sees the name appear finds an object
    // that answers. If the first step fails, the name is not taken.
    return bus_.registerVirtualObject(QString::fromLatin1(kPath), this) &&
           bus_.registerService(QString::fromLatin1(kName));
  }
  // Seconds; the new state is announced as players do.
  void set(const QString& status, double position) {
    {
      // The lock covers only the string, which the bus thread reads in `handleMessage`; it is
      // released before anything is sent.
      const QMutexLocker lock(&mutex_);
      status_ = status;
    }
    // Stored in microseconds, as MPRIS counts: 10 s becomes 10000000. It is stored before the
    // signal goes out, so a reader that reacts to the signal by asking gets the new position.
    positionUs_ = qlonglong(position * 1e6);
    QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    // The three arguments of PropertiesChanged: the interface, the changed values and the names of
    // invalidated ones. The position is not among them, so a reader has to ask for it.
    changed << QString::fromLatin1(kPlayer) << QVariantMap{{QStringLiteral("PlaybackStatus"), status}}
            << QStringList();
    bus_.send(changed);
  }
  void seeked(double position) {
    positionUs_ = qlonglong(position * 1e6);
    QDBusMessage s = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kPlayer),
                                                QStringLiteral("Seeked"));
    s << qlonglong(positionUs_);
    bus_.send(s);
  }
  int positionAsks() const { return asks_; }

  QString introspect(const QString&) const override { return {}; }
  // Answers two questions, all properties of the player interface and its position, and refuses
  // the rest with an error. Every message gets a reply, so no caller is left waiting for its
  // time-out.
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
    const QString interface = m.arguments().value(0).toString();
    if (m.member() == QLatin1String("GetAll") && interface == QLatin1String(kPlayer)) {
      const QMutexLocker lock(&mutex_);
      // The reply leaves the position out, which forces a separate Get that can be counted.
      connection.send(m.createReply(QVariant::fromValue(QVariantMap{
          {QStringLiteral("PlaybackStatus"), QString(status_)}, {QStringLiteral("CanSeek"), true}})));
    } else if (m.member() == QLatin1String("Get") && m.arguments().value(1) == QStringLiteral("Position")) {
      ++asks_;
      connection.send(m.createReply(QVariant::fromValue(QDBusVariant(qlonglong(positionUs_)))));
    } else {
      connection.send(m.createErrorReply(QDBusError::UnknownInterface, interface));
    }
    return true;
  }

 private:
  QDBusConnection bus_;
  // Atomic because the test's thread and the bus thread both use the counter and the position.
  std::atomic<int> asks_{0};
  std::atomic<qlonglong> positionUs_{0};
  QMutex mutex_;  // the bus answers on a thread of its own
  QString status_ = QStringLiteral("Paused");
};

// A missing session and a session without a position both give nullopt, which compares unequal to
// any number, so the callers' `== 10.0` simply stays false until the player is seen.
std::optional<double> readPosition(MediaSessions& sessions) {
  const auto s = readSession(sessions, QStringLiteral("counted"));
  return s ? s->position : std::nullopt;
}
}  // namespace

// The position is asked on every read while the player plays; while it is paused only once, and
// again after it says it moved (a seek, a new state).
TEST(MprisPlayer, APausedPlayerIsAskedItsPositionOnlyAfterAChange) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  CountedPlayer player;
  // The state is set before the player is published, so the first read cannot meet the initial
  // position of 0.
  player.set(QStringLiteral("Paused"), 10);
  ASSERT_TRUE(player.publish());
  MprisSessions sessions;
  ASSERT_TRUE(spinUntil([&] { return readPosition(sessions) == 10.0; }, 10000));
  // Finding the player may have taken several reads, so the count so far is the baseline. The
  // three reads that follow must still give 10.0 without adding to it.
  const int asked = player.positionAsks();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readPosition(sessions), 10.0);
  EXPECT_EQ(player.positionAsks(), asked);

  player.seeked(20);
  EXPECT_TRUE(spinUntil([&] { return readPosition(sessions) == 20.0; }, 10000));

  player.set(QStringLiteral("Playing"), 30);
  // Waits for state and position together, so the count taken next starts from a reader that
  // already knows the player is playing.
  ASSERT_TRUE(spinUntil([&] {
    const auto s = readSession(sessions, QStringLiteral("counted"));
    return s && s->status == QStringLiteral("Playing") && s->position == 30.0;
  }));
  const int playing = player.positionAsks();
  for (int i = 0; i < 3; ++i) readPosition(sessions);
  // Exactly one question per read: three reads raise the count by three.
  EXPECT_EQ(player.positionAsks(), playing + 3);
}

// A player that owns its name but never answers holds nothing up: every call has a time-out.
TEST(MprisPlayer, PlayerThatNeverAnswersIsLeftOut) {
  const QString python = QStringLiteral("/usr/bin/python3");
  Child hung;
  hung.process.start(python,
                     {QStringLiteral("-c"), QStringLiteral("import dbus, time\n"
                                                           "bus = dbus.SessionBus()\n"
                                                           "bus.request_name('org.mpris.MediaPlayer2.hung')\n"
                                                           "time.sleep(120)\n")});
  // This shows only that python3 was launched. If its dbus module is missing, the script ends at
  // once and the name never appears, which the second skip below catches.
  if (!hung.process.waitForStarted(5000)) GTEST_SKIP() << "python3 with dbus is not installed";
  auto* bus = QDBusConnection::sessionBus().interface();
  if (!spinUntil(
          [&] { return bus->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.hung")).value(); },
          10000))
    GTEST_SKIP() << "python3 with dbus could not take a bus name";

  // The script sleeps for 120 s, far longer than all the waits in this test together, so an answer
  // within them cannot come from the player having quit.
  MprisSessions sessions(QDBusConnection::sessionBus(), 300);
  std::optional<MediaSessionsRead> got;
  QObject ctx;
  sessions.read(&ctx, [&](MediaSessionsRead r) { got = std::move(r); });
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }, 10000));
  // One silent player does not make the whole read fail; it is merely absent from the list.
  EXPECT_FALSE(got->failed);
  EXPECT_TRUE(got->sessions.isEmpty());

  std::optional<bool> sent;
  sessions.send(QStringLiteral("org.mpris.MediaPlayer2.hung"), PlayerAction::playPause, 0, &ctx,
                [&](bool ok) { sent = ok; });
  ASSERT_TRUE(spinUntil([&] { return sent.has_value(); }, 10000));
  EXPECT_FALSE(*sent);
}

// With no server to dial, the reader does not even open libpulse (which maps a dozen codecs); a
// server that comes up later, where libpulse looks by default, is found on a later dial.
TEST(PulseServer, NoLibraryUntilAServerMayBeThereThenItIsFound) {
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
    GTEST_SKIP() << "pulseaudio is not installed";
  TempHome home;
  QTemporaryDir runtime;
  // These settings keep libpulse away from a server, state or configuration of the user who runs
  // the test, and make the temporary folder the place where it looks.
  EnvVar server("PULSE_SERVER", QByteArray()), path("PULSE_RUNTIME_PATH", QByteArray()),
      state("PULSE_STATE_PATH", (runtime.path() + QStringLiteral("/state")).toUtf8()),
      xdg("XDG_RUNTIME_DIR", runtime.path().toUtf8()),
      config("PULSE_CLIENTCONFIG", (runtime.path() + QStringLiteral("/client.conf")).toUtf8());
  // Another test in the same process may have loaded libpulse already; then its presence says
  // nothing about this reader, and the check below is skipped.
  const bool loadedBefore = libpulseLoaded();

  PulseAudioSystem audio;
  // The condition is never true, so this just runs the event loop for 1.5 s and gives the reader
  // time to try.
  spinUntil([] { return false; }, 1500);
  EXPECT_FALSE(audio.snapshot().connected);
  if (!loadedBefore) {
    EXPECT_FALSE(libpulseLoaded()) << "libpulse was opened with no server to dial";
  }

  // libpulse looks for `pulse/native` under XDG_RUNTIME_DIR, so the server's socket is placed
  // exactly there.
  ASSERT_TRUE(QDir().mkpath(runtime.path() + QStringLiteral("/pulse")));
  Child pulse;
  ASSERT_TRUE(startServer(pulse, runtime.path() + QStringLiteral("/pulse/native")))
      << pulse.process.readAll().toStdString();
  EXPECT_TRUE(spinUntil([&] { return audio.snapshot().connected && audio.output().has_value(); }, 40000));
}

TEST(PulseServer, VolumeMuteStreamsAndOutputChangesAreSeen) {
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
    GTEST_SKIP() << "pulseaudio and pactl are not installed";
  L10n::testing = true;
  TempHome home;
  QTemporaryDir runtime;
  const QString socket = runtime.path() + QStringLiteral("/native");
  // Set before the server, pactl and the reader start: the child processes inherit these values,
  // and libpulse reads them in this process.
  qputenv("PULSE_RUNTIME_PATH", runtime.path().toUtf8());
  qputenv("PULSE_STATE_PATH", (runtime.path() + QStringLiteral("/state")).toUtf8());
  qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());

  Child server;
  ASSERT_TRUE(startServer(server, socket)) << server.process.readAll().toStdString();
  // Chosen explicitly, so the later move to "headphones" is sure to be a change.
  ASSERT_EQ(pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}), QString());

  PulseAudioSystem audio;
  auto settings = AppSettings::makeDetached();
  AudioStore store(&audio, *settings);
  ASSERT_TRUE(spinUntil([&] {
    const auto s = audio.snapshot();
    return s.connected && s.output && s.output->device == QStringLiteral("speakers");
  }));
  EXPECT_EQ(audio.snapshot().inputMuted, false);

  // A volume change reaches the reader and the level indicator.
  store.sampleLevels();
  ASSERT_EQ(pactl({QStringLiteral("set-sink-volume"), QStringLiteral("speakers"), QStringLiteral("30%")}),
            QString());
  ASSERT_TRUE(spinUntil([&] {
    // Sampled again on every round, because the new volume reaches the reader some time after
    // pactl has returned.
    store.sampleLevels();
    return store.hasLevel();
  }));
  EXPECT_NEAR(store.levelValue(), 0.30, 0.01);
  ASSERT_EQ(pactl({QStringLiteral("set-sink-mute"), QStringLiteral("speakers"), QStringLiteral("1")}),
            QString());
  ASSERT_TRUE(spinUntil([&] { return audio.output() && audio.output()->muted; }));

  // Another default output is announced as such.
  int moved = 0;
  // Connected only after "speakers" has been seen as the output, so the first default output is
  // not counted as a move.
  QObject::connect(&audio, &AudioSystem::defaultOutputChanged, [&] { ++moved; });
  ASSERT_EQ(pactl({QStringLiteral("set-default-sink"), QStringLiteral("headphones")}), QString());
  // Both the signal and the new device are required: a signal alone could come with the old output
  // still in place.
  ASSERT_TRUE(spinUntil([&] { return moved > 0 && audio.output()->device == QStringLiteral("headphones"); }));

  // Who plays and who records, by program.
  Child player, recorder;
  // An endless supply of zeros keeps the playback stream open for as long as the test needs it.
  player.process.setStandardInputFile(QStringLiteral("/dev/zero"));
  player.process.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw")});
  recorder.process.setStandardOutputFile(QProcess::nullDevice());
  // The microphone is named because null sinks bring monitor sources of their own, which could be
  // recorded from as well.
  recorder.process.start(QStringLiteral("parec"), {QStringLiteral("--device=mic"), QStringLiteral("--raw")});
  ASSERT_TRUE(spinUntil([&] {
    const auto s = audio.snapshot();
    return !s.playing.isEmpty() && !s.recording.isEmpty();
  }));
  EXPECT_EQ(audio.snapshot().playing.first().app, QStringLiteral("pacat"));
  EXPECT_EQ(audio.snapshot().recording.first().app, QStringLiteral("parec"));  // pacat under another name
  EXPECT_EQ(audio.snapshot().recording.first().pid, recorder.process.processId());

  // Muting the microphone through the server.
  std::optional<bool> muted;
  audio.setInputMuted(true, &store, [&](bool ok) { muted = ok; });
  ASSERT_TRUE(spinUntil([&] { return muted.has_value(); }));
  EXPECT_TRUE(*muted);
  // The callback reports on the request; the snapshot is checked separately, since it must come to
  // show the new state too.
  ASSERT_TRUE(spinUntil([&] { return audio.snapshot().inputMuted == true; }));

  // The server goes away: the reader says so instead of reporting silence.
  server.process.kill();
  server.process.waitForFinished(5000);
  ASSERT_TRUE(spinUntil([&] { return !audio.snapshot().connected; }));
  std::optional<bool> later;
  // Even without a server the callback must be called, with false, so that a caller is not left
  // waiting.
  audio.setInputMuted(false, &store, [&](bool ok) { later = ok; });
  ASSERT_TRUE(spinUntil([&] { return later.has_value(); }));
  EXPECT_FALSE(*later);
  L10n::testing = false;
}
