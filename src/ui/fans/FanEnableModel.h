#pragma once
#include <QtQml/qqmlregistration.h>
#include "fans/FanControl.h"

#include <QColor>
#include <QObject>
#include <QPointer>

// The fan helper's on/off control and its consent step: what it shows for the controller's state,
// in its footer form (settings pane) or its small form (notch panel). While it exists it re-reads
// whether the helper is installed every 3 seconds.
class FanEnableModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(FanControl* control READ control WRITE setControl NOTIFY changed)
  Q_PROPERTY(bool footer MEMBER footer_ NOTIFY changed)
  Q_PROPERTY(Consent consent READ consent NOTIFY changed)
  Q_PROPERTY(bool dotGreen READ dotGreen NOTIFY changed)
  Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(bool showWarning READ showWarning NOTIFY changed)
  Q_PROPERTY(bool showConfirm READ showConfirm NOTIFY changed)
  Q_PROPERTY(bool showApprovalHint READ showApprovalHint NOTIFY changed)
  Q_PROPERTY(bool showRegisterButton READ showRegisterButton NOTIFY changed)
  Q_PROPERTY(bool showEnableButton READ showEnableButton NOTIFY changed)
  Q_PROPERTY(bool showCommand READ showCommand NOTIFY changed)
  Q_PROPERTY(QString installCommand READ installCommand NOTIFY changed)

 public:
  // A fixed text of the view in the current language.
  Q_INVOKABLE QString t(const QString& source) const;
  enum Consent { Idle, Confirming, Consented };
  Q_ENUM(Consent)
  static constexpr double kPoll = 3.0;

  explicit FanEnableModel(QObject* parent = nullptr);
  ~FanEnableModel() override;
  FanControl* control() const { return control_; }
  void setControl(FanControl* c);
  Consent consent() const { return consent_; }

  bool dotGreen() const;
  QString stateText() const;
  // Empty when the status row has no button (while confirming).
  QString buttonText() const;
  QString status() const;
  bool showWarning() const;
  bool showConfirm() const { return consent_ == Confirming && !enabled(); }
  bool showApprovalHint() const;
  bool showRegisterButton() const;
  bool showEnableButton() const;
  // The helper is not installed or this user may not use it: the command to run is shown.
  bool showCommand() const;
  QString installCommand() const;

  // The status row's button.
  Q_INVOKABLE void pressMain();
  // "Bật trợ lý quạt" of the small form: opens the confirmation.
  Q_INVOKABLE void pressEnable() { advance(); }
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void registerHelper();
  Q_INVOKABLE void openSystemSettings();

 Q_SIGNALS:
  void changed();

 private:
  bool enabled() const;
  void advance();
  void poll();

  QPointer<FanControl> control_;
  bool footer_ = false;
  Consent consent_ = Idle;
  bool commandAsked_ = false;
  quint64 timer_ = 0;
};

// The settings pane's summary and sensor list.
class FanPaneModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* store READ storeObject WRITE setStoreObject NOTIFY changed)
  Q_PROPERTY(QString temperatureText READ temperatureText NOTIFY changed)
  Q_PROPERTY(QString temperatureTone READ temperatureTone NOTIFY changed)
  Q_PROPERTY(QString temperatureTooltip READ temperatureTooltip NOTIFY changed)
  Q_PROPERTY(QStringList fanSummaries READ fanSummaries NOTIFY changed)
  Q_PROPERTY(bool sensorsOpen READ sensorsOpen WRITE setSensorsOpen NOTIFY changed)
  Q_PROPERTY(QString sensorsHeader READ sensorsHeader NOTIFY changed)
  Q_PROPERTY(QVariantList sensorRows READ sensorRows NOTIFY changed)
  Q_PROPERTY(bool noFans READ noFans NOTIFY changed)
  Q_PROPERTY(bool noSensors READ noSensors NOTIFY changed)
  // The fan rows' tint: the user's accent colour, cyan without one.
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)

 public:
  // A fixed text of the view in the current language.
  Q_INVOKABLE QString t(const QString& source) const;
  explicit FanPaneModel(QObject* parent = nullptr);
  QObject* storeObject() const;
  void setStoreObject(QObject* store);
  QString temperatureText() const;
  // "red", "orange", "green", or empty without a reading; from the unrounded value.
  QString temperatureTone() const;
  QString temperatureTooltip() const;
  QStringList fanSummaries() const;
  bool sensorsOpen() const { return sensorsOpen_; }
  void setSensorsOpen(bool open);
  QString sensorsHeader() const;
  QVariantList sensorRows() const;
  bool noFans() const;
  bool noSensors() const;
  QColor accent() const;

 Q_SIGNALS:
  void changed();

 private:
  std::optional<std::pair<QString, double>> hottest() const;
  QPointer<QObject> store_;
  bool sensorsOpen_ = false;
};
