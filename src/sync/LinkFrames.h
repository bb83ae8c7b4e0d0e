#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Frames of the local-network link: a 4-byte big-endian length (1 to 999,999), then that many bytes.
namespace LinkFrames {
inline constexpr quint32 kMaxPayload = 999999;
// "Quillmaren " and the first 6 bytes of SHA-256 of the group id in lower-case hex.
QString serviceName(const QString& groupId);
// The frame of a payload; empty when the payload is empty or above the limit (never sent).
QByteArray wrap(const QByteArray& payload);
// The header's value, big-endian.
quint32 size(const QByteArray& header);

// Reads frames out of a byte stream as it arrives. Holds at most one frame.
class Reader {
 public:
  enum class Status { more, frame, bad };
  // Adds bytes; call next() until it stops giving frames.
  void feed(const QByteArray& bytes) { buffer_ += bytes; }
  // How many more bytes the current header or payload needs.
  qsizetype wanted() const;
  // A whole payload when one is complete; `bad` once a header is 0 or above the limit.
  Status next(QByteArray& payload);

 private:
  QByteArray buffer_;
  std::optional<quint32> length_;
  bool bad_ = false;
};
}  // namespace LinkFrames
