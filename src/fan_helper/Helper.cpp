/*
 * Sets fan modes and speeds through the SMC transport and tracks in forced_ which fans it holds,
 * so that it can hand them back. setFan() adds a fan once a heartbeat and the heat guard allow it;
 * automatic() and release() take one out after the mode write succeeds, or when its device has
 * gone. After construction the set changes only through remember(), which also rewrites the state
 * file. watchdog() is meant to be called repeatedly, as it releases the fans when heartbeats stop
 * or heat rises.
 */
#include "fan_helper/Helper.h"

#include "smc/Fans.h"
#include "smc/HelperProtocol.h"
#include "smc/Smc.h"
#include "smc/SmcTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>

using namespace HelperProtocol;

namespace {
constexpr qint64 kMaxStateFile = 64 * 1024;

// A file that is absent, too large or unreadable gives an empty set, and then no manual fan is
// taken for ours.
QSet<QString> loadState(const QString& path) {
  QSet<QString> out;
  if (path.isEmpty()) return out;
  QFile f(path);
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxStateFile || !f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) out.insert(QString::fromUtf8(line.trimmed()));
  return out;
}
}  // namespace

// noClientSince_ calls the member now_, which works because the class declares now_ earlier and
// members are initialised in that order.
Helper::Helper(SmcTransport& smc, Now now, QString stateFile)
    : smc_(smc), now_(std::move(now)), noClientSince_(now_()), stateFile_(std::move(stateFile)) {
  // Only fans an earlier run of ours left manual are taken back: another fan controller's stay its own.
  const QSet<QString> ours = loadState(stateFile_);
  bool others = false;
  for (const auto& f : Fans::read(smc_)) {
    if (!f.forced) continue;
    const QString id = smc_.fanIdentity(f.index);
    if (ours.contains(id)) {
      forced_.insert(id);
      continue;
    }
    others = true;
    std::fprintf(stderr, "Fan %d (%s) is under manual control by another fan controller; left alone\n",
                 f.index, qPrintable(id));
  }
  // A run that ended abnormally may have left the test key set too.
  const auto test = SMC::read(smc_, "Ftst");
  // With another controller's manual fan present the key may be that controller's, so it is not
  // claimed and releaseTestKey() leaves it alone.
  testKeySet_ = !others && test && SMC::integer(*test).value_or(0) != 0;
  automaticAll();
  // Written even if nothing was released, so that listed fans no longer manual leave the file.
  saveState();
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
  // Tested before the heat flag because lost sensors set both, and the caller should get the more
  // exact reason.
  if (sensorsUnavailable_) return kSensorsUnavailable;
  if (heatTripped_) return kHeatPaused;
  const auto list = Fans::read(smc_);
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const FanReading& f) { return f.index == index; });
  if (it == list.end()) return kFanUnavailable;
  const QString id = smc_.fanIdentity(it->index);
  bool wroteTest = false;
  const bool unlocked = SMC::unlockIfPresent(smc_, &wroteTest);
  // Keeps an earlier claim on the key when this call did not need to write it.
  testKeySet_ = testKeySet_ || wroteTest;
  // A fan without an identity could not be remembered, and so not handed back later; it is
  // refused.
  if (id.isEmpty() || !unlocked || !SMC::writeMode(smc_, index, true)) {
    releaseTestKey();
    return kRefusedControl;
  }
  // Recorded before the speed is written: the fan is already manual, and automatic() below acts
  // only on remembered fans.
  remember(id, true);
  // With limits of 1200 and 5000, a request for 800 becomes 1200 and one for 9000 becomes 5000.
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

// `index` as the caller's latest listing numbers it (the listing was read just before).
bool Helper::automatic(qint64 index) {
  const QString id = index >= 0 && index <= kHighestFan ? smc_.fanIdentity(int(index)) : QString();
  // A fan we do not hold counts as success without a write, which leaves another controller's
  // setting untouched.
  if (id.isEmpty() || !forced_.contains(id)) return true;
  if (!SMC::writeMode(smc_, index, false)) return false;
  remember(id, false);
  releaseTestKey();
  return true;
}

void Helper::automaticAll() {
  // release() removes from forced_, so the loop walks a copy. A fan that refuses the write stays
  // in the set and is tried again on the next call.
  const auto snapshot = forced_;
  for (const QString& id : snapshot)
    if (forced_.contains(id)) release(id);
  releaseTestKey();
}

std::optional<int> Helper::indexOf(const QString& identity) {
  const auto num = SMC::read(smc_, "FNum");  // also lists the devices afresh
  const int count = std::min(num ? SMC::integer(*num).value_or(0) : 0, Fans::kMaxFans);
  for (int i = 0; i < count; ++i)
    if (smc_.fanIdentity(i) == identity) return i;
  return std::nullopt;
}

bool Helper::release(const QString& identity) {
  const auto index = indexOf(identity);
  if (!index) {
    // Its device is gone; when it comes back its driver starts it in its own mode.
    std::fprintf(stderr, "Forced fan %s has gone\n", qPrintable(identity));
    remember(identity, false);
    return true;
  }
  if (*index > kHighestFan || !SMC::writeMode(smc_, *index, false)) return false;
  remember(identity, false);
  return true;
}

QSet<qint64> Helper::forced() {
  QSet<qint64> out;
  for (const QString& id : forced_)
    if (const auto i = indexOf(id)) out.insert(*i);
  return out;
}

void Helper::remember(const QString& identity, bool forced) {
  const bool changed = forced ? !forced_.contains(identity) : forced_.contains(identity);
  // Repeated setFan() calls on a held fan stop here and do not rewrite the file.
  if (!changed) return;
  if (forced)
    forced_.insert(identity);
  else
    forced_.remove(identity);
  saveState();
}

void Helper::saveState() {
  if (stateFile_.isEmpty()) return;
  QStringList ids(forced_.begin(), forced_.end());
  ids.sort();
  // QSaveFile replaces the old file only on commit, so a failed write leaves the previous list in
  // place.
  QSaveFile f(stateFile_);
  if (!f.open(QIODevice::WriteOnly) || f.write(ids.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 ||
      !f.commit())
    std::fprintf(stderr, "Could not write %s\n", qPrintable(stateFile_));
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
  // Trips at 95 and holds until the reading falls below 85: 96 trips, 90 stays tripped, 84 clears,
  // and 90 after that is fine. Lost sensors also trip it, so their return must show less than 85.
  heatTripped_ = heatTripped_ ? *h >= kRelease : *h >= kTrip;
  if (heatTripped_) automaticAll();
}

bool Helper::watchdog() {
  updateHeatGuard();
  const double now = now_();
  if (heatTripped_ || !lastHeartbeat_ || Fans::heartbeatExpired(*lastHeartbeat_, now)) automaticAll();
  // A fan that would not go back to automatic keeps the helper running, so later passes can retry
  // it.
  return clients_ == 0 && forced_.isEmpty() && now - noClientSince_ >= idleExit_;
}

void Helper::clientGone() {
  clients_ = std::max(0, clients_ - 1);
  noClientSince_ = now_();
  // Any client leaving clears the heartbeat, so those still connected must send a new one before
  // setFan() works again.
  lastHeartbeat_.reset();
  automaticAll();
}
