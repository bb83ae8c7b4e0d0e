#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

// Where the seek bar stands: the last sample extrapolated with the clock while playing, kept
// still unless a new sample disagrees by more than 1.5 s. Times are seconds of uptime.
class SeekTrack {
 public:
  explicit SeekTrack(double now = 0) : anchor_(now) {}

  // Each applies its rule only when the value changes.
  void setPosition(double p, double now);
  void setPlaying(bool v, double now);
  void setDuration(double d, double now);

  double position() const { return position_; }
  double duration() const { return duration_; }
  bool playing() const { return playing_; }
  std::optional<double> base() const { return base_; }

  // The fraction shown at `now`: the dragged point, else the extrapolated position (0…1).
  double fraction(double now) const;
  std::optional<double> dragging() const { return dragging_; }
  // The pointer at x of a bar w wide; release() gives the position to seek to and ends the drag.
  void dragTo(double x, double w);
  double release(double x, double w);
  bool hover = false;

 private:
  double start() const { return base_.value_or(position_); }
  double elapsed(double now) const { return playing_ ? now - anchor_ : 0; }

  double position_ = 0, duration_ = 0;
  bool playing_ = false;
  double anchor_ = 0;
  std::optional<double> base_;
  std::optional<double> dragging_;
};

// The seek bar's view-model: the QML bar binds its inputs, draws `fraction` and the texts, and
// sends `seekTo` back. Redraws about 30 times a second only while playing and not dragged.
class SeekBarModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY inputsChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY inputsChanged)
  Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY inputsChanged)
  Q_PROPERTY(bool seekable READ seekable WRITE setSeekable NOTIFY inputsChanged)
  Q_PROPERTY(bool hover READ hover WRITE setHover NOTIFY changed)
  Q_PROPERTY(double fraction READ fraction NOTIFY changed)
  Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(bool animating READ animating NOTIFY changed)
  Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
  Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY inputsChanged)

 public:
  explicit SeekBarModel(QObject* parent = nullptr);

  double position() const { return track_.position(); }
  void setPosition(double p);
  double duration() const { return track_.duration(); }
  void setDuration(double d);
  bool playing() const { return track_.playing(); }
  void setPlaying(bool v);
  bool seekable() const { return seekable_; }
  void setSeekable(bool v);
  bool hover() const { return track_.hover; }
  void setHover(bool v);

  double fraction() const;
  bool dragging() const { return track_.dragging().has_value(); }
  bool active() const { return seekable_ && (track_.hover || dragging()); }
  bool animating() const { return timer_.isActive(); }
  QString elapsedText() const;
  QString remainingText() const;
  QString tooltip() const;

  // Pointer x on a bar w wide; nothing without a seek action.
  Q_INVOKABLE void dragTo(double x, double w);
  Q_INVOKABLE void release(double x, double w);

 Q_SIGNALS:
  void inputsChanged();
  void changed();
  void seekTo(double seconds);

 private:
  static double now();
  void update();

  SeekTrack track_;
  bool seekable_ = false;
  QTimer timer_;
};
