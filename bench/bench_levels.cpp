// Cost of the 0.15 s level poll: one level sample of the audio store against a real PulseAudio
// server with a null output (started here when the program is installed), and against a sound
// server that cannot be reached. Also the camera-holder scan of the one-second sensor sample.
#include "BenchSupport.h"
#include "platform/CameraUse.h"
#include "platform/linux/pulse/PulseAudioSystem.h"
#include "sensors/NowPlaying.h"
#include "sensors/Sensors.h"
#include "settings/AppSettings.h"
#include "store/AudioStore.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {
// Tests the condition before anything else, so one that already holds returns true without running
// the event loop. The limit is checked once per turn, so a timeout can come slightly later than
// ms.
bool spin(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    // Running the event loop lets a condition that depends on delivered events come true; the
    // short sleep avoids using a whole core while waiting.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void samples(benchmark::State& state, AudioSystem& audio) {
  auto settings = AppSettings::makeDetached();
  AudioStore store(&audio, *settings);
  // One sample is taken before timing, so work done just on the first call stays out of the mean.
  // The store keeps using the caller's audio system, which must outlive this call.
  store.sampleLevels();
  for (auto _ : state) store.sampleLevels();
}

void BM_LevelPollPulseServer(benchmark::State& state) {
  useBenchHome();
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
    state.SkipWithError("pulseaudio is not installed");
    return;
  }
  QTemporaryDir runtime;
  const QString socket = runtime.path() + QStringLiteral("/native");
  // Both variables are set before the server starts and before the client is built: the child
  // inherits them, and the client connects to this private socket instead of the user's own sound
  // server.
  qputenv("PULSE_RUNTIME_PATH", runtime.path().toUtf8());
  qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  // "-n" skips the default startup script, so the modules loaded are the two named here. Without
  // daemonizing, the server stays this QProcess's child and kill() reaches it; the idle time of -1
  // stops it from exiting by itself.
  server.start(
      QStringLiteral("pulseaudio"),
      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
       QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
       QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket, QStringLiteral("-L"),
       QStringLiteral("module-null-sink sink_name=speakers")});
  {
    // The inner scope destroys the client before the server is killed.
    PulseAudioSystem audio;
    // A started process isn't yet a usable server, so this also waits up to 20 s for a connection
    // and an output, which the null sink provides.
    if (!server.waitForStarted(10000) ||
        !spin([&] { return audio.snapshot().connected && audio.output(); }, 20000)) {
      state.SkipWithError("the PulseAudio server did not come up");
    } else {
      samples(state, audio);
    }
  }
  server.kill();
  server.waitForFinished(5000);
}
BENCHMARK(BM_LevelPollPulseServer)->Unit(benchmark::kMicrosecond);

void BM_LevelPollNoServer(benchmark::State& state) {
  useBenchHome();
  // Replaces the address that the benchmark above may have left in the environment of this same
  // process.
  qputenv("PULSE_SERVER", "unix:/nonexistent/native");
  PulseAudioSystem audio;
  samples(state, audio);
}
BENCHMARK(BM_LevelPollNoServer)->Unit(benchmark::kMicrosecond);

// The sensor sample's off-thread part: open camera nodes among 2,000 processes.
void BM_CameraHolders(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; static
  // folders and a static root mean the tree is written once.
  static QTemporaryDir proc, dev;
  static const QString root = [] {
    FakeProcTree tree;
    tree.names = {"bash", "node", "chrome", "zoom"};
    QDir(dev.path()).mkdir(QStringLiteral("video0"));
    return writeFakeProc(proc.path(), tree);
  }();
  for (auto _ : state) benchmark::DoNotOptimize(CameraUse::holders(root, 0, dev.path()));
}
BENCHMARK(BM_CameraHolders)->Unit(benchmark::kMillisecond);
// The main-thread part of one now-playing refresh: the heard applications by desktop-file id and
// the choice among six sessions.
void BM_NowPlayingChoice(benchmark::State& state) {
  useBenchHome();
  const QStringList programs = {"chrome", "firefox", "zoom", "paplay", "spotify", "org.example.App.helper"};
  QList<MediaSession> sessions;
  for (const char* id : {"spotify", "mpv", "vlc", "google-chrome", "firefox", "rhythmbox"}) {
    MediaSession s;
    s.service = QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromLatin1(id);
    s.desktopEntry = QString::fromLatin1(id);
    // All six sessions are paused, so none stands out by its status.
    s.status = QStringLiteral("Paused");
    s.title = QStringLiteral("Title");
    s.length = 200;
    sessions.append(s);
  }
  for (auto _ : state) {
    // Rebuilt every round because mapping programs to ids is part of the measured cost; programs
    // without an id are dropped.
    QStringList audible;
    for (const QString& p : programs)
      if (auto id = Sensors::appID(p)) audible.append(*id);
    benchmark::DoNotOptimize(MediaSources::choose(sessions, audible, {}, QStringLiteral("firefox")));
  }
}
BENCHMARK(BM_NowPlayingChoice)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv);
}
