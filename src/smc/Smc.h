#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class SmcTransport;

// One key's value as the controller delivers it.
struct SmcValue {
  QString type;      // four characters, "????" when the code is not ASCII
  QByteArray bytes;  // 1 to 32 bytes
  bool operator==(const SmcValue&) const = default;
};

// The 80-byte parameter record of one key exchange, little-endian.
struct SmcKeyData {
  std::array<uint8_t, 80> raw{};

  enum Command : uint8_t { KeyInfo = 9, ReadBytes = 5, WriteBytes = 6 };
  static constexpr int kSize = 80;
  static constexpr int kValueOffset = 48;

  uint32_t key() const { return get32(0); }
  void setKey(uint32_t v) { put32(0, v); }
  uint32_t dataSize() const { return get32(28); }
  void setDataSize(uint32_t v) { put32(28, v); }
  uint32_t dataType() const { return get32(32); }
  void setDataType(uint32_t v) { put32(32, v); }
  uint8_t result() const { return raw[40]; }
  void setResult(uint8_t v) { raw[40] = v; }
  uint8_t command() const { return raw[42]; }
  void setCommand(uint8_t v) { raw[42] = v; }
  uint8_t* value() { return raw.data() + kValueOffset; }
  const uint8_t* value() const { return raw.data() + kValueOffset; }

 private:
  uint32_t get32(int at) const {
    return uint32_t(raw[at]) | uint32_t(raw[at + 1]) << 8 | uint32_t(raw[at + 2]) << 16 |
           uint32_t(raw[at + 3]) << 24;
  }
  void put32(int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) raw[at + i] = uint8_t(v >> (8 * i));
  }
};

// Stateless key access over a transport. Every failure is silent: none or false.
struct SMC {
  static uint32_t fourCC(const QByteArray& key);
  static QString type(uint32_t code);
  static std::optional<SmcValue> read(SmcTransport& t, const QByteArray& key);
  static std::optional<SmcValue> decode(const SmcKeyData& info, const SmcKeyData& data, uint32_t dataSize);
  static std::optional<int> rpm(const SmcValue& v);
  static std::optional<int> integer(const SmcValue& v);

  // Write side: only the helper writes.
  using Mapping = std::function<std::optional<QByteArray>(const SmcValue&)>;
  static bool write(SmcTransport& t, const QByteArray& key, const Mapping& mapping);
  static bool writeMode(SmcTransport& t, int64_t index, bool forced);
  static bool writeRPM(SmcTransport& t, int64_t index, int64_t rpm);
  // Writes the test key to 1 when it exists; `wrote` tells whether it did.
  static bool unlockIfPresent(SmcTransport& t, bool* wrote = nullptr);
  // Puts the test key back to 0 after fans were released.
  static bool lockIfPresent(SmcTransport& t);

  // The bytes a target takes in a key of this type and size; none when it cannot be encoded.
  static std::optional<QByteArray> encodeRPM(const SmcValue& current, int64_t rpm);
  static QByteArray fanKey(int64_t index, const char* suffix);
  // A 32-bit float as the four little-endian bytes of an "flt " value, and back.
  static QByteArray floatBytes(float v);
  static std::optional<float> floatValue(const QByteArray& bytes);

  // Built-in checks: the first failure's description, or nothing.
  static std::optional<QString> selfTestFailure();
  // Stops the process at the first failed check.
  static void selfTest();
};
