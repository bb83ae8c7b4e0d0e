#include "platform/linux/pulse/PulseAudioSystem.h"

#include "platform/LazyLibrary.h"
#include "platform/Scheduler.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace {
// libpulse brings libsndfile and its codecs with it: opened only once a server may be there.
struct LibPulse {
#define QM_PULSE_FUNCTIONS(X)               \
  X(pa_context_connect)                     \
  X(pa_context_disconnect)                  \
  X(pa_context_get_server_info)             \
  X(pa_context_get_sink_info_list)          \
  X(pa_context_get_sink_input_info_list)    \
  X(pa_context_get_source_info_list)        \
  X(pa_context_get_source_output_info_list) \
  X(pa_context_get_state)                   \
  X(pa_context_new_with_proplist)           \
  X(pa_context_set_source_mute_by_name)     \
  X(pa_context_set_state_callback)          \
  X(pa_context_set_subscribe_callback)      \
  X(pa_context_subscribe)                   \
  X(pa_context_unref)                       \
  X(pa_cvolume_avg)                         \
  X(pa_operation_unref)                     \
  X(pa_proplist_free)                       \
  X(pa_proplist_gets)                       \
  X(pa_proplist_new)                        \
  X(pa_proplist_sets)                       \
  X(pa_threaded_mainloop_free)              \
  X(pa_threaded_mainloop_get_api)           \
  X(pa_threaded_mainloop_lock)              \
  X(pa_threaded_mainloop_new)               \
  X(pa_threaded_mainloop_signal)            \
  X(pa_threaded_mainloop_start)             \
  X(pa_threaded_mainloop_stop)              \
  X(pa_threaded_mainloop_unlock)
  QM_PULSE_FUNCTIONS(QM_LAZY_MEMBER)
  static const LibPulse* get(QString* error) {
    return LazyLibrary::load<LibPulse>(
        "libpulse.so.0", error, [](LibPulse& t, LazyLibrary& lib) { QM_PULSE_FUNCTIONS(QM_LAZY_RESOLVE) });
  }
};
const LibPulse* P = nullptr;  // set, once, before any loop or context exists

bool hasDefaultServerLine(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine(4096).trimmed();
    if (line.startsWith("default-server") && line.mid(14).trimmed().startsWith('=')) return true;
  }
  return false;
}

// Whether libpulse could find a server to dial: one named in its environment or its client.conf
// files, or a socket where it looks by default (per user, then system-wide). Without any of them
// there is nothing to dial, so the library is not even opened.
bool serverMayBeThere() {
  if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
  QStringList sockets;
  if (const QString runtime = qEnvironmentVariable("PULSE_RUNTIME_PATH"); !runtime.isEmpty())
    sockets << runtime + QStringLiteral("/native");
  if (const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR"); !xdg.isEmpty())
    sockets << xdg + QStringLiteral("/pulse/native");
  sockets << QStringLiteral("/run/pulse/native") << QStringLiteral("/var/run/pulse/native");
  for (const QString& socket : sockets)
    if (QFileInfo::exists(socket)) return true;
  QStringList configs;
  if (const QString own = qEnvironmentVariable("PULSE_CLIENTCONFIG"); !own.isEmpty()) configs << own;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  configs << config + QStringLiteral("/pulse/client.conf")
          << QDir::homePath() + QStringLiteral("/.pulse/client.conf")
          << QStringLiteral("/etc/pulse/client.conf");
  const QDir drop(QStringLiteral("/etc/pulse/client.conf.d"));
  for (const QString& name : drop.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
    configs << drop.filePath(name);
  return std::any_of(configs.cbegin(), configs.cend(), hasDefaultServerLine);
}

constexpr int kAnswerMs = 3000;  // a query unanswered this long means the server hangs
constexpr int kRedialMs = 4000;
constexpr qint64 kRedialMaxMs = 60000;

QString prop(const pa_proplist* p, const char* key) {
  const char* v = p ? P->pa_proplist_gets(p, key) : nullptr;
  return v ? QString::fromUtf8(v) : QString();
}

// The name a program runs under when it was started through another name of the same file
// (parecord is pacat): the process's own name, when the process is still that program.
QString runningName(qint64 pid, const QString& binary) {
  if (pid <= 0 || binary.isEmpty()) return binary;
  const QString dir = QStringLiteral("/proc/") + QString::number(pid);
  if (QFileInfo(QFile::symLinkTarget(dir + QStringLiteral("/exe"))).fileName() != binary) return binary;
  QFile comm(dir + QStringLiteral("/comm"));
  if (!comm.open(QIODevice::ReadOnly)) return binary;
  const QString name = QString::fromUtf8(comm.read(64)).trimmed();
  // The kernel keeps 15 characters of it.
  if (name.isEmpty() || (name.size() == 15 && binary.startsWith(name))) return binary;
  return name;
}

// Who a stream belongs to: the desktop-file id it names, else its program.
AudioClient client(const pa_proplist* p) {
  AudioClient c;
  c.pid = prop(p, PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
  c.app = prop(p, "application.id");
  if (c.app.isEmpty()) c.app = prop(p, "pipewire.access.portal.app_id");
  if (c.app.isEmpty()) c.app = runningName(c.pid, prop(p, PA_PROP_APPLICATION_PROCESS_BINARY));
  if (c.app.isEmpty()) c.app = prop(p, PA_PROP_APPLICATION_NAME);
  return c;
}

double level(const pa_cvolume& v) {
  return std::clamp(double(P->pa_cvolume_avg(&v)) / double(PA_VOLUME_NORM), 0.0, 1.0);
}

struct Device {
  double value = 0;
  bool muted = false;
  bool monitor = false;
};

struct Streams {
  QList<std::pair<uint32_t, AudioClient>> list;  // by server index
};
}  // namespace

struct PulseAudioSystem::Impl {
  PulseAudioSystem* q = nullptr;
  pa_threaded_mainloop* loop = nullptr;
  pa_context* ctx = nullptr;  // touched under the loop's lock only
  qint64 ownPid = ::getpid();

  // Staging of one full query, filled on the loop's thread.
  struct Stage {
    QString defaultSink, defaultSource;
    QHash<QString, Device> sinks, sources;
    QHash<uint32_t, QString> sourceNames;  // index to name
    QList<std::pair<uint32_t, AudioClient>> playing;
    QList<std::pair<uint32_t, uint32_t>> recordingSource;  // stream index, source index
    QList<AudioClient> recordingClients;
    int pending = 0;
  };
  Stage stage;
  bool querying = false;
  bool dirty = false;

  mutable QMutex mutex;  // guards what follows
  AudioSnapshot state;
  QElapsedTimer queryClock;  // running while a query is unanswered
  bool contextReady = false;

  Scheduler* watchScheduler = nullptr;  // main thread: the watchdog's repeat
  Scheduler::Handle watchdog = 0;
  QElapsedTimer dialClock;  // main thread: since the last dial
  int failedDials = 0;      // main thread: dials in a row that found no server

  bool start();
  void connectContext();
  void dropContext();
  void query();
  void finishPart();
  void commit();
};

namespace {
void onServer(pa_context*, const pa_server_info* i, void* data) {
  auto* d = static_cast<PulseAudioSystem::Impl*>(data);
  if (i) {
    d->stage.defaultSink = QString::fromUtf8(i->default_sink_name ? i->default_sink_name : "");
    d->stage.defaultSource = QString::fromUtf8(i->default_source_name ? i->default_source_name : "");
  }
  d->finishPart();
}

void onSink(pa_context*, const pa_sink_info* i, int eol, void* data) {
  auto* d = static_cast<PulseAudioSystem::Impl*>(data);
  if (eol) return d->finishPart();
  d->stage.sinks.insert(QString::fromUtf8(i->name), Device{level(i->volume), i->mute != 0, false});
}

void onSource(pa_context*, const pa_source_info* i, int eol, void* data) {
  auto* d = static_cast<PulseAudioSystem::Impl*>(data);
  if (eol) return d->finishPart();
  const QString name = QString::fromUtf8(i->name);
  d->stage.sources.insert(name,
                          Device{level(i->volume), i->mute != 0, i->monitor_of_sink != PA_INVALID_INDEX});
  d->stage.sourceNames.insert(i->index, name);
}

void onSinkInput(pa_context*, const pa_sink_input_info* i, int eol, void* data) {
  auto* d = static_cast<PulseAudioSystem::Impl*>(data);
  if (eol) return d->finishPart();
  if (!i->corked) d->stage.playing.append({i->index, client(i->proplist)});
}

void onSourceOutput(pa_context*, const pa_source_output_info* i, int eol, void* data) {
  auto* d = static_cast<PulseAudioSystem::Impl*>(data);
  if (eol) return d->finishPart();
  if (i->corked) return;
  d->stage.recordingSource.append({i->index, i->source});
  d->stage.recordingClients.append(client(i->proplist));
}

void onEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* data) {
  static_cast<PulseAudioSystem::Impl*>(data)->query();
}

void onState(pa_context* c, void* data) {
  auto* d = static_cast<PulseAudioSystem::Impl*>(data);
  switch (P->pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
      {
        QMutexLocker lock(&d->mutex);
        d->contextReady = true;
      }
      P->pa_context_set_subscribe_callback(c, onEvent, d);
      const auto mask = pa_subscription_mask_t(
          PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK_INPUT |
          PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SERVER);
      if (pa_operation* op = P->pa_context_subscribe(c, mask, nullptr, nullptr)) P->pa_operation_unref(op);
      d->query();
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
      QMutexLocker lock(&d->mutex);
      d->contextReady = false;
      break;
    }
    default:
      break;
  }
  P->pa_threaded_mainloop_signal(d->loop, 0);
}
}  // namespace

// Loop thread, lock held.
void PulseAudioSystem::Impl::query() {
  if (querying) {
    dirty = true;
    return;
  }
  querying = true;
  dirty = false;
  stage = Stage{};
  {
    QMutexLocker lock(&mutex);
    queryClock.start();
  }
  pa_operation* ops[] = {
      P->pa_context_get_server_info(ctx, onServer, this),
      P->pa_context_get_sink_info_list(ctx, onSink, this),
      P->pa_context_get_source_info_list(ctx, onSource, this),
      P->pa_context_get_sink_input_info_list(ctx, onSinkInput, this),
      P->pa_context_get_source_output_info_list(ctx, onSourceOutput, this),
  };
  for (pa_operation* op : ops) {
    if (!op) continue;
    ++stage.pending;
    P->pa_operation_unref(op);
  }
  if (stage.pending == 0) querying = false;
}

void PulseAudioSystem::Impl::finishPart() {
  if (--stage.pending > 0) return;
  commit();
  querying = false;
  if (dirty) query();
}

void PulseAudioSystem::Impl::commit() {
  AudioSnapshot next;
  next.connected = true;
  if (auto it = stage.sinks.constFind(stage.defaultSink); it != stage.sinks.constEnd())
    next.output = OutputLevel{stage.defaultSink, it->value, it->muted};
  if (auto it = stage.sources.constFind(stage.defaultSource); it != stage.sources.constEnd() && !it->monitor)
    next.inputMuted = it->muted;
  std::sort(stage.playing.begin(), stage.playing.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (const auto& [index, c] : stage.playing)
    if (c.pid != ownPid) next.playing.append(c);
  for (qsizetype i = 0; i < stage.recordingClients.size(); ++i) {
    const AudioClient& c = stage.recordingClients.at(i);
    const QString source = stage.sourceNames.value(stage.recordingSource.at(i).second);
    // A level meter on an output's monitor is not the microphone.
    if (c.pid == ownPid || stage.sources.value(source).monitor) continue;
    next.recording.append(c);
  }
  bool changed = false, outputMoved = false;
  {
    QMutexLocker lock(&mutex);
    queryClock.invalidate();
    changed = !(state == next);
    const QString before = state.output ? state.output->device : QString();
    const QString after = next.output ? next.output->device : QString();
    outputMoved = state.connected && before != after;
    state = std::move(next);
  }
  QPointer<PulseAudioSystem> owner(q);
  if (changed || outputMoved)
    QMetaObject::invokeMethod(
        q,
        [owner, changed, outputMoved]() {
          if (!owner) return;
          if (outputMoved) Q_EMIT owner->defaultOutputChanged();
          if (changed) Q_EMIT owner->changed();
        },
        Qt::QueuedConnection);
}

// Main thread: the library, the loop and a first dial, once a server may be there.
bool PulseAudioSystem::Impl::start() {
  dialClock.start();
  if (!serverMayBeThere()) return false;
  QString error;
  const LibPulse* lib = LibPulse::get(&error);
  if (!lib) {
    static bool told = false;
    if (!std::exchange(told, true)) qWarning().noquote() << "No sound server readings:" << error;
    return false;
  }
  P = lib;
  loop = P->pa_threaded_mainloop_new();
  if (!loop) return false;
  if (P->pa_threaded_mainloop_start(loop) < 0) {
    P->pa_threaded_mainloop_free(loop);
    loop = nullptr;
    return false;
  }
  connectContext();
  return true;
}

// Main thread.
void PulseAudioSystem::Impl::connectContext() {
  dialClock.start();
  P->pa_threaded_mainloop_lock(loop);
  pa_proplist* props = P->pa_proplist_new();
  P->pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Quillmaren");
  P->pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "com.quillmaren.mac");
  ctx = P->pa_context_new_with_proplist(P->pa_threaded_mainloop_get_api(loop), "Quillmaren", props);
  P->pa_proplist_free(props);
  querying = false;
  dirty = false;
  if (ctx) {
    P->pa_context_set_state_callback(ctx, onState, this);
    if (P->pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      P->pa_context_unref(ctx);
      ctx = nullptr;
    }
  }
  P->pa_threaded_mainloop_unlock(loop);
}

void PulseAudioSystem::Impl::dropContext() {
  P->pa_threaded_mainloop_lock(loop);
  if (ctx) {
    P->pa_context_set_state_callback(ctx, nullptr, nullptr);
    P->pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
    P->pa_context_disconnect(ctx);
    P->pa_context_unref(ctx);
    ctx = nullptr;
  }
  querying = false;
  P->pa_threaded_mainloop_unlock(loop);
  bool was = false;
  {
    QMutexLocker lock(&mutex);
    was = state.connected;
    state = AudioSnapshot{};
    contextReady = false;
    queryClock.invalidate();
  }
  if (was) Q_EMIT q->changed();
}

PulseAudioSystem::PulseAudioSystem(QObject* parent) : AudioSystem(parent), d_(std::make_unique<Impl>()) {
  d_->q = this;
  if (!d_->start()) ++d_->failedDials;
  // Watches for a server that went away or hangs, and dials again; on the shared one-second timer,
  // so that it never wakes the application by itself.
  d_->watchScheduler = &Scheduler::instance();
  d_->watchdog = d_->watchScheduler->repeat(1.0, this, [this]() {
    bool ready = false, hung = false;
    {
      QMutexLocker lock(&d_->mutex);
      ready = d_->contextReady;
      hung = d_->queryClock.isValid() && d_->queryClock.elapsed() > kAnswerMs;
    }
    if (ready && !hung) {
      d_->failedDials = 0;
      return;
    }
    // Without a server, dial less often the longer it stays away (up to once a minute), so a
    // machine without sound costs nothing while idle; a hung server is dialled again at once. A
    // dial still shaking hands is within its first wait (an answer's time is shorter than it), so
    // the loop is not even locked until the wait is over.
    static_assert(kAnswerMs < kRedialMs);
    if (!hung && d_->dialClock.elapsed() <
                     std::min<qint64>(qint64(kRedialMs) << std::min(d_->failedDials, 4), kRedialMaxMs))
      return;
    if (!hung) ++d_->failedDials;
    if (!d_->loop) {
      d_->start();
      return;
    }
    d_->dropContext();
    d_->connectContext();
  });
}

PulseAudioSystem::~PulseAudioSystem() {
  if (d_->watchScheduler) d_->watchScheduler->cancel(d_->watchdog);
  if (!d_->loop) return;
  P->pa_threaded_mainloop_lock(d_->loop);
  if (d_->ctx) {
    P->pa_context_set_state_callback(d_->ctx, nullptr, nullptr);
    P->pa_context_set_subscribe_callback(d_->ctx, nullptr, nullptr);
    P->pa_context_disconnect(d_->ctx);
    P->pa_context_unref(d_->ctx);
    d_->ctx = nullptr;
  }
  P->pa_threaded_mainloop_unlock(d_->loop);
  P->pa_threaded_mainloop_stop(d_->loop);
  P->pa_threaded_mainloop_free(d_->loop);
}

AudioSnapshot PulseAudioSystem::snapshot() const {
  QMutexLocker lock(&d_->mutex);
  return d_->state;
}

std::optional<OutputLevel> PulseAudioSystem::output() const {
  QMutexLocker lock(&d_->mutex);
  return d_->state.output;
}

namespace {
constexpr int kMuteAnswerMs = 2000;

struct MuteRequest {
  QPointer<QObject> context;
  std::function<void(bool)> done;
  QPointer<QObject> owner;
  std::atomic<bool> answered{false};
};

// Hands the first answer (the server's, or the time-out's) to the main thread once.
void answer(const std::shared_ptr<MuteRequest>& r, bool ok) {
  if (r->answered.exchange(true)) return;
  // Posted to the application: the owner, checked from this thread, may be gone when the post lands.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [r, ok]() {
        if (r->owner && r->context && r->done) r->done(ok);
      },
      Qt::QueuedConnection);
}

void onMuteSet(pa_context*, int success, void* data) {
  auto* holder = static_cast<std::shared_ptr<MuteRequest>*>(data);
  answer(*holder, success != 0);
  delete holder;
}
}  // namespace

void PulseAudioSystem::setInputMuted(bool muted, QObject* context, std::function<void(bool ok)> done) {
  bool ready = false;
  {
    QMutexLocker lock(&d_->mutex);
    ready = d_->contextReady && d_->state.inputMuted.has_value();
  }
  auto req = std::make_shared<MuteRequest>();
  req->context = context;
  req->done = std::move(done);
  req->owner = this;
  if (!ready || !d_->loop) return answer(req, false);
  QTimer::singleShot(kMuteAnswerMs, this, [req]() { answer(req, false); });
  P->pa_threaded_mainloop_lock(d_->loop);
  auto* holder = new std::shared_ptr<MuteRequest>(req);
  pa_operation* op = d_->ctx ? P->pa_context_set_source_mute_by_name(d_->ctx, "@DEFAULT_SOURCE@",
                                                                     muted ? 1 : 0, onMuteSet, holder)
                             : nullptr;
  P->pa_threaded_mainloop_unlock(d_->loop);
  if (!op) {
    delete holder;
    return answer(req, false);
  }
  P->pa_operation_unref(op);
}
