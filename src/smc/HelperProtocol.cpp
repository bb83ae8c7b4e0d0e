/*
 * Packs JSON messages into frames, a four-byte length and then the body, and takes them back out
 * of buffered bytes. next() yields at most one frame per call, and once broken_ is set it yields
 * nothing.
 */
#include "smc/HelperProtocol.h"

#include <QJsonDocument>
#include <cmath>

namespace HelperProtocol {

QByteArray frame(const QJsonObject& message) {
  const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
  QByteArray out(4, 0);
  const auto n = uint32_t(body.size());
  // Highest byte first: a body of 300 bytes gives 0, 0, 1, 44.
  for (int i = 0; i < 4; ++i) out[i] = char(n >> (24 - 8 * i));
  return out + body;
}

std::optional<QJsonObject> FrameReader::next() {
  if (broken_ || buffer_.size() < 4) return std::nullopt;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | uint8_t(buffer_[i]);
  // Checked before waiting for the body, so an oversized length is refused from its header alone.
  if (n > uint32_t(kMaxFrame)) {
    broken_ = true;
    return std::nullopt;
  }
  // An incomplete frame stays in the buffer for a later call.
  if (buffer_.size() < qsizetype(4 + n)) return std::nullopt;
  const QByteArray body = buffer_.mid(4, n);
  buffer_.remove(0, 4 + n);
  QJsonParseError err;
  const auto doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    broken_ = true;
    return std::nullopt;
  }
  return doc.object();
}

std::optional<qint64> integerArgument(const QJsonObject& message, const char* key) {
  const auto v = message.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // Within ±2^53 every whole double is exact.
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0) return std::nullopt;
  return qint64(d);
}

}  // namespace HelperProtocol
