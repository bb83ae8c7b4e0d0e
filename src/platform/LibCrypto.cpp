/*
 * Opens libcrypto on the first get() and hands out its function table only when every lookup
 * succeeded.
 */
#include "platform/LibCrypto.h"

#include <dlfcn.h>

const LibCrypto* LibCrypto::get() {
  static const LibCrypto crypto = [] {
    LibCrypto c;
    void* lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    bool all = true;
// One null lookup clears `all` for good, though the remaining names are still resolved.
#define QM_CRYPTO_RESOLVE(name)                                                      \
  c.name = reinterpret_cast<decltype(&::name)>(dlvsym(lib, #name, "OPENSSL_3.0.0")); \
  all = all && c.name;
    QM_CRYPTO_FUNCTIONS(QM_CRYPTO_RESOLVE)
#undef QM_CRYPTO_RESOLVE
    c.ok = all;
    return c;  // the library stays open for the life of the program
  }();
  return crypto.ok ? &crypto : nullptr;
}
