/*
 * Encrypts and decrypts byte boxes with AES-GCM through the function table from LibCrypto::get(),
 * and wraps them in base64 for text carriers. Sealing text runs from key() through sealBytes() and
 * sealWithNonce() to base64; opening text runs strictBase64(), key() and openBytes(). Errors
 * travel as empty byte arrays or nullopt: a key or nonce that could not be made has the wrong
 * size, and the size checks before encryption turn that into nullopt.
 */
#include "sync/SyncSeal.h"

#include "platform/LibCrypto.h"

#include <memory>

namespace {
// Both sizes are part of the box layout, so changing either makes existing boxes unreadable.
// Together they set the smallest box, 28 bytes, which holds an empty text.
constexpr int kNonce = 12;
constexpr int kTag = 16;

using Crypto = LibCrypto;

// The key length in bytes picks the cipher. An empty key, which key() returns for undecodable
// text, lands in the default case and stops the operation.
const EVP_CIPHER* cipherFor(const Crypto& c, qsizetype keySize) {
  switch (keySize) {
    case 16:
      return c.EVP_aes_128_gcm();
    case 24:
      return c.EVP_aes_192_gcm();
    case 32:
      return c.EVP_aes_256_gcm();
    default:
      return nullptr;
  }
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
}  // namespace

namespace SyncSeal {
QByteArray random(int count) {
  const Crypto* c = Crypto::get();
  if (!c) return {};
  QByteArray out(count, '\0');
  // On failure the zero-filled buffer must not escape, as callers would use it as a key or nonce.
  if (count > 0 && c->RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1) return {};
  return out;
}

QString base64url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Accepts the standard alphabet only, which is why key() translates "-" and "_" first. Empty text
// passes and decodes to empty bytes, not nullopt.
std::optional<QByteArray> strictBase64(const QString& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  const QByteArray latin = text.toLatin1();
  if (QString::fromLatin1(latin) != text) return std::nullopt;
  auto result = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return std::nullopt;
  return *result;
}

QByteArray key(const QString& keyText) {
  QString t = keyText;
  t.replace(u'-', u'+').replace(u'_', u'/');
  while (t.size() % 4 != 0) t += u'=';
  return strictBase64(t).value_or(QByteArray());
}

std::optional<QByteArray> sealBytes(const QByteArray& plain, const QByteArray& key) {
  return sealWithNonce(plain, key, random(kNonce));
}

std::optional<QByteArray> sealWithNonce(const QByteArray& plain, const QByteArray& key,
                                        const QByteArray& nonce) {
  const Crypto* c = Crypto::get();
  const EVP_CIPHER* cipher = c ? cipherFor(*c, key.size()) : nullptr;
  // The nonce check also catches a failed random() in sealBytes, which arrives here as an empty
  // array.
  if (!cipher || nonce.size() != kNonce) return std::nullopt;
  Ctx ctx(c->EVP_CIPHER_CTX_new(), c->EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  const auto* n = reinterpret_cast<const unsigned char*>(nonce.constData());
  // The order matters: choose the cipher, set the nonce length, and only then supply key and
  // nonce.
  if (c->EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
      c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1 ||
      c->EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, n) != 1)
    return std::nullopt;
  QByteArray out = nonce;
  // GCM ciphertext is as long as the plaintext. Five bytes give a 33-byte box: nonce at 0–11,
  // ciphertext at 12–16, tag at 17–32.
  out.resize(kNonce + plain.size() + kTag);
  auto* dst = reinterpret_cast<unsigned char*>(out.data()) + kNonce;
  int len = 0;
  if (!plain.isEmpty() &&
      c->EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                           int(plain.size())) != 1)
    return std::nullopt;
  int tail = 0;
  // Adds no ciphertext in GCM but completes the tag, so it must run before the tag is fetched.
  if (c->EVP_EncryptFinal_ex(ctx.get(), dst + len, &tail) != 1) return std::nullopt;
  if (c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, dst + plain.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<QByteArray> openBytes(const QByteArray& box, const QByteArray& key) {
  const Crypto* c = Crypto::get();
  const EVP_CIPHER* cipher = c ? cipherFor(*c, key.size()) : nullptr;
  if (!cipher || box.size() < kNonce + kTag) return std::nullopt;
  const qsizetype bodySize = box.size() - kNonce - kTag;
  const auto* in = reinterpret_cast<const unsigned char*>(box.constData());
  Ctx ctx(c->EVP_CIPHER_CTX_new(), c->EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  if (c->EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
      c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1 ||
      c->EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                            reinterpret_cast<const unsigned char*>(key.constData()), in) != 1)
    return std::nullopt;
  QByteArray out(bodySize, '\0');
  int len = 0;
  if (bodySize > 0 && c->EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                                           in + kNonce, int(bodySize)) != 1)
    return std::nullopt;
  QByteArray tag(reinterpret_cast<const char*>(in + kNonce + bodySize), kTag);
  // The expected tag has to be set before the final call, which compares it.
  if (c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1) return std::nullopt;
  int tail = 0;
  // The tag is verified here. Until this succeeds, out holds unauthenticated bytes and must not be
  // returned; a wrong key or an altered box ends here.
  if (c->EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail) != 1)
    return std::nullopt;
  return out;
}

std::optional<QString> sealText(const QByteArray& plain, const QString& keyText) {
  auto box = sealBytes(plain, key(keyText));
  if (!box) return std::nullopt;
  return QString::fromLatin1(box->toBase64());
}

std::optional<QByteArray> openText(const QString& sealed, const QString& keyText) {
  auto box = strictBase64(sealed);
  if (!box) return std::nullopt;
  return openBytes(*box, key(keyText));
}
}  // namespace SyncSeal
