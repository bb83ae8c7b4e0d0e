#pragma once
#include "fans/FanStore.h"
#include "notch/IslandHeader.h"
#include "sensors/Devices.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariant>

// Faces the header's right column and the devices card draw.
struct TemperatureView {
  Q_GADGET
  QML_VALUE_TYPE(temperatureView)
  Q_PROPERTY(bool reading MEMBER reading)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
 public:
  bool reading = false;
  QString symbol, text;
  QColor color;
  QString tooltip;
  bool operator==(const TemperatureView&) const = default;
};

struct FansButtonView {
  Q_GADGET
  QML_VALUE_TYPE(fansButtonView)
  Q_PROPERTY(int rotorRpm MEMBER rotorRpm)
  Q_PROPERTY(int rotorMinimum MEMBER rotorMinimum)
  Q_PROPERTY(int rotorMaximum MEMBER rotorMaximum)
  Q_PROPERTY(bool speedShown MEMBER speedShown)
  Q_PROPERTY(QString speedText MEMBER speedText)
  Q_PROPERTY(bool speedSecondary MEMBER speedSecondary)
  Q_PROPERTY(QColor tint MEMBER tint)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(QString accessibility MEMBER accessibility)
  Q_PROPERTY(bool reducedMotion MEMBER reducedMotion)
 public:
  int rotorRpm = 0, rotorMinimum = 0, rotorMaximum = 0;
  bool speedShown = false;
  QString speedText;
  bool speedSecondary = false;
  QColor tint;
  QString tooltip, accessibility;
  bool reducedMotion = false;  // the rotor stands still
  bool operator==(const FansButtonView&) const = default;
};

struct DeviceChipView {
  Q_GADGET
  QML_VALUE_TYPE(deviceChipView)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString art MEMBER art)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(bool name MEMBER name)
  Q_PROPERTY(bool low MEMBER low)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
 public:
  QString id, symbol, art, text;
  bool name = true, low = false;
  QString tooltip;
  bool operator==(const DeviceChipView&) const = default;
};

// What the island knows of the machine: temperatures, the thermal state and the fans.
struct IslandMachine {
  QList<ThermalReading> thermals;
  ThermalState thermalState = ThermalState::nominal;
  QList<FanReading> fans;
  QSet<int> fanUnavailable;
  bool fanBackend = false;  // a fan backend is present (hardware or the simulated machine)
};

// The open island's header right of the camera and the fan panel under it: what shows, the fans
// button's face, whether the user opened the fan panel, and the measured left width.
class IslandSystem : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the island's view-model")
  Q_PROPERTY(bool right READ right NOTIFY changed)
  Q_PROPERTY(QVariant temperature READ temperature NOTIFY changed)
  // Undefined without fans.
  Q_PROPERTY(QVariant fansButton READ fansButton NOTIFY changed)
  Q_PROPERTY(bool showFans READ showFans WRITE setShowFans NOTIFY changed)
  Q_PROPERTY(bool fanPanel READ fanPanel NOTIFY changed)
  Q_PROPERTY(FanStore* fanStore READ fanStore NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(double topLeftWidth READ topLeftWidth WRITE setTopLeftWidth NOTIFY widthChanged)
  Q_PROPERTY(double rightWidth READ rightWidth CONSTANT)

 public:
  explicit IslandSystem(QObject* parent = nullptr) : QObject(parent) {}
  ~IslandSystem() override;

  // Works the faces out again.
  void update(const IslandMachine& machine, bool systemLoad, const std::optional<QColor>& accent);
  void setFanStore(FanStore* store);
  // The lock-screen copy never opens the fan panel and leaves the store's flag alone.
  void setLockScreen(bool v);
  // The island opened or closed: the fan panel starts closed each time.
  void setExpanded(bool v);

  bool right() const { return right_; }
  QVariant temperature() const { return temperature_; }
  QVariant fansButton() const { return fansButton_; }
  bool showFans() const { return showFans_; }
  void setShowFans(bool v);
  bool fanPanel() const { return fanPanel_; }
  FanStore* fanStore() const { return fanStore_; }
  QColor accent() const { return accent_; }
  double topLeftWidth() const { return topLeftWidth_; }
  void setTopLeftWidth(double w);
  double rightWidth() const { return IslandHeader::kRightWidth; }

  // The fans button.
  Q_INVOKABLE void toggleFans() { setShowFans(!showFans_); }

  static QVariantList deviceChips(const QList<Device>& devices);

 Q_SIGNALS:
  void changed();
  void widthChanged();

 private:
  void apply();
  void writePanelOpen();

  IslandMachine machine_;
  bool systemLoad_ = true;
  bool expanded_ = false;
  bool lockScreen_ = false;
  bool wrotePanelOpen_ = false;  // this copy has set the store's flag
  std::optional<QColor> accentChoice_;
  bool right_ = false;
  QVariant temperature_, fansButton_;
  bool showFans_ = false;
  bool shownFans_ = false;  // as last announced
  bool fanPanel_ = false;
  QColor accent_ = QColor(Qt::cyan);
  double topLeftWidth_ = 0;
  QPointer<FanStore> fanStore_;
};
