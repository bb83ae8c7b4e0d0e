#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

// The camera mirror's capture: the first video device of the machine shown in a video output.
// Without a device the card says so; a device this user may not open counts as refused access.
class MirrorCamera : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "live", "none" (no video device) or "denied" (a device that cannot be opened).
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)
  // Where device nodes are looked for ("/dev"); tests point it at a folder of their own.
  Q_PROPERTY(QString devRoot READ devRoot WRITE setDevRoot NOTIFY statusChanged)
  // The QML VideoOutput the picture goes to; capture runs while it is set and `running` holds.
  Q_PROPERTY(QObject* videoOutput READ videoOutput WRITE setVideoOutput NOTIFY runningChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(QString noCameraText READ noCameraText CONSTANT)
  Q_PROPERTY(QString deniedText READ deniedText CONSTANT)
  Q_PROPERTY(QString closeTip READ closeTip CONSTANT)

 public:
  explicit MirrorCamera(QObject* parent = nullptr);
  ~MirrorCamera() override;

  // The first video device node under `devRoot` in number order ("video0" before "video10").
  static QString firstDevice(const QString& devRoot);
  // The status for that device; `canOpen` tells whether this user may open it.
  static QString statusOf(const QString& device, const std::function<bool(const QString&)>& canOpen);

  QString status() const { return status_; }
  QString devRoot() const { return devRoot_; }
  void setDevRoot(const QString& root);
  QObject* videoOutput() const { return output_; }
  void setVideoOutput(QObject* output);
  bool running() const { return running_; }
  void setRunning(bool on);
  // A capture has been started (a device was found and handed to Qt Multimedia).
  bool capturing() const { return capture_ != nullptr; }

  QString noCameraText() const;
  QString deniedText() const;
  QString closeTip() const;

 Q_SIGNALS:
  void statusChanged();
  void runningChanged();

 private:
  void refresh();
  void apply();
  void stop();

  QString devRoot_ = QStringLiteral("/dev");
  QString device_;
  QString status_ = QStringLiteral("none");
  QPointer<QObject> output_;
  bool running_ = false;
  std::unique_ptr<QObject> capture_;  // from the media module; stops the camera when deleted
};
