#include "platform/SoundPlayer.h"
#include "platform/SoundTheme.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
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

// Qt Multimedia backed player. Uncompressed WAV goes through QSoundEffect (low latency); any other
// format (the sound themes' Ogg Vorbis) through QMediaPlayer, which decodes with the backend.
// Each started sound owns its objects and deletes them when it ends or fails.
class QtSoundPlayer final : public QObject, public SoundPlayer {
 public:
  explicit QtSoundPlayer(QObject* parent) : QObject(parent) {}

  void playNamed(const QString& name, double volume) override {
    const QString file = SoundTheme::installed().value(name);
    if (!file.isEmpty()) playFile(file, volume);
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
    // aiff and caf have no format of their own in Qt: left to the backend, as before.
    if (it == formats.end()) return !extension.isEmpty();
    return QMediaFormat(*it).isSupported(QMediaFormat::Decode);
  }

  void playFile(const QString& path, double volume) override {
    if (!QFileInfo(path).isFile()) return;
    if (QFileInfo(path).suffix().compare(QStringLiteral("wav"), Qt::CaseInsensitive) == 0) {
      playEffect(QUrl::fromLocalFile(path), volume);
    } else {
      playMedia(QUrl::fromLocalFile(path), volume);
    }
  }

 private:
  void playEffect(const QUrl& source, double volume) {
    if (!hasAudioOutput()) return;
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
    if (!hasAudioOutput()) return;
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

// Used when no application object exists (command-line modes): sounds are simply not played.
class SilentPlayer final : public SoundPlayer {
 public:
  void playNamed(const QString&, double) override {}
  void playFile(const QString&, double) override {}
};

}  // namespace

SoundPlayer& systemSoundPlayer() {
  // Parented to the application so the multimedia objects go before the application does.
  static QPointer<QtSoundPlayer> player;
  static SilentPlayer silent;
  if (!player) {
    if (!QCoreApplication::instance()) return silent;
    player = new QtSoundPlayer(QCoreApplication::instance());
  }
  return *player;
}
