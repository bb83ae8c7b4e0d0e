#pragma once
#include "smc/SmcTransport.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <chrono>

// A controller with fans that move toward their targets over time, for tests and demonstrations.
// It answers the same key exchange as real hardware, test key included.
class SimulatedSmc : public KeyExchangeTransport {
 public:
  struct Fan {
    int minimum = 1200;
    int maximum = 6000;
    double actual = 0;
    double target = 0;  // used while forced
    bool forced = false;
    int automaticSpeed = 0;  // where the fan settles on its own
  };
  // Real time: every exchange first advances the fans by the time since the previous one.
  explicit SimulatedSmc(bool realTime = false);
  // Two fans, 1200–6000 and 1200–6200 rpm, a few temperatures: the demonstration machine.
  static SimulatedSmc* demo(bool realTime);

  void addFan(const Fan& f);
  QList<Fan>& fans() { return fans_; }
  void setTemperatures(const QList<double>& t) { temps_ = t; }
  QList<double> temperatures() override { return temps_; }
  void advance(double seconds);
  // Keys whose writes are refused, to reproduce a controller that says no.
  void refuseWrites(const QByteArray& key) { refused_.insert(key); }
  void setTestKey(bool present) { testKeyPresent_ = present; }
  int testKey() const { return testKey_; }
  // Every accepted write, as "key=value", in order.
  QStringList writes;

  static constexpr double kSlewPerSecond = 2000;

 protected:
  bool exchange(const SmcKeyData& in, SmcKeyData& out, uint32_t& outSize) override;

 private:
  struct Key {
    QString type;
    QByteArray bytes;
  };
  std::optional<Key> key(const QByteArray& name) const;
  bool apply(const QByteArray& name, const QByteArray& bytes);

  QList<Fan> fans_;
  QList<double> temps_;
  QSet<QByteArray> refused_;
  bool testKeyPresent_ = true;
  int testKey_ = 0;
  bool realTime_;
  std::chrono::steady_clock::time_point last_;
};
