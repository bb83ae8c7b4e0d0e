#pragma once
#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QTimer>
#include <optional>

#include "sprites/Frames.h"

// Plays an animated badge's frames from the one decoding cache of the run: a built-in sprite (a
// pet in the current pose), a GIF picture or a picture strip. The frame on show is the one the
// time since the shared epoch selects, so every copy moves in step, and a restart of the epoch
// resynchronises them all. Redraws only when the frame changes, and only while visible.
class FramesArt : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString sprite READ sprite WRITE setSprite NOTIFY sourceChanged)
  // A picture file (a GIF, or a strip of `strip` frames played at `speed`; 0: the default 10/s).
  Q_PROPERTY(QString picture READ picture WRITE setPicture NOTIFY sourceChanged)
  Q_PROPERTY(int strip READ strip WRITE setStrip NOTIFY sourceChanged)
  Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY sourceChanged)
  Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
  // The side of the centred square the frames are fitted in (0: the whole item), and the radius of
  // the rounded shape they are cut to (below 0: not cut, a badge on no plate).
  Q_PROPERTY(double artSize MEMBER artSize_ NOTIFY shapeChanged)
  Q_PROPERTY(double clipRadius MEMBER clipRadius_ NOTIFY shapeChanged)
  // Whether there is anything to play, and the frame on show.
  Q_PROPERTY(bool loaded READ loaded NOTIFY frameChanged)
  Q_PROPERTY(int frame READ frame NOTIFY frameChanged)
  Q_PROPERTY(int frameCount READ frameCount NOTIFY frameChanged)
 public:
  explicit FramesArt(QQuickItem* parent = nullptr);

  QString sprite() const { return sprite_; }
  void setSprite(const QString& v);
  QString picture() const { return picture_; }
  void setPicture(const QString& v);
  int strip() const { return strip_; }
  void setStrip(int v);
  double speed() const { return speed_; }
  void setSpeed(double v);
  bool playing() const { return playing_; }
  void setPlaying(bool v);
  bool loaded() const { return frames_.has_value(); }
  int frame() const { return frame_; }
  int frameCount() const { return frames_ ? int(frames_->images.size()) : 0; }

  void paint(QPainter* painter) override;

  // The frame on show `elapsed` seconds after the epoch, and the seconds until the next one.
  static std::pair<int, double> frameAt(const Frames& frames, double elapsed);

 Q_SIGNALS:
  void sourceChanged();
  void playingChanged();
  void frameChanged();
  void shapeChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  void reload();
  void step();

  QString sprite_, picture_;
  int strip_ = 0;
  double speed_ = 0;
  bool playing_ = true;
  std::optional<Frames> frames_;
  int frame_ = -1;
  QTimer timer_;
  double artSize_ = 0, clipRadius_ = -1;
};
