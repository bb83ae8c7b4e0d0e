#pragma once
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// A decoded animation: frames in play order, how long each shows, and whether it is pixel art
// (scaled with nearest-neighbour filtering). A value handed out always holds at least one frame.
struct Frames {
  QList<QImage> images;
  QList<double> delays;  // seconds, one per image
  bool pixel = false;

  // The frame on show `t` seconds into the looping animation.
  const QImage& imageAt(double t) const;
  double total() const;

  // Outside pictures are refused past these: file bytes, width or height, frames.
  static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
  static constexpr int kMaxSide = 4096;
  static constexpr int kMaxFrames = 240;

  // A horizontal strip cut into `count` frames (square frames when absent), each shown 1/fps s.
  static std::optional<Frames> strip(const QString& path, std::optional<qint64> count, double fps,
                                     bool pixel);
  // Every frame of an animated picture (GIF) with its own delay.
  static std::optional<Frames> gif(const QString& path);

  // Why a picture file may not be used (too large, not a picture, too many frames), as a message
  // for the user; nothing when it is fine.
  static std::optional<QString> refusal(const QString& path);
};
