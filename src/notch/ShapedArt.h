#pragma once
#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QMovie>
#include <QQuickPaintedItem>
#include <QTimer>
#include <memory>

// A badge's animation on its plate, clipped to the badge's round or rounded shape: an animated
// picture (GIF) or a strip of frames side by side, drawn in the centred `artSize` square. Both
// renderers draw it (no shader).
class ShapedArtItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShapedArt)
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(int frames MEMBER frames_ NOTIFY sourceChanged)  // 0: an animated picture
  Q_PROPERTY(int stripFrames MEMBER stripFrames_ NOTIFY sourceChanged)
  Q_PROPERTY(int firstFrame MEMBER firstFrame_ NOTIFY sourceChanged)
  Q_PROPERTY(int frameMs MEMBER frameMs_ NOTIFY sourceChanged)
  Q_PROPERTY(int phase MEMBER phase_ NOTIFY sourceChanged)
  Q_PROPERTY(bool pixel MEMBER pixel_ NOTIFY sourceChanged)
  Q_PROPERTY(double artSize MEMBER artSize_ NOTIFY sourceChanged)
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY sourceChanged)
  Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
  Q_PROPERTY(int frame READ frame NOTIFY frameChanged)
 public:
  explicit ShapedArtItem(QQuickItem* parent = nullptr);
  ~ShapedArtItem() override;
  QString source() const { return source_; }
  void setSource(const QString& source);
  bool playing() const { return playing_; }
  void setPlaying(bool on);
  int frame() const { return frame_; }
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void sourceChanged();
  void playingChanged();
  void frameChanged();

 protected:
  void componentComplete() override;

 private:
  void load();
  void run();
  QString source_;
  int frames_ = 0, stripFrames_ = 1, firstFrame_ = 0, frameMs_ = 100, phase_ = 0;
  bool pixel_ = false;
  double artSize_ = 0, radius_ = 0;
  bool playing_ = false;
  int frame_ = 0;
  QImage sheet_;
  std::unique_ptr<QMovie> movie_;
  QTimer timer_;
};
