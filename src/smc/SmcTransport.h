#pragma once
#include "smc/Smc.h"

#include <QList>
#include <optional>

// Where keys are read and written: the fan hardware of this machine (hwmon) or a simulated
// controller. Calls are synchronous and made from one thread at a time.
class SmcTransport {
 public:
  virtual ~SmcTransport() = default;
  // The key's value; nothing when the key is unknown or cannot be read.
  virtual std::optional<SmcValue> readKey(const QByteArray& key) = 0;
  // Writes exactly the key's byte count; false when refused.
  virtual bool writeKey(const QByteArray& key, const QByteArray& bytes) = 0;
  // Every temperature sensor's reading in degrees Celsius (possibly empty).
  virtual QList<double> temperatures() = 0;
  // A name for the fan now at `index` that stays with that fan while devices come, go or are
  // renumbered; empty when there is no such fan. A fixed controller numbers its fans for good.
  virtual QString fanIdentity(int index) { return index >= 0 ? QString::number(index) : QString(); }
};

// A transport that speaks the 80-byte key exchange (the simulated controller does).
class KeyExchangeTransport : public SmcTransport {
 public:
  std::optional<SmcValue> readKey(const QByteArray& key) override;
  bool writeKey(const QByteArray& key, const QByteArray& bytes) override;

 protected:
  // One exchange; false when the call itself fails. `outSize` is how many output bytes were filled.
  virtual bool exchange(const SmcKeyData& in, SmcKeyData& out, uint32_t& outSize) = 0;
};
