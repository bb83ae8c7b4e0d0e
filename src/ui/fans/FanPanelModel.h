#pragma once
#include "fans/FanChoice.h"
#include "fans/FanStore.h"
#include "smc/Fans.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <optional>

// The fan panel's rules: one row per fan the store shows, what each row reads, and what the user's
// presses and drags turn into (fan choices, throttled sends and control steps). Used by the notch
// panel (pane false) and the settings pane (pane true). View state lives and dies with the object.
class FanPanelModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(FanStore* store READ store WRITE setStore NOTIFY storeChanged)
  Q_PROPERTY(bool pane READ pane WRITE setPane NOTIFY paneChanged)
  Q_PROPERTY(bool showFans READ showFans NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(bool hot READ hot NOTIFY changed)
  Q_PROPERTY(bool noFans READ noFans NOTIFY changed)
  Q_PROPERTY(QString preset READ preset NOTIFY changed)
  Q_PROPERTY(QString overheatLine READ overheatLine NOTIFY changed)
  Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
  Q_PROPERTY(double nameWidth READ nameWidth NOTIFY changed)
  Q_PROPERTY(QStringList sensorNames READ sensorNames NOTIFY changed)
  Q_PROPERTY(QColor accent MEMBER accent_ NOTIFY changed)
  // The motion setting asks for less movement: rotors stand still.
  // The motion setting reaches every rotor: "reduced" stops them.
  Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY changed)

 public:
  // A fixed text of the view in the current language.
  Q_INVOKABLE QString t(const QString& source) const;
  enum Role {
    IndexRole = Qt::UserRole + 1,
    NameRole,
    ValueTextRole,
    SliderValueRole,
    MinimumRole,
    MaximumRole,
    RotorRpmRole,
    DimmedRole,
    DraggingRole,
    ModeRole,  // "automatic", "fixed" or "sensor"
    ModeNameRole,
    ShowDividerRole,
    ShowModePickerRole,
    SensorNameRole,
    StartsAtRole,
    MaximumAtRole,
    StartLabelRole,
    MaximumLabelRole,
    RunningRole,  // actual is not 0: primary colour
    PanelRole,    // this model, so a row's view reaches its operations
    AccentRole,
    PaneRole,
    ReducedMotionRole,
  };

  explicit FanPanelModel(QObject* parent = nullptr);

  FanStore* store() const { return store_; }
  void setStore(FanStore* store);
  bool pane() const { return pane_; }
  void setPane(bool pane);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool showFans() const;
  bool reducedMotion() const;
  bool locked() const;
  bool hot() const;
  bool noFans() const;
  QString preset() const;
  QString overheatLine() const;
  QString statusLine() const;
  double nameWidth() const;
  QStringList sensorNames() const;
  double sliderValue(int index) const;

  // Position of a sensor in sensorNames, or -1.
  Q_INVOKABLE int sensorIndex(const QString& name) const { return int(sensorNames().indexOf(name)); }
  // Presets.
  Q_INVOKABLE void setAllAutomatic();
  Q_INVOKABLE void setAllHalf();
  Q_INVOKABLE void setAllMaximum();
  // One fan back to automatic (the notch row's "A" button).
  Q_INVOKABLE void automatic(int index);
  // The settings pane's mode picker: "fixed", "sensor" or anything else for automatic.
  Q_INVOKABLE void select(const QString& mode, int index);
  Q_INVOKABLE void toggleModePicker(int index);
  Q_INVOKABLE void chooseSensor(int index, const QString& name);
  Q_INVOKABLE void setStartsAt(int index, int startsAt);
  Q_INVOKABLE void setMaximumAt(int index, int maximumAt);
  // Slider input.
  Q_INVOKABLE void begin(int index);
  Q_INVOKABLE void change(int index, double value) { move(index, value); }
  Q_INVOKABLE void adjust(int index, double value) { move(index, value); }
  Q_INVOKABLE void end(int index, double value, bool commit);

  void move(int index, double value);
  // Writes the draft as a fixed speed, limited to the range of `captured` when given (a trailing
  // send keeps the reading of the moment it was scheduled).
  void send(int index, std::optional<FanReading> captured = std::nullopt);

 Q_SIGNALS:
  void storeChanged();
  void paneChanged();
  void changed();

 private:
  void rebuild();
  void controlStep();
  void forget(int index);
  std::optional<FanReading> fan(int index) const;
  FanControl* control() const;
  QString modeOf(const FanChoice& c) const;

  QPointer<FanStore> store_;
  bool pane_ = false;
  QList<FanReading> rows_;
  QHash<int, double> drafts_;
  QSet<int> dragging_;
  QHash<int, QDateTime> lastSent_;
  QHash<int, QUuid> pending_;
  std::optional<int> editingMode_;
  QColor accent_ = QColor(Qt::cyan);
};
