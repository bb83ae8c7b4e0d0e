#include "sprites/Frames.h"

#include "l10n/L10n.h"

#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <memory>

namespace {
// A reader of a regular file under the byte limit whose picture is within the side limit.
std::unique_ptr<QImageReader> open(const QString& path) {
  const QFileInfo info(path);
  // Resources (the built-in sprites) are not files on disk but are ours.
  const bool ours = path.startsWith(QLatin1Char(':'));
  if (!ours && (!info.isFile() || info.size() > Frames::kMaxBytes)) return nullptr;
  auto reader = std::make_unique<QImageReader>(path);
  reader->setAutoTransform(false);
  if (!reader->canRead()) return nullptr;
  const QSize size = reader->size();
  if (size.isValid() && (size.width() > Frames::kMaxSide || size.height() > Frames::kMaxSide)) return nullptr;
  return reader;
}
}  // namespace

double Frames::total() const {
  double t = 0;
  for (double d : delays) t += d;
  return t;
}

const QImage& Frames::imageAt(double t) const {
  const double total = this->total();
  if (images.size() >= 2 && !delays.isEmpty() && total > 0) {
    // Whole microseconds: a moment exactly at a frame's start shows that frame, which sums of
    // decimal delays (0.2 + 0.1) would miss.
    auto us = [](double s) { return std::llround(s * 1e6); };
    double r = std::fmod(t, total);
    if (r < 0) r += total;
    qint64 left = us(r);
    for (qsizetype i = 0; i < delays.size() && i < images.size(); ++i) {
      const qint64 d = us(delays[i]);
      if (left < d) return images[i];
      left -= d;
    }
    return images.last();
  }
  return images.first();
}

std::optional<Frames> Frames::strip(const QString& path, std::optional<qint64> count, double fps,
                                    bool pixel) {
  auto reader = open(path);
  if (!reader) return std::nullopt;
  const QImage whole = reader->read();
  if (whole.isNull() || whole.width() > kMaxSide || whole.height() > kMaxSide) return std::nullopt;
  const qint64 W = whole.width(), H = whole.height();
  qint64 n = count ? *count : (H > 1 ? W / H : W);
  n = std::clamp<qint64>(n, 1, kMaxFrames);
  const qint64 w = W / n;
  Frames f;
  f.pixel = pixel;
  const double delay = fps <= 1 ? 1.0 : 1.0 / fps;
  for (qint64 i = 0; i < n && w > 0; ++i) {
    const QImage frame = whole.copy(int(i * w), 0, int(w), int(H));
    if (frame.isNull()) continue;
    f.images.append(frame);
    f.delays.append(delay);
  }
  if (f.images.isEmpty()) return std::nullopt;
  return f;
}

std::optional<Frames> Frames::gif(const QString& path) {
  auto reader = open(path);
  if (!reader) return std::nullopt;
  Frames f;
  // Frames are read in order; one that fails to decode is left out with its delay.
  for (int tries = 0; f.images.size() < kMaxFrames && tries < 2 * kMaxFrames; ++tries) {
    if (!reader->canRead()) break;
    QImage image;
    if (!reader->read(&image) || image.isNull()) continue;
    // Qt reports the frame's delay in milliseconds, 0 when the file gives none.
    const int ms = reader->nextImageDelay();
    double delay = ms > 0 ? ms / 1000.0 : 0.1;
    if (delay < 0.011) delay = 0.1;
    f.images.append(image);
    f.delays.append(delay);
  }
  if (f.images.isEmpty()) return std::nullopt;
  return f;
}

std::optional<QString> Frames::refusal(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return L("Không đọc được tệp này.");
  if (info.size() > kMaxBytes)
    return L("Ảnh quá lớn: tối đa {0} MB.", QString::number(kMaxBytes / (1024 * 1024)));
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  if (!reader.canRead() || format.isEmpty()) return L("Tệp này không phải là ảnh.");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
    return L("Ảnh quá lớn: tối đa {0} × {0} điểm ảnh.", QString::number(kMaxSide));
  if (reader.imageCount() > kMaxFrames)
    return L("Ảnh động có quá nhiều khung: tối đa {0}.", QString::number(kMaxFrames));
  return std::nullopt;
}
