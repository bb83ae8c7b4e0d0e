/*
 * Looks for the first video device, derives a status from it and holds the capture object while
 * the mirror should run. The setters store their input and go through apply(), which starts or
 * stops capture from the combined state, so `running` and the output may be set in either order.
 * The device is looked up on construction and when the root changes.
 */
#include "notch/cards/MirrorCamera.h"

#include "l10n/L10n.h"
#include "platform/MediaBackend.h"

#include <unistd.h>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <algorithm>

MirrorCamera::MirrorCamera(QObject* parent) : QObject(parent) {
  refresh();
}

MirrorCamera::~MirrorCamera() {
  stop();
}

QString MirrorCamera::firstDevice(const QString& devRoot) {
  // Device nodes are listed only with QDir::System; QDir::Files admits ordinary files, as in a
  // test folder.
  QStringList nodes = QDir(devRoot).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
  QCollator numbers;
  numbers.setNumericMode(true);
  std::sort(nodes.begin(), nodes.end(), numbers);
  return nodes.isEmpty() ? QString() : QDir(devRoot).filePath(nodes.first());
}

QString MirrorCamera::statusOf(const QString& device, const std::function<bool(const QString&)>& canOpen) {
  if (device.isEmpty()) return QStringLiteral("none");
  return canOpen(device) ? QStringLiteral("live") : QStringLiteral("denied");
}

void MirrorCamera::setDevRoot(const QString& root) {
  if (root == devRoot_) return;
  devRoot_ = root;
  refresh();
  // devRoot shares this notify signal, so it is emitted even when the status stayed the same.
  Q_EMIT statusChanged();
}

void MirrorCamera::refresh() {
  device_ = firstDevice(devRoot_);
  const QString status = statusOf(device_, [](const QString& path) {
    // Checks permission without opening the device, so asking for the status does not start the
    // camera.
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
  });
  if (status != status_) {
    status_ = status;
    Q_EMIT statusChanged();
  }
  apply();
}

void MirrorCamera::setVideoOutput(QObject* output) {
  if (output == output_) return;
  output_ = output;
  apply();
  Q_EMIT runningChanged();
}

void MirrorCamera::setRunning(bool on) {
  if (on == running_) return;
  running_ = on;
  apply();
  Q_EMIT runningChanged();
}

void MirrorCamera::apply() {
  if (!running_ || !output_ || status_ != QLatin1String("live")) return stop();
  // A capture already under way is kept, so repeated calls do not restart the camera.
  if (capture_) return;
  // Without a camera Qt can capture from, the picture stays empty.
  if (MediaBackend* media = MediaBackend::get()) capture_.reset(media->startCapture(device_, output_));
}

void MirrorCamera::stop() {
  capture_.reset();
}

QString MirrorCamera::noCameraText() const {
  return L(QStringLiteral("Không tìm thấy camera"));
}

QString MirrorCamera::deniedText() const {
  return L(QStringLiteral("Quillmaren chưa được dùng camera"));
}

QString MirrorCamera::closeTip() const {
  return L(QStringLiteral("Tắt gương"));
}
