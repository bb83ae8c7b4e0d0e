/*
 * Generates a tone file and plays it in an mpv child process that loops until killed. A test
 * checks available(), writes the WAV, then starts the player; destruction kills the process if it
 * is still running.
 */
#include "support/MpvPlayer.h"

#include <QDataStream>
#include <QFile>
#include <QStandardPaths>
#include <cmath>

const QString MpvPlayer::kPlugin = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");

bool MpvPlayer::available() {
  return !QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty() && QFile::exists(kPlugin);
}

bool MpvPlayer::writeWav(const QString& path, int seconds) {
  const int rate = 8000;
  const quint32 samples = quint32(rate * seconds);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QDataStream out(&f);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  // Sizes follow from two bytes per sample: one second gives 8000 samples, 16000 data bytes and
  // 16036 here, which leaves out the first eight bytes of the file.
  out << quint32(36 + samples * 2);
  out.writeRawData("WAVEfmt ", 8);
  // In order: format block length, PCM, one channel, sample rate, bytes per second, bytes per
  // frame, bits per sample.
  out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
  out.writeRawData("data", 4);
  out << quint32(samples * 2);
  // A 440 Hz sine peaking at 2000 of a possible 32767, which keeps it quiet.
  for (quint32 i = 0; i < samples; ++i) out << qint16(2000 * std::sin(i * 2 * M_PI * 440 / rate));
  return out.status() == QDataStream::Ok;
}

MpvPlayer::~MpvPlayer() {
  kill();
}

bool MpvPlayer::start(const QString& wav, const QString& title) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(
      QStringLiteral("mpv"),
      {QStringLiteral("--no-config"), QStringLiteral("--no-terminal"), QStringLiteral("--ao=null"),
       QStringLiteral("--no-video"), QStringLiteral("--idle=no"), QStringLiteral("--loop-file=inf"),
       QStringLiteral("--script=") + kPlugin, QStringLiteral("--force-media-title=") + title, wav});
  return process_.waitForStarted(10000);
}

void MpvPlayer::kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  // Waits for the exit so that the process is normally gone when this returns, for at most five
  // seconds.
  process_.waitForFinished(5000);
}
