#pragma once
#include "sync/SyncRecords.h"

#include <QByteArray>
#include <QString>
#include <optional>

// End-to-end sealing with the group key: AES-GCM, a fresh random 96-bit nonce per box, a 128-bit
// tag, no associated data. The combined box is nonce, ciphertext, tag. Every failure is "nothing".
namespace SyncSeal {
// Bytes from the system's secure random source; empty when it fails.
QByteArray random(int count);
// Base64url without padding ("-" and "_").
QString base64url(const QByteArray& bytes);
// Key text (base64url or standard base64, padded or not) to key bytes; empty when it does not decode.
QByteArray key(const QString& keyText);

// Raw boxes (the local-network carrier). A key of 16, 24 or 32 bytes; anything else gives nothing.
std::optional<QByteArray> sealBytes(const QByteArray& plain, const QByteArray& key);
// The same with a given 12-byte nonce; only for checking against published test vectors.
std::optional<QByteArray> sealWithNonce(const QByteArray& plain, const QByteArray& key,
                                        const QByteArray& nonce);
std::optional<QByteArray> openBytes(const QByteArray& box, const QByteArray& key);

// Sealed text: the standard base64 of the combined box (the hosted database's carrier).
std::optional<QString> sealText(const QByteArray& plain, const QString& keyText);
std::optional<QByteArray> openText(const QString& sealed, const QString& keyText);

template <class R>
std::optional<QString> seal(const R& record, const QString& keyText) {
  return sealText(encodeRecord(record), keyText);
}
template <class R>
std::optional<R> open(const QString& sealed, const QString& keyText) {
  auto plain = openText(sealed, keyText);
  if (!plain) return std::nullopt;
  return decodeRecord<R>(*plain);
}
// Strict standard base64: any other character, white space or a bad length gives nothing.
std::optional<QByteArray> strictBase64(const QString& text);
}  // namespace SyncSeal
