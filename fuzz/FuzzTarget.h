#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// One harness body, compiled two ways: as libFuzzer's entry point in the fuzzing build, and as a
// named case of the replay test (QM_FUZZ_REPLAY) that runs the kept inputs through the same code.
#ifdef QM_FUZZ_REPLAY
namespace FuzzReplay {
using Body = int (*)(const uint8_t*, size_t);
int add(const char* name, Body body);
}  // namespace FuzzReplay
#define QM_FUZZ_TARGET(name)                                                                    \
  static int qmFuzz_##name(const uint8_t* data, size_t size);                                   \
  [[maybe_unused]] static const int qmFuzzAdded_##name = FuzzReplay::add(#name, qmFuzz_##name); \
  static int qmFuzz_##name(const uint8_t* data, size_t size)
#else
#define QM_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif

// A property every input must keep (a decoded record reads back equal after encoding); a broken
// one aborts, so the fuzzer keeps the input as a finding.
#define QM_FUZZ_CHECK(cond) \
  do {                      \
    if (!(cond)) {          \
      std::abort();         \
    }                       \
  } while (0)

inline QByteArray fuzzBytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
inline QString fuzzText(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}
