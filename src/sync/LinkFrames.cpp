/*
 * Turns payloads into length-prefixed frames and cuts an incoming byte stream back into payloads.
 * A reader alternates between wanted(), feed() and next(), and the header stays in the buffer
 * until its whole payload has arrived.
 */
#include "sync/LinkFrames.h"

#include <QCryptographicHash>

namespace LinkFrames {
QString serviceName(const QString& groupId) {
  const QByteArray digest = QCryptographicHash::hash(groupId.toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("Quillmaren ") + QString::fromLatin1(digest.left(6).toHex());
}

QByteArray wrap(const QByteArray& payload) {
  if (payload.isEmpty() || payload.size() > qsizetype(kMaxPayload)) return {};
  const auto n = quint32(payload.size());
  QByteArray out;
  out.reserve(4 + payload.size());
  out.append(char((n >> 24) & 0xff))
      .append(char((n >> 16) & 0xff))
      .append(char((n >> 8) & 0xff))
      .append(char(n & 0xff));
  out.append(payload);
  return out;
}

quint32 size(const QByteArray& header) {
  quint32 v = 0;
  // The cast keeps bytes from 0x80 up from counting as negative where char is signed. 00 0F 42 3F
  // gives 999999.
  for (char c : header) v = v * 256 + quint8(c);
  return v;
}

qsizetype Reader::wanted() const {
  if (bad_) return 0;
  const qsizetype need = length_ ? qsizetype(4 + *length_) : 4;
  return std::max<qsizetype>(0, need - buffer_.size());
}

Reader::Status Reader::next(QByteArray& payload) {
  if (bad_) return Status::bad;
  if (!length_) {
    if (buffer_.size() < 4) return Status::more;
    const quint32 n = size(buffer_.left(4));
    if (n == 0 || n > kMaxPayload) {
      // After a wrong length the start of the next frame cannot be found, so the reader stays bad
      // for good.
      bad_ = true;
      buffer_.clear();
      return Status::bad;
    }
    length_ = n;
  }
  if (buffer_.size() < qsizetype(4 + *length_)) return Status::more;
  payload = buffer_.mid(4, *length_);
  buffer_.remove(0, 4 + *length_);
  length_.reset();
  return Status::frame;
}
}  // namespace LinkFrames
