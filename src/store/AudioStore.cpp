/*
 * Turns sound server state, display brightness and camera use into a level indicator, a sensor
 * state, a call and toasts. Levels go through sampleLevels(), which compares each sample with
 * lastLevels_ and hands a change to showLevel(). Sensors go from sampleSensors() through
 * applyReading(), which fills in what could not be read, to applySensors(), which updates
 * sensors_, starts or ends call_ and picks the toasts. Delayed and background work comes back
 * later, so it checks the state again before changing it.
 */
#include "store/AudioStore.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/CameraUse.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"

#include <unistd.h>
#include <cmath>

namespace {
const QColor kGreen(QStringLiteral("#34C759"));
const QColor kRed(QStringLiteral("#FF3B30"));
const QColor kOrange(QStringLiteral("#FF9500"));
constexpr double kLevelStep = 0.004 + 1e-9;  // a change of exactly 0.004 is no change, rounding aside
constexpr double kCallGrace = 8;             // seconds without the call application before the call ends
constexpr double kLevelShown = 1.5;          // seconds an indicator stays
constexpr double kRescanAgain = 2;
constexpr double kLevelEvery = 0.15;
}  // namespace

AudioStore::AudioStore(AudioSystem* audio, AppSettings& settings, const QString& procRoot,
                       const QString& devRoot, QObject* parent)
    : QObject(parent),
      audio_(audio),
      settings_(settings),
      procRoot_(procRoot),
      devRoot_(devRoot),
      videoNodes_(std::make_shared<VideoNodeWatch>(devRoot)) {
  // A null `audio` is allowed: each use of audio_ checks it first.
  if (audio_) connect(audio_, &AudioSystem::defaultOutputChanged, this, &AudioStore::outputMoved);
}

void AudioStore::outputMoved() {
  Q_EMIT devicesRescanRequested();
  QPointer<AudioStore> self(this);
  Scheduler::instance().after(kRescanAgain, this, [self]() {
    if (self) Q_EMIT self->devicesRescanRequested();
  });
}

void AudioStore::startLevelTimer(std::function<std::optional<double>()> brightness, LevelPoll poll) {
  // A second call returns here, so the signals are not connected twice and the first brightness
  // source stays.
  if (std::exchange(levelTimerStarted_, true)) return;
  brightness_ = std::move(brightness);
  levelPoll_ = poll;
  // A change event samples the brightness too, so both levels keep sharing one baseline.
  if (poll == LevelPoll::onChange && audio_)
    connect(audio_, &AudioSystem::changed, this,
            [this] { sampleLevels(brightness_ ? brightness_() : std::nullopt); });
  for (auto signal : {&AppSettings::modulesChanged, &AppSettings::disabledChanged})
    connect(&settings_, signal, this, &AudioStore::followLevelModule);
  followLevelModule();
}

// The level poll runs only while the levels module is on; with the sound server's change events
// it is left to the brightness, which has no events, and only where the display has one.
void AudioStore::followLevelModule() {
  const bool on = settings_.on(ModuleID::levels);
  bool poll = on;
  if (on && levelPoll_ == LevelPoll::onChange) {
    const std::optional<double> level = brightness_ ? brightness_() : std::nullopt;
    // With change events and no readable brightness, no timer runs.
    poll = level.has_value();
    // The first sample only seeds: take it now, so the first change shows.
    if (!lastLevels_) sampleLevels(level);
  }
  // Forgetting the baseline makes the first sample after switching on again a seed, so a change
  // made meanwhile shows no indicator.
  if (!on) lastLevels_.reset();
  // Compares the wanted state with the running one, so a repeated settings signal neither starts a
  // second timer nor restarts the first.
  if (poll == levelTimer_.has_value()) return;
  if (!poll) {
    Scheduler::instance().cancel(*levelTimer_);
    levelTimer_.reset();
    return;
  }
  levelTimer_ = Scheduler::instance().repeat(
      kLevelEvery, this, [this]() { sampleLevels(brightness_ ? brightness_() : std::nullopt); });
}

void AudioStore::sampleLevels(std::optional<double> brightness) {
  if (!settings_.on(ModuleID::levels)) {
    lastLevels_.reset();
    return;
  }
  LevelSample sample;
  if (audio_) {
    if (auto out = audio_->output()) sample.volume = VolumeSample{out->device, out->value, out->muted};
  }
  // A negative brightness counts as unreadable.
  if (brightness && *brightness >= 0) sample.brightness = brightness;
  if (!lastLevels_) {
    lastLevels_ = sample;
    return;
  }
  const auto& o = lastLevels_->volume;
  const auto& n = sample.volume;
  const QDateTime now = Clock::instance().now();
  // The device must match, so moving to an output with another volume shows nothing. On one
  // device, 0.50 to 0.55 shows the indicator and 0.500 to 0.504 does not. Volume goes first: if
  // both levels change in one sample, only the volume is shown.
  if (o && n && o->device == n->device &&
      (std::abs(o->value - n->value) > kLevelStep || o->muted != n->muted)) {
    showLevel({LevelKind::volume, n->value, n->muted, now});
  } else if (lastLevels_->brightness && sample.brightness &&
             std::abs(*lastLevels_->brightness - *sample.brightness) > kLevelStep) {
    showLevel({LevelKind::brightness, *sample.brightness, false, now});
  }
  // The baseline moves even when nothing was shown, so a slow drift of 0.003 per sample stays
  // silent.
  lastLevels_ = sample;
}

void AudioStore::showLevel(const LevelHUD& hud) {
  level_ = hud;
  Q_EMIT levelChanged();
  QPointer<AudioStore> self(this);
  // The time identifies the indicator. If one appears at 0 s and another at 1 s, the first timer
  // fires at 1.5 s, finds a different time and leaves the newer one, which goes at 2.5 s.
  const QDateTime at = hud.at;
  Scheduler::instance().after(kLevelShown, this, [self, at]() {
    if (!self || !self->level_ || self->level_->at != at) return;
    self->level_.reset();
    Q_EMIT self->levelChanged();
  });
}

// While the mirror is on, applySensors() counts the camera as off; the change takes effect with
// the next sample.
void AudioStore::setMirrorOn(bool on) {
  if (mirrorOn_ == on) return;
  mirrorOn_ = on;
  Q_EMIT mirrorOnChanged();
}

QStringList AudioStore::micAppNames() const {
  QStringList out;
  for (const QString& id : sensors_.micApps) out.append(Sensors::name(id));
  return out;
}

void AudioStore::sampleSensors() {
  const bool callsOn = settings_.on(ModuleID::calls);
  const bool privacyOn = settings_.on(ModuleID::privacy);
  if (!callsOn && !privacyOn) {
    // Clears only when there is something to clear, so the signals are not sent on each tick while
    // both modules are off.
    if (call_ || !(sensors_ == SensorState{})) {
      setCall(std::nullopt);
      setSensors({});
    }
    return;
  }
  // A read still running makes this tick pass, so slow scans do not pile up.
  if (reader_.busy()) return;
  const std::optional<SensorState> debug = debugSensors_;
  if (debug) return applySensors(*debug);
  // Without a video node there is no descriptor to search for: answered here, without waking a
  // worker thread every second. Whether the table can be read only matters to a camera shown in use.
  if (videoNodes_->known() == false)
    return applyReading(
        Reading{sensors_.camera ? CameraUse::withoutVideoNode(procRoot_) : std::optional(QList<qint32>{})});
  // The scan works on copies and a shared pointer, not on members of the store.
  const QString root = procRoot_;
  const std::shared_ptr<VideoNodeWatch> nodes = videoNodes_;
  const qint32 self = qint32(::getpid());
  reader_.start(
      this,
      [root, nodes, self]() {
        Reading r;
        r.cameraHolders = CameraUse::holders(root, self, *nodes);
        return r;
      },
      [this](Reading r) { applyReading(r); });
}

void AudioStore::applyReading(const Reading& r) {
  // What could not be read keeps its last value: a failed read is not "nothing in use".
  SensorState reading = sensors_;
  // An empty list means the camera is off; a missing list leaves the previous value.
  if (r.cameraHolders) reading.camera = !r.cameraHolders->isEmpty();
  const AudioSnapshot audio = audio_ ? audio_->snapshot() : AudioSnapshot{};
  // Without a connection the microphone fields keep their last values, so a lost sound server does
  // not by itself end a call.
  if (audio.connected) {
    const SensorState mic = Sensors::state(audio.recording, audio.inputMuted.value_or(false), false);
    reading.micApps = mic.micApps;
    reading.micMuted = mic.micMuted;
  }
  applySensors(reading);
}

void AudioStore::applySensors(const SensorState& r) {
  const QDateTime now = Clock::instance().now();
  // A copy, because setSensors() overwrites sensors_ before the toasts below compare against the
  // old state.
  const SensorState before = sensors_;
  const bool cam = r.camera && !mirrorOn_;
  if (r.micApps != before.micApps || cam != before.camera || r.micMuted != before.micMuted)
    setSensors({r.micApps, cam, r.micMuted});

  // With only the calls module off no application counts, so a running call ends through the grace
  // period below.
  const std::optional<QString> app =
      settings_.on(ModuleID::calls) ? Sensors::callApp(r.micApps) : std::optional<QString>();
  if (!app) {
    if (call_) {
      // Only the first sample without the application sets the end time. The length is measured up
      // to it, not to the end of the grace: a call from 10:00:00 whose application goes at
      // 10:05:00 ends at 10:05:08 and shows five minutes.
      if (!callEnded_) callEnded_ = now;
      if (callEnded_->msecsTo(now) >= qint64(kCallGrace * 1000)) {
        const double seconds = call_->since.msecsTo(*callEnded_) / 1000.0;
        setCall(std::nullopt);
        callEnded_.reset();
        toast(QStringLiteral("phone.down.fill"), kRed, L(QStringLiteral("Đã kết thúc")), mmss(seconds),
              SoundEvent::callEnd);
      }
    }
  } else {
    if (!call_) {
      // An end time without a call is left when sampleSensors() cleared the call during its grace,
      // both modules being off. If the application is seen again within 8 s, the call resumes with
      // its old start and no toast.
      const bool continues = callEnded_ && callEnded_->msecsTo(now) < qint64(kCallGrace * 1000);
      const QDateTime start = continues ? lastCallStart_.value_or(now) : now;
      setCall(CallInfo{*app, start, cam, r.micMuted});
      if (!continues) {
        lastCallStart_ = now;
        toast(QStringLiteral("phone.fill"), kGreen, L(QStringLiteral("Đang gọi")), Sensors::name(*app),
              SoundEvent::callStart);
      }
    } else if (call_->app != *app || call_->video != cam || call_->muted != r.micMuted) {
      // Editing a copy keeps `since`, so a switch of application or camera does not restart the
      // call's clock.
      CallInfo c = *call_;
      c.app = *app;
      c.video = cam;
      c.muted = r.micMuted;
      setCall(c);
    }
    // The application is there, so a pending end is dropped.
    callEnded_.reset();
  }

  // A call silences the privacy toasts, its grace period included.
  if (!settings_.on(ModuleID::privacy) || call_) return;
  // At most one toast per sample: a new microphone user takes precedence, and a camera that came
  // on in the same sample is not announced later, since sensors_ already holds it.
  for (const QString& id : r.micApps) {
    if (before.micApps.contains(id)) continue;
    return toast(QStringLiteral("mic.fill"), kOrange, L(QStringLiteral("Micro đang bật")), Sensors::name(id),
                 SoundEvent::sensorOn);
  }
  // The old value has the mirror masked out, so a camera still reported in use when the mirror
  // closes counts as newly on.
  if (cam && !before.camera)
    toast(QStringLiteral("video.fill"), kGreen, L(QStringLiteral("Camera đang bật")),
          r.micApps.isEmpty() ? QStringLiteral("Camera") : Sensors::name(r.micApps.first()),
          SoundEvent::sensorOn);
}

// Emits even for an equal value; applySensors() compares first to avoid repeats.
void AudioStore::setSensors(const SensorState& s) {
  sensors_ = s;
  Q_EMIT sensorsChanged();
}

void AudioStore::setCall(const std::optional<CallInfo>& c) {
  call_ = c;
  Q_EMIT callChanged();
}

void AudioStore::toast(const QString& symbol, const QColor& tint, const QString& title,
                       const QString& subtitle, std::optional<SoundEvent> event) {
  Toast t;
  t.symbol = symbol;
  t.tint = tint;
  t.title = title;
  t.subtitle = subtitle;
  t.event = event;
  t.compact = true;
  Q_EMIT announce(t, false);
}

// The shown state changes only once the sound server confirms. The call may end before the answer
// arrives, so both outcomes check call_ again, and a failure after the call is silent.
void AudioStore::toggleMute() {
  if (!call_) return;
  const bool want = !call_->muted;
  auto failed = [this]() {
    if (!call_) return;
    toast(QStringLiteral("mic.slash"), kOrange, L(QStringLiteral("Không tắt được mic")),
          L(QStringLiteral("Hãy dùng nút trong {0}"), Sensors::name(call_->app)), std::nullopt);
  };
  if (!audio_) return failed();
  audio_->setInputMuted(want, this, [this, want, failed](bool ok) {
    if (!ok) return failed();
    if (call_) {
      CallInfo c = *call_;
      c.muted = want;
      setCall(c);
    }
    // sensors_ is updated along with the call, so the next reading with the same mute state is no
    // change.
    SensorState s = sensors_;
    s.micMuted = want;
    setSensors(s);
  });
}

void AudioStore::openCallApp() {
  if (!call_) return;
  Q_EMIT openAppRequested(call_->app);
  Q_EMIT collapseRequested();
}
