/*
 * Plays the controller's side of the key exchange in memory, with fans that drift toward a goal
 * speed. exchange decodes the key name, looks up its current value through key, and then reports
 * its size and type, copies its bytes out, or hands new bytes to apply. Writes change only the
 * mode, target or test key; the actual speed follows later, when advance runs. In real time mode
 * exchange calls advance itself, otherwise the caller has to.
 */
#include "smc/SimulatedSmc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SimulatedSmc::SimulatedSmc(bool realTime) : realTime_(realTime), last_(std::chrono::steady_clock::now()) {}

// The caller owns the returned object.
SimulatedSmc* SimulatedSmc::demo(bool realTime) {
  auto* s = new SimulatedSmc(realTime);
  s->addFan({1200, 6000, 2100, 0, false, 2100});
  s->addFan({1200, 6200, 2300, 0, false, 2300});
  s->setTemperatures({47.5, 52.0, 44.0});
  return s;
}

void SimulatedSmc::addFan(const Fan& f) {
  fans_.append(f);
}

void SimulatedSmc::advance(double seconds) {
  for (auto& f : fans_) {
    // An out-of-range target is stored as written and limited only here, so the target key still
    // reads back the unlimited number.
    const double goal =
        f.forced ? std::clamp(f.target, double(f.minimum), double(f.maximum)) : f.automaticSpeed;
    const double step = kSlewPerSecond * seconds;
    // Half a second moves a fan by at most 1000 rpm, so 2100 heading for 6000 becomes 3100. min
    // and max stop it at the goal instead of overshooting.
    f.actual = f.actual < goal ? std::min(goal, f.actual + step) : std::max(goal, f.actual - step);
  }
}

std::optional<SimulatedSmc::Key> SimulatedSmc::key(const QByteArray& name) const {
  if (name == "FNum") return Key{QStringLiteral("ui8 "), QByteArray(1, char(fans_.size()))};
  if (name == "Ftst") {
    if (!testKeyPresent_) return std::nullopt;
    return Key{QStringLiteral("ui8 "), QByteArray(1, char(testKey_))};
  }
  if (name.size() != 4 || name[0] != 'F' || name[1] < '0' || name[1] > '9') return std::nullopt;
  const int i = name[1] - '0';
  if (i >= fans_.size()) return std::nullopt;
  const Fan& f = fans_[i];
  const QByteArray s = name.mid(2);
  const QString flt = QStringLiteral("flt ");
  if (s == "Ac") return Key{flt, SMC::floatBytes(float(std::round(f.actual)))};
  if (s == "Mn") return Key{flt, SMC::floatBytes(float(f.minimum))};
  if (s == "Mx") return Key{flt, SMC::floatBytes(float(f.maximum))};
  // A target written while the fan is automatic is kept but does not show here until the mode key
  // is set.
  if (s == "Tg") return Key{flt, SMC::floatBytes(float(f.forced ? f.target : f.automaticSpeed))};
  if (s == "Md") return Key{QStringLiteral("ui8 "), QByteArray(1, char(f.forced ? 1 : 0))};
  return std::nullopt;
}

// exchange has already matched the byte count to the key's current value, which is why the first
// byte and the float are taken without a length check.
bool SimulatedSmc::apply(const QByteArray& name, const QByteArray& bytes) {
  if (refused_.contains(name)) return false;
  if (name == "Ftst") {
    testKey_ = uint8_t(bytes[0]);
  } else {
    const int i = name[1] - '0';
    Fan& f = fans_[i];
    const QByteArray s = name.mid(2);
    if (s == "Md") {
      f.forced = bytes[0] != 0;
    } else if (s == "Tg") {
      f.target = *SMC::floatValue(bytes);
    } else {
      return false;
    }
  }
  // Recorded after the change, so a refused write leaves no entry. Entries look like F0Md=1 or
  // F0Tg=3000, with the target rounded.
  writes << QString::fromLatin1(name) + QLatin1Char('=') +
                (name.endsWith("Tg") ? QString::number(std::lround(fans_[name[1] - '0'].target))
                                     : QString::number(uint8_t(bytes[0])));
  return true;
}

bool SimulatedSmc::exchange(const SmcKeyData& in, SmcKeyData& out, uint32_t& outSize) {
  if (realTime_) {
    const auto now = std::chrono::steady_clock::now();
    advance(std::chrono::duration<double>(now - last_).count());
    last_ = now;
  }
  // Clearing the record also sets the result to 0, which means success to the caller.
  out = SmcKeyData{};
  outSize = SmcKeyData::kSize;
  QByteArray name(4, 0);
  // The first character sits in the highest byte, the reverse of what SMC::fourCC packs.
  for (int i = 0; i < 4; ++i) name[i] = char(in.key() >> (24 - 8 * i));
  const auto k = key(name);
  if (!k) {
    out.setResult(132);  // key not found
    return true;
  }
  switch (in.command()) {
    case SmcKeyData::KeyInfo:
      out.setDataSize(uint32_t(k->bytes.size()));
      out.setDataType(SMC::fourCC(k->type.toLatin1()));
      return true;
    case SmcKeyData::ReadBytes:
      std::memcpy(out.value(), k->bytes.constData(), size_t(k->bytes.size()));
      return true;
    case SmcKeyData::WriteBytes: {
      const QByteArray bytes(reinterpret_cast<const char*>(in.value()), int(in.dataSize()));
      // A wrong length is answered like a refused write: the exchange itself succeeds and the
      // result byte carries the failure.
      if (int(in.dataSize()) != k->bytes.size() || !apply(name, bytes)) out.setResult(1);
      return true;
    }
    default:
      out.setResult(1);
      return true;
  }
}
