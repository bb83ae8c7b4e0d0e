// The Qt Multimedia side of the application, built as a module the program opens on first use.
#include "platform/MediaBackend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCamera>
#include <QCoreApplication>
#include <QHash>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Upper bound on how long a started sound may keep its objects alive when the backend never
// reports the end (a stalled device); custom files may be long, so this is generous.
constexpr int kReapAfterMs = 10 * 60 * 1000;

float clampedVolume(double volume) {
  return float(std::clamp(volume, 0.0, 1.0));
}

bool hasAudioOutput() {
  return !QMediaDevices::audioOutputs().isEmpty();
}

// A running capture: the camera and its session, stopped when deleted.
class Capture final : public QObject {
 public:
  Capture(const QCameraDevice& device, QObject* output, QObject* parent) : QObject(parent), camera_(device) {
    session_.setCamera(&camera_);
    session_.setVideoOutput(output);
    camera_.start();
  }
  ~Capture() override {
    camera_.stop();
    session_.setVideoOutput(nullptr);
  }

 private:
  QCamera camera_;
  QMediaCaptureSession session_;  // goes first, as it refers to the camera
};

// Each started sound owns its objects and deletes them when it ends or fails.
class QtMediaBackend final : public QObject, public MediaBackend {
 public:
  explicit QtMediaBackend(QObject* parent) : QObject(parent) {}

  void playFile(const QString& path, double volume) override {
    if (!hasAudioOutput()) return;
    const QUrl source = QUrl::fromLocalFile(path);
    if (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
      playEffect(source, volume);
    } else {
      playMedia(source, volume);
    }
  }

  // WAV plays through QSoundEffect everywhere; the rest only where the backend decodes them.
  bool canPlay(const QString& extension) override {
    static const QHash<QString, QMediaFormat::FileFormat> formats{
        {QStringLiteral("mp3"), QMediaFormat::MP3}, {QStringLiteral("m4a"), QMediaFormat::Mpeg4Audio},
        {QStringLiteral("aac"), QMediaFormat::AAC}, {QStringLiteral("ogg"), QMediaFormat::Ogg},
        {QStringLiteral("oga"), QMediaFormat::Ogg}, {QStringLiteral("flac"), QMediaFormat::FLAC},
    };
    if (extension == QLatin1String("wav")) return true;
    const auto it = formats.find(extension);
    // aiff and caf have no format of their own in Qt: left to the backend.
    if (it == formats.end()) return !extension.isEmpty();
    return QMediaFormat(*it).isSupported(QMediaFormat::Decode);
  }

  QObject* startCapture(const QString& device, QObject* videoOutput) override {
    // The device Qt Multimedia lists for that node, else its default one.
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      if (QString::fromUtf8(d.id()) == device) chosen = d;
    if (chosen.isNull()) return nullptr;               // nothing Qt can capture from: the picture stays empty
    return new Capture(chosen, videoOutput, nullptr);  // owned by the caller
  }

 private:
  void playEffect(const QUrl& source, double volume) {
    auto* effect = new QSoundEffect(this);
    QPointer<QSoundEffect> guard(effect);
    auto reap = [guard] {
      if (guard) guard->deleteLater();
    };
    connect(effect, &QSoundEffect::statusChanged, effect, [effect, reap] {
      if (effect->status() == QSoundEffect::Error) reap();
    });
    connect(effect, &QSoundEffect::playingChanged, effect, [effect, reap] {
      if (!effect->isPlaying()) reap();
    });
    QTimer::singleShot(kReapAfterMs, effect, reap);
    effect->setVolume(clampedVolume(volume));
    effect->setSource(source);
    effect->play();
  }

  void playMedia(const QUrl& source, double volume) {
    auto* player = new QMediaPlayer(this);
    auto* output = new QAudioOutput(player);
    output->setVolume(clampedVolume(volume));
    player->setAudioOutput(output);
    QPointer<QMediaPlayer> guard(player);
    auto reap = [guard] {
      if (guard) guard->deleteLater();
    };
    connect(player, &QMediaPlayer::errorOccurred, player, reap);
    connect(player, &QMediaPlayer::mediaStatusChanged, player, [reap](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia) reap();
    });
    QTimer::singleShot(kReapAfterMs, player, reap);
    player->setSource(source);
    player->play();
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT MediaBackend* quillmaren_media_backend(QObject* parent, int abi, QObject** object) {
  if (abi != MediaBackend::kAbi) return nullptr;
  auto* backend = new QtMediaBackend(parent);
  if (object) *object = backend;
  return backend;
}
