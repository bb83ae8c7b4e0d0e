#include "fan_helper/Helper.h"

#include "smc/Fans.h"
#include "smc/HelperProtocol.h"
#include "smc/Smc.h"
#include "smc/SmcTransport.h"

#include <algorithm>

using namespace HelperProtocol;

Helper::Helper(SmcTransport& smc, Now now) : smc_(smc), now_(std::move(now)), noClientSince_(now_()) {
  for (const auto& f : Fans::read(smc_))
    if (f.forced) forced_.insert(f.index);
  // A run that ended abnormally may have left the test key set too.
  const auto test = SMC::read(smc_, "Ftst");
  testKeySet_ = test && SMC::integer(*test).value_or(0) != 0;
  automaticAll();
}

Helper::~Helper() {
  automaticAll();
}

QByteArray Helper::fans() {
  return Fans::toJson(Fans::read(smc_));
}

void Helper::heartbeat() {
  lastHeartbeat_ = now_();
}

std::optional<QString> Helper::setFan(qint64 index, qint64 rpm) {
  if (!lastHeartbeat_ || Fans::heartbeatExpired(*lastHeartbeat_, now_())) return kHeartbeatExpired;
  updateHeatGuard();
  if (sensorsUnavailable_) return kSensorsUnavailable;
  if (heatTripped_) return kHeatPaused;
  const auto list = Fans::read(smc_);
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const FanReading& f) { return f.index == index; });
  if (it == list.end()) return kFanUnavailable;
  bool wroteTest = false;
  const bool unlocked = SMC::unlockIfPresent(smc_, &wroteTest);
  testKeySet_ = testKeySet_ || wroteTest;
  if (!unlocked || !SMC::writeMode(smc_, index, true)) {
    releaseTestKey();
    return kRefusedControl;
  }
  forced_.insert(index);
  const qint64 target = std::min<qint64>(it->maximum, std::max<qint64>(it->minimum, rpm));
  if (SMC::writeRPM(smc_, index, target)) return std::nullopt;
  automatic(index);
  return kRefusedTarget;
}

std::optional<QString> Helper::setAuto(qint64 index) {
  const auto list = Fans::read(smc_);
  if (std::none_of(list.begin(), list.end(), [&](const FanReading& f) { return f.index == index; }))
    return kFanUnavailable;
  return automatic(index) ? std::nullopt : std::optional<QString>(kRefusedAutomatic);
}

bool Helper::automatic(qint64 index) {
  if (!forced_.contains(index)) return true;
  if (index > kHighestFan || !SMC::writeMode(smc_, index, false)) return false;
  forced_.remove(index);
  releaseTestKey();
  return true;
}

void Helper::automaticAll() {
  const auto snapshot = forced_;
  for (qint64 index : snapshot) {
    if (!forced_.contains(index) || index > kHighestFan) continue;
    if (SMC::writeMode(smc_, index, false)) forced_.remove(index);
  }
  releaseTestKey();
}

// The controller's test key is put back once no fan is held any more.
void Helper::releaseTestKey() {
  if (testKeySet_ && forced_.isEmpty() && SMC::lockIfPresent(smc_)) testKeySet_ = false;
}

void Helper::updateHeatGuard() {
  const auto h = Fans::hottest(smc_);
  if (!h) {
    sensorsUnavailable_ = true;
    heatTripped_ = true;
    automaticAll();
    return;
  }
  sensorsUnavailable_ = false;
  heatTripped_ = heatTripped_ ? *h >= kRelease : *h >= kTrip;
  if (heatTripped_) automaticAll();
}

bool Helper::watchdog() {
  updateHeatGuard();
  const double now = now_();
  if (heatTripped_ || !lastHeartbeat_ || Fans::heartbeatExpired(*lastHeartbeat_, now)) automaticAll();
  return clients_ == 0 && forced_.isEmpty() && now - noClientSince_ >= idleExit_;
}

void Helper::clientGone() {
  clients_ = std::max(0, clients_ - 1);
  noClientSince_ = now_();
  lastHeartbeat_.reset();
  automaticAll();
}
