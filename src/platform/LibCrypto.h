#pragma once
#include <openssl/evp.h>
#include <openssl/rand.h>

// libcrypto is opened on first use instead of linked: a computer that is not paired never seals
// anything and an update is checked a few times a day, while a linked libcrypto costs about 1.4 MB
// resident from the start (its relocations and symbol tables). The prototypes still come from its
// headers, so a mismatch does not compile.
struct LibCrypto {
#define QM_CRYPTO_FUNCTIONS(X)   \
  X(EVP_CIPHER_CTX_new)          \
  X(EVP_CIPHER_CTX_free)         \
  X(EVP_CIPHER_CTX_ctrl)         \
  X(EVP_EncryptInit_ex)          \
  X(EVP_EncryptUpdate)           \
  X(EVP_EncryptFinal_ex)         \
  X(EVP_DecryptInit_ex)          \
  X(EVP_DecryptUpdate)           \
  X(EVP_DecryptFinal_ex)         \
  X(EVP_aes_128_gcm)             \
  X(EVP_aes_192_gcm)             \
  X(EVP_aes_256_gcm)             \
  X(RAND_bytes)                  \
  X(EVP_PKEY_new_raw_public_key) \
  X(EVP_PKEY_free)               \
  X(EVP_MD_CTX_new)              \
  X(EVP_MD_CTX_free)             \
  X(EVP_DigestVerifyInit)        \
  X(EVP_DigestVerify)
#define QM_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
  QM_CRYPTO_FUNCTIONS(QM_CRYPTO_MEMBER)
#undef QM_CRYPTO_MEMBER
  bool ok = false;

  // Null when the library or one of its functions is missing: callers then fail as with bad input.
  static const LibCrypto* get();
};
