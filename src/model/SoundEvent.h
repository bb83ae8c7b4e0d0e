#pragma once
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The events that can make a sound. The raw value (the case name) keys the sound map, sound-pack
// files and the events relayed to phones. Declaration order is the order of the sounds pane.
class SoundEvent {
  Q_GADGET
 public:
  enum Value : quint8 {
    taskDone,
    agentAsk,
    ciPassed,
    ciFailed,
    limitWarn,
    meeting,
    timerDone,
    charging,
    unplugged,
    lowBattery,
    deviceOn,
    deviceOff,
    callStart,
    callEnd,
    sensorOn,
    authFail,
    netDown,
    netUp,
    downloadDone,
    warning,
    open,
    close,
  };
  Q_ENUM(Value)

  constexpr SoundEvent() = default;
  constexpr SoundEvent(Value v) : v_(v) {}
  constexpr operator Value() const { return v_; }

  static const QList<SoundEvent>& allCases();
  // Exact, case-sensitive match of a case name.
  static std::optional<SoundEvent> fromRaw(const QString& raw);

  QString rawValue() const;
  // Translated at each read.
  QString title() const;
  QString symbol() const;

 private:
  Value v_ = taskDone;
};

inline size_t qHash(SoundEvent e, size_t seed = 0) noexcept {
  return ::qHash(int(SoundEvent::Value(e)), seed);
}
inline QString rawValue(SoundEvent e) {
  return e.rawValue();
}
