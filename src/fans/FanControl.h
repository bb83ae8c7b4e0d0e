#pragma once
#include "fans/FanChoice.h"
#include "fans/HelperConnection.h"
#include "model/ThermalReading.h"
#include "smc/Fans.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

// The application's one fan controller: the user's on/off setting and per-fan choices, the
// connection to the fan helper with its heartbeat, the control step, and every return of forced
// fans to automatic. Main thread only.
class FanControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)
  Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
  Q_PROPERTY(bool needsApproval READ needsApproval NOTIFY needsApprovalChanged)
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
  Q_PROPERTY(bool hot READ hot NOTIFY hotChanged)
  Q_PROPERTY(QString installCommand READ installCommand CONSTANT)

 public:
  static constexpr double kHeartbeatTimeout = 5.0;

  // `backendPresent`: this machine has fans to control (otherwise fan control stays off).
  FanControl(FanService* service, bool backendPresent, QObject* parent = nullptr);
  ~FanControl() override;

  QString status() const { return status_; }
  bool enabled() const { return enabled_; }
  bool needsApproval() const { return needsApproval_; }
  bool available() const { return available_; }
  bool hot() const { return hot_; }
  void setHot(bool hot);
  QString installCommand() const;
  const FanChoices& choices() const { return choices_; }
  // Every assignment stores the map and may register the helper, even when nothing changed.
  void setChoices(const FanChoices& choices);
  void setChoice(int index, const FanChoice& choice);
  FanChoice choice(int index) const { return choices_.value(index, FanChoice::automatic()); }
  bool connected() const { return connection_ != nullptr; }

  Q_INVOKABLE void registerHelper();
  Q_INVOKABLE void refreshStatus();
  Q_INVOKABLE void enable();
  Q_INVOKABLE void disable();

  // One control step with fresh readings.
  void tick(const QList<FanReading>& fans, const QList<ThermalReading>& sensors);
  void restoreAutomaticAndClose();

  // The registration marker of this build: version, ":", executable modification time.
  static QString marker();
  static constexpr const char* kMarkerKey = "fanHelperRegisteredMarker";
  // A missing or different stored marker asks for a repair of the helper's registration.
  static bool markerStale(const std::optional<QString>& stored, const QString& current);
  // The target a sensor curve asks for, before the slew limit.
  static int curveTarget(const FanReading& fan, const FanChoice& sensor, double celsius);
  static std::optional<QString> selfTestFailure();

 Q_SIGNALS:
  void statusChanged();
  void enabledChanged();
  void needsApprovalChanged();
  void availableChanged();
  void hotChanged();
  void choicesChanged();
  // The helper refused a command because of heat.
  void overheated();
  // The helper accepted a command.
  void commandAcknowledged();

 private:
  void setStatus(const QString& s, bool refusal = false);
  void save();
  void repair(bool manual);
  void connectHelper();
  HelperConnection* remote() const;
  void close();
  void connectionFailed(const QString& message);
  void sendHeartbeat();
  void apply(const QList<FanReading>& fans, const QList<ThermalReading>& sensors);
  void set(const FanReading& fan, int rpm);
  void automatic(int index);
  bool current(const QPointer<HelperConnection>& c) const { return c && c == connection_; }

  FanService* service_;
  bool backendPresent_;
  QString status_;
  bool enabled_ = false;
  bool needsApproval_ = false;
  bool available_ = false;
  bool hot_ = false;
  FanChoices choices_;
  QPointer<HelperConnection> connection_;
  QHash<int, int> lastTarget_;
  QSet<int> activeSent_;
  QSet<int> acknowledged_;  // sent fans whose target the helper accepted
  bool helperAnswered_ = false;
  bool refusal_ = false;  // the status is a helper's refusal
  int pendingAuto_ = 0;
  std::optional<QUuid> heartbeatID_;
  bool repairedThisLaunch_ = false;
  bool repairing_ = false;
  QList<FanReading> lastFans_;
  QList<ThermalReading> lastSensors_;
};
