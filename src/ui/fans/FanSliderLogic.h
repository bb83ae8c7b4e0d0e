#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUuid>
#include <optional>

// The fan speed slider's rules: geometry, the value at a pointer position (snapped to the ends and
// to 50 rpm), the end-of-range tick, the bubble's phases and the arrow-key steps. The QML slider
// reports pointer events here and draws what these properties say.
class FanSliderLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int minimum MEMBER minimum_ NOTIFY changed)
  Q_PROPERTY(int maximum MEMBER maximum_ NOTIFY changed)
  Q_PROPERTY(double value MEMBER value_ NOTIFY changed)
  Q_PROPERTY(double width MEMBER width_ NOTIFY changed)
  Q_PROPERTY(double thumbX READ thumbX NOTIFY changed)
  Q_PROPERTY(bool bubbleVisible READ bubbleVisible NOTIFY bubbleChanged)
  Q_PROPERTY(QString bubbleText READ bubbleText NOTIFY changed)
  Q_PROPERTY(double bubbleX READ bubbleX NOTIFY changed)
  Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)

 public:
  enum Bubble { Released, PressedThumb, Moving, MovingReleased, Arrived, Dragging };
  Q_ENUM(Bubble)
  static constexpr double kHeight = 22;
  static constexpr double kGlide = 0.18;

  using QObject::QObject;
  void set(int minimum, int maximum, double value, double width);

  double usableWidth() const { return std::max(18.0, width_); }
  double fraction() const;
  double thumbX() const { return 9 + (usableWidth() - 18) * fraction(); }
  Q_INVOKABLE int speedAt(double x, double width) const;
  bool bubbleVisible() const { return bubble_ == PressedThumb || bubble_ == Arrived || bubble_ == Dragging; }
  QString bubbleText() const;
  double bubbleX() const;
  QString accessibleValue() const;
  Bubble bubble() const { return bubble_; }
  std::optional<int> lastEnd() const { return lastEnd_; }

  // Pointer input in the slider's coordinates. begin answers whether the press is on the thumb.
  Q_INVOKABLE bool press(double x, double width);
  Q_INVOKABLE void drag(double x, double width);
  Q_INVOKABLE void release(double x, double width, bool moved);
  // The glide after a click on the track has ended (the view calls it after kGlide seconds).
  Q_INVOKABLE void glideEnded(const QString& arrivalToken);
  Q_INVOKABLE QString arrivalToken() const { return arrival_.toString(); }
  Q_INVOKABLE void stepLeft() { step(-50); }
  Q_INVOKABLE void stepRight() { step(50); }

 Q_SIGNALS:
  void changed();
  void bubbleChanged();
  void began();
  void valueChosen(double rpm, bool animated);
  void ended(double rpm, bool commit);
  void adjusted(double rpm);
  // Reached an end of the range (a haptic tick where the system has one).
  void endReached();

 private:
  void tick(int rpm);
  void step(int delta);
  void setBubble(Bubble b);

  int minimum_ = 0;
  int maximum_ = 0;
  double value_ = 0;
  double width_ = 0;
  Bubble bubble_ = Released;
  std::optional<int> lastEnd_;
  QUuid arrival_;
  bool startedOnThumb_ = false;
};

// The rotor's rules: how fast it turns, how blurred it looks, and when a new speed restarts it.
class FanRotorLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int rpm MEMBER rpm_ NOTIFY changed)
  Q_PROPERTY(int minimum MEMBER minimum_ NOTIFY changed)
  Q_PROPERTY(int maximum MEMBER maximum_ NOTIFY changed)
  Q_PROPERTY(bool reducedMotion MEMBER reduced_ NOTIFY changed)
  Q_PROPERTY(double turns READ turns NOTIFY changed)
  Q_PROPERTY(double blur READ blur NOTIFY changed)
  Q_PROPERTY(bool trails READ trails NOTIFY changed)
  Q_PROPERTY(double glowScale READ glowScale NOTIFY changed)
  Q_PROPERTY(double glowOpacity READ glowOpacity NOTIFY changed)
  Q_PROPERTY(double bladeOpacity READ bladeOpacity NOTIFY changed)
  Q_PROPERTY(double period READ period NOTIFY periodChanged)

 public:
  explicit FanRotorLogic(QObject* parent = nullptr);
  double turns() const;
  double blur() const;
  bool trails() const { return !reduced_; }
  double glowScale() const { return 0.6 + 0.2 * blur(); }
  double glowOpacity() const { return 0.24 * blur(); }
  double bladeOpacity() const { return 1 - 0.4 * blur(); }
  // Seconds per turn of the running animation; 0 while it stands still. Changes of 0.02 turns per
  // second or less keep the running animation.
  double period() const { return running_ > 0 ? 1.0 / running_ : 0; }
  double runningTurns() const { return running_; }

 Q_SIGNALS:
  void changed();
  void periodChanged();

 private:
  void update();
  int rpm_ = 0;
  int minimum_ = 0;
  int maximum_ = 0;
  bool reduced_ = false;
  double running_ = 0;
};
