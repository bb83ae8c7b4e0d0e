#pragma once
#include "model/Toast.h"
#include "platform/AudioSystem.h"
#include "platform/Background.h"
#include "platform/CameraUse.h"
#include "sensors/Levels.h"
#include "sensors/Sensors.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;

// The output level indicator, microphone and camera use, and the call in progress. Main thread.
// Driven by two timers of the owner: sampleLevels() every 0.15 s (startLevelTimer() makes that
// one), and sampleSensors() every second right after the main tick.
class AudioStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasLevel READ hasLevel NOTIFY levelChanged)
  Q_PROPERTY(bool levelIsVolume READ levelIsVolume NOTIFY levelChanged)
  Q_PROPERTY(double levelValue READ levelValue NOTIFY levelChanged)
  Q_PROPERTY(bool levelMuted READ levelMuted NOTIFY levelChanged)
  Q_PROPERTY(QString levelSymbol READ levelSymbol NOTIFY levelChanged)
  Q_PROPERTY(QStringList micApps READ micApps NOTIFY sensorsChanged)
  Q_PROPERTY(QStringList micAppNames READ micAppNames NOTIFY sensorsChanged)
  Q_PROPERTY(bool camera READ camera NOTIFY sensorsChanged)
  Q_PROPERTY(bool micMuted READ micMuted NOTIFY sensorsChanged)
  Q_PROPERTY(bool hasCall READ hasCall NOTIFY callChanged)
  Q_PROPERTY(QString callApp READ callApp NOTIFY callChanged)
  Q_PROPERTY(QString callName READ callName NOTIFY callChanged)
  Q_PROPERTY(QDateTime callSince READ callSince NOTIFY callChanged)
  Q_PROPERTY(bool callVideo READ callVideo NOTIFY callChanged)
  Q_PROPERTY(bool callMuted READ callMuted NOTIFY callChanged)
  Q_PROPERTY(bool mirrorOn READ mirrorOn WRITE setMirrorOn NOTIFY mirrorOnChanged)

 public:
  // Open camera devices are looked for in `procRoot` ("/proc"), and only while `devRoot` ("/dev")
  // holds a video node.
  AudioStore(AudioSystem* audio, AppSettings& settings, const QString& procRoot = QStringLiteral("/proc"),
             const QString& devRoot = QStringLiteral("/dev"), QObject* parent = nullptr);

  // How levels are followed: `poll` samples every 0.15 s; `onChange` samples on the sound server's
  // change events and polls only for a display brightness that can be read.
  enum class LevelPoll { poll, onChange };
  // Repeats sampleLevels() every 0.15 s through the scheduler while the levels module is on, with
  // the display's brightness from `brightness` when given.
  void startLevelTimer(std::function<std::optional<double>()> brightness = {},
                       LevelPoll poll = LevelPoll::poll);
  bool levelPolling() const { return levelTimer_.has_value(); }
  // One level sample; `brightness` is the display's level when it could be read.
  void sampleLevels(std::optional<double> brightness = std::nullopt);
  void sampleSensors();
  void applySensors(const SensorState& reading);
  // A fixed sample used instead of real readings while set (demonstrations).
  void setDebugSensors(const std::optional<SensorState>& s) { debugSensors_ = s; }

  Q_INVOKABLE void toggleMute();
  Q_INVOKABLE void openCallApp();

  const std::optional<LevelHUD>& level() const { return level_; }
  const SensorState& sensors() const { return sensors_; }
  const std::optional<CallInfo>& call() const { return call_; }
  bool sensorBusy() const { return reader_.busy(); }

  bool hasLevel() const { return level_.has_value(); }
  bool levelIsVolume() const { return level_ && level_->kind == LevelKind::volume; }
  double levelValue() const { return level_ ? level_->value : 0; }
  bool levelMuted() const { return level_ && level_->muted; }
  QString levelSymbol() const { return level_ ? level_->symbol() : QString(); }
  QStringList micApps() const { return sensors_.micApps; }
  QStringList micAppNames() const;
  bool camera() const { return sensors_.camera; }
  bool micMuted() const { return sensors_.micMuted; }
  bool hasCall() const { return call_.has_value(); }
  QString callApp() const { return call_ ? call_->app : QString(); }
  QString callName() const { return call_ ? Sensors::name(call_->app) : QString(); }
  QDateTime callSince() const { return call_ ? call_->since : QDateTime(); }
  bool callVideo() const { return call_ && call_->video; }
  bool callMuted() const { return call_ && call_->muted; }
  bool mirrorOn() const { return mirrorOn_; }
  void setMirrorOn(bool on);

 Q_SIGNALS:
  void levelChanged();
  void sensorsChanged();
  void callChanged();
  void mirrorOnChanged();
  void announce(const Toast& toast, bool notify);
  void collapseRequested();
  // Bring this application (a desktop-file id) to the front.
  void openAppRequested(const QString& desktopId);
  // The default output moved: rescan devices now (sent again 2 s later).
  void devicesRescanRequested();

 private:
  struct VolumeSample {
    QString device;
    double value = 0;
    bool muted = false;
  };
  struct LevelSample {
    std::optional<VolumeSample> volume;
    std::optional<double> brightness;
  };
  struct Reading {
    std::optional<QList<qint32>> cameraHolders;  // nothing: the scan failed
  };

  void applyReading(const Reading& r);
  void showLevel(const LevelHUD& hud);
  void setSensors(const SensorState& s);
  void setCall(const std::optional<CallInfo>& c);
  void toast(const QString& symbol, const QColor& tint, const QString& title, const QString& subtitle,
             std::optional<SoundEvent> event);
  void outputMoved();
  void followLevelModule();

  QPointer<AudioSystem> audio_;
  AppSettings& settings_;
  QString procRoot_;
  QString devRoot_;
  // Shared with the background reads, which may outlive a read started just before destruction.
  std::shared_ptr<VideoNodeWatch> videoNodes_;
  std::optional<LevelSample> lastLevels_;
  std::optional<LevelHUD> level_;
  SensorState sensors_;
  std::optional<CallInfo> call_;
  std::optional<SensorState> debugSensors_;
  std::optional<QDateTime> callEnded_;
  std::optional<QDateTime> lastCallStart_;
  bool mirrorOn_ = false;
  bool levelTimerStarted_ = false;
  std::function<std::optional<double>()> brightness_;
  LevelPoll levelPoll_ = LevelPoll::poll;
  std::optional<quint64> levelTimer_;
  BackgroundReader<Reading> reader_;
};
