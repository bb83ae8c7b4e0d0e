/*
 * Converts between controller key values and numbers, and carries reads and writes over a
 * transport. A write first reads the key, because the type and size found there decide how the new
 * value is encoded; a mapping that does not fit the type stops the write before anything is sent.
 * The exchange-based transport at the end turns one read into two exchanges, size and type first
 * and then the bytes, and passes the result through decode. The self test runs the conversions on
 * fixed records without a transport.
 */
#include "smc/Smc.h"

#include "smc/SmcTransport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The first character ends up in the highest byte: F0Ac becomes 0x46304163. With more than four
// characters the earliest are shifted out, so callers check the length.
uint32_t SMC::fourCC(const QByteArray& key) {
  uint32_t acc = 0;
  for (char c : key) acc = (acc << 8) | uint8_t(c);
  return acc;
}

QString SMC::type(uint32_t code) {
  QString out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t b = uint8_t(code >> shift);
    // One byte outside ASCII makes the whole type unknown, and it then matches none of the type
    // comparisons below.
    if (b > 0x7F) return QStringLiteral("????");
    out += QChar(b);
  }
  return out;
}

std::optional<SmcValue> SMC::read(SmcTransport& t, const QByteArray& key) {
  if (key.size() != 4) return std::nullopt;
  return t.readKey(key);
}

std::optional<SmcValue> SMC::decode(const SmcKeyData& info, const SmcKeyData& data, uint32_t dataSize) {
  const uint32_t n = info.dataSize();
  // The output must reach the end of the value: 4 bytes at offset 48 need a dataSize of at least
  // 52.
  if (n < 1 || n > 32 || dataSize < n + SmcKeyData::kValueOffset || data.result() != 0) return std::nullopt;
  return SmcValue{type(info.dataType()), QByteArray(reinterpret_cast<const char*>(data.value()), int(n))};
}

std::optional<int> SMC::rpm(const SmcValue& v) {
  const auto* b = reinterpret_cast<const uint8_t*>(v.bytes.constData());
  if (v.type == QLatin1String("flt ") && v.bytes.size() >= 4) {
    const float f = *floatValue(v.bytes);
    // Rejecting NaN, infinity and huge values first keeps the conversion to int within range.
    if (!std::isfinite(f) || f < 0 || f > 100000) return std::nullopt;
    return int(std::lround(double(f)));
  }
  if (v.type == QLatin1String("fpe2") && v.bytes.size() >= 2)
    return int(std::lround((b[0] * 256.0 + b[1]) / 4.0));
  return std::nullopt;
}

std::optional<int> SMC::integer(const SmcValue& v) {
  if (v.bytes.isEmpty()) return std::nullopt;
  const auto* b = reinterpret_cast<const uint8_t*>(v.bytes.constData());
  if (v.type == QLatin1String("ui16") && v.bytes.size() > 1) return b[0] * 256 + b[1];
  // Types other than ui16 give their first byte alone, whatever their length.
  return b[0];
}

bool SMC::write(SmcTransport& t, const QByteArray& key, const Mapping& mapping) {
  const auto current = read(t, key);
  if (!current) return false;
  const auto bytes = mapping(*current);
  // A mapping returns nothing for a type it cannot encode. The size must equal the current one, as
  // a key takes exactly its own byte count.
  if (!bytes || bytes->size() != current->bytes.size()) return false;
  return t.writeKey(key, *bytes);
}

QByteArray SMC::floatBytes(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  QByteArray out(4, 0);
  // Shifting writes the lowest byte first whatever the byte order of the host; floatValue undoes
  // it the same way.
  for (int i = 0; i < 4; ++i) out[i] = char(bits >> (8 * i));
  return out;
}

std::optional<float> SMC::floatValue(const QByteArray& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t(uint8_t(bytes[i])) << (8 * i);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// An index of 10 or more makes a five-character key, which read turns down, so a write to it ends
// as false.
QByteArray SMC::fanKey(int64_t index, const char* suffix) {
  return QByteArray("F") + QByteArray::number(qlonglong(index)) + suffix;
}

namespace {
SMC::Mapping oneByte(uint8_t value) {
  return [value](const SmcValue& v) -> std::optional<QByteArray> {
    if (v.type != QLatin1String("ui8 ") || v.bytes.size() != 1) return std::nullopt;
    return QByteArray(1, char(value));
  };
}
}  // namespace

bool SMC::writeMode(SmcTransport& t, int64_t index, bool forced) {
  if (index < 0 || index > 15) return false;
  return write(t, fanKey(index, "Md"), oneByte(forced ? 1 : 0));
}

std::optional<QByteArray> SMC::encodeRPM(const SmcValue& current, int64_t rpm) {
  if (current.type == QLatin1String("flt ") && current.bytes.size() == 4) return floatBytes(float(rpm));
  // Two fraction bits leave 14 bits for whole rpm, hence the limit of 16384. 3000 becomes 46 and
  // 224, which rpm reads back as 3000.
  if (current.type == QLatin1String("fpe2") && current.bytes.size() == 2 && rpm >= 0 && rpm < 16384) {
    QByteArray out(2, 0);
    out[0] = char(rpm >> 6);
    out[1] = char((rpm << 2) & 0xFF);
    return out;
  }
  return std::nullopt;
}

bool SMC::writeRPM(SmcTransport& t, int64_t index, int64_t rpm) {
  if (index < 0 || index > 15) return false;
  return write(t, fanKey(index, "Tg"), [rpm](const SmcValue& v) { return encodeRPM(v, rpm); });
}

bool SMC::unlockIfPresent(SmcTransport& t, bool* wrote) {
  if (wrote) *wrote = false;
  // A controller without the test key needs no unlocking, so this is a success with wrote left
  // false. A caller can use wrote to know whether there is something to lock again.
  if (!read(t, "Ftst")) return true;
  const bool ok = write(t, "Ftst", oneByte(1));
  if (wrote) *wrote = ok;
  return ok;
}

bool SMC::lockIfPresent(SmcTransport& t) {
  if (!read(t, "Ftst")) return true;
  return write(t, "Ftst", oneByte(0));
}

std::optional<QString> SMC::selfTestFailure() {
  if (type(0x666C7420) != QLatin1String("flt ")) return QStringLiteral("type of flt");
  if (type(fourCC("ui8 ")) != QLatin1String("ui8 ")) return QStringLiteral("type of ui8");
  if (fourCC("F0Ac") != 0x46304163) return QStringLiteral("fourCC");
  SmcKeyData info, data;
  info.setDataSize(4);
  info.setDataType(fourCC("flt "));
  // These bytes are 0x45480000 in little-endian order, the float 3200.
  const uint8_t bytes[] = {0x00, 0x00, 0x48, 0x45};
  std::memcpy(data.value(), bytes, 4);
  const auto f = decode(info, data, 80);
  if (!f || rpm(*f) != 3200) return QStringLiteral("decode flt");
  // Only the leading 2 belongs to the one-byte value; the other bytes check that decode stops at
  // the declared size.
  const uint8_t small[] = {0x02, 0x00, 0x48, 0x45};
  std::memcpy(data.value(), small, 4);
  info.setDataSize(1);
  info.setDataType(fourCC("ui8 "));
  const auto u = decode(info, data, 80);
  if (!u || integer(*u) != 2) return QStringLiteral("decode ui8");
  // 48 bytes end just before the value, so decode must return nothing here.
  if (decode(info, data, 48)) return QStringLiteral("short output");
  return std::nullopt;
}

void SMC::selfTest() {
  if (selfTestFailure()) std::abort();
}

// The exchange-based transport: key info, then the bytes, as the controller's user client wants.
std::optional<SmcValue> KeyExchangeTransport::readKey(const QByteArray& key) {
  if (key.size() != 4) return std::nullopt;
  SmcKeyData in, info;
  in.setKey(SMC::fourCC(key));
  in.setCommand(SmcKeyData::KeyInfo);
  uint32_t size = SmcKeyData::kSize;
  // The result byte sits at offset 40, so fewer than 41 bytes of output would not include it. The
  // size limit matches the 32 bytes available after offset 48.
  if (!exchange(in, info, size) || size < 41 || info.result() != 0 || info.dataSize() < 1 ||
      info.dataSize() > 32)
    return std::nullopt;
  SmcKeyData req, data;
  req.setKey(SMC::fourCC(key));
  req.setDataSize(info.dataSize());
  // Passes the type code and the four bytes after it back unchanged from the key info reply.
  std::memcpy(req.raw.data() + 32, info.raw.data() + 32, 8);
  req.setCommand(SmcKeyData::ReadBytes);
  size = SmcKeyData::kSize;
  if (!exchange(req, data, size) || size < info.dataSize() + 48 || data.result() != 0) return std::nullopt;
  return SMC::decode(info, data, size);
}

bool KeyExchangeTransport::writeKey(const QByteArray& key, const QByteArray& bytes) {
  // More than 32 bytes would run past the end of the record in the copy below.
  if (key.size() != 4 || bytes.isEmpty() || bytes.size() > 32) return false;
  SmcKeyData in, out;
  in.setKey(SMC::fourCC(key));
  in.setDataSize(uint32_t(bytes.size()));
  in.setCommand(SmcKeyData::WriteBytes);
  std::memcpy(in.value(), bytes.constData(), size_t(bytes.size()));
  uint32_t size = SmcKeyData::kSize;
  return exchange(in, out, size) && size >= 41 && out.result() == 0;
}
