/*
 * Drives fans through a helper service, one tick per set of readings. A tick opens the connection
 * if needed, sends a heartbeat, confirms once that the helper answers, then applies each fan's
 * choice. Replies arrive later, so connection callbacks check with current() that their connection
 * is still the live one. activeSent_ and lastTarget_ record what was sent, acknowledged_ what was
 * accepted; close() clears them, which makes the next connection send everything afresh. A failed
 * connection leads to at most one automatic repair of the registration per launch.
 */
#include "fans/FanControl.h"

#include "fans/HelperConnection.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "platform/Scheduler.h"
#include "smc/HelperProtocol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
const QString kChoicesKey = QStringLiteral("fanChoices");
const QString kEnabledKey = QStringLiteral("fanControlEnabled");
QString hintLine() {
  return QStringLiteral("\n") + L(QStringLiteral("Hãy tắt rồi bật lại trợ lý quạt trong mục Quạt."));
}
QString registrationFailed(const QString& why) {
  return L(QStringLiteral("Không đăng ký được trợ lý quạt: {0}"), why);
}
}  // namespace

FanControl::FanControl(FanService* service, bool backendPresent, QObject* parent)
    : QObject(parent), service_(service), backendPresent_(backendPresent) {
  Prefs& prefs = Prefs::standard();
  enabled_ = backendPresent_ && prefs.boolean(kEnabledKey).value_or(false);
  // enabled_ is set first because setChoices() may register the helper: choices_ is still empty,
  // so a stored fixed or sensor choice counts as newly needing control.
  if (const auto data = prefs.data(kChoicesKey))
    if (const auto decoded = FanChoiceCoding::decode(*data)) setChoices(*decoded);
  refreshStatus();
  const auto stored = prefs.string(QString::fromLatin1(kMarkerKey));
  // Catches a helper that was already registered by a different build; a registration made just
  // above has stored the current marker and is skipped.
  if (enabled_ && service_->status() == FanService::Enabled && !repairedThisLaunch_ && markerStale(stored, marker()))
    repair(false);
}

FanControl::~FanControl() {
  delete connection_.data();
}

QString FanControl::installCommand() const {
  return service_->installCommand();
}

void FanControl::setStatus(const QString& s, bool refusal) {
  refusal_ = refusal;
  if (s == status_) return;
  status_ = s;
  Q_EMIT statusChanged();
}

void FanControl::setHot(bool hot) {
  if (hot == hot_) return;
  hot_ = hot;
  Q_EMIT hotChanged();
}

void FanControl::setChoices(const FanChoices& choices) {
  const bool before = FanChoiceCoding::needsControl(choices_);
  choices_ = choices;
  save();
  Q_EMIT choicesChanged();
  // Registers on the change from no controlled fan to at least one; going from one fixed speed to
  // another doesn't.
  if (enabled_ && !before && FanChoiceCoding::needsControl(choices_)) registerHelper();
}

void FanControl::setChoice(int index, const FanChoice& choice) {
  FanChoices next = choices_;
  next.insert(index, choice);
  setChoices(next);
}

void FanControl::save() {
  // Choices that can't be encoded remove the stored value, so an older map isn't loaded at the
  // next start.
  if (const auto bytes = FanChoiceCoding::encode(choices_))
    Prefs::standard().set(kChoicesKey, *bytes);
  else
    Prefs::standard().remove(kChoicesKey);
}

void FanControl::refreshStatus() {
  const auto s = service_->status();
  if ((s == FanService::RequiresApproval) != needsApproval_) {
    needsApproval_ = !needsApproval_;
    Q_EMIT needsApprovalChanged();
  }
  if ((s == FanService::Enabled) != available_) {
    available_ = !available_;
    Q_EMIT availableChanged();
  }
}

void FanControl::registerHelper() {
  if (!enabled_) return;
  refreshStatus();
  if (available_) return;
  const auto error = service_->registerService();
  if (!error) {
    Prefs::standard().set(QString::fromLatin1(kMarkerKey), marker());
    refreshStatus();
    setStatus({});
    return;
  }
  refreshStatus();
  setStatus(needsApproval_ ? QString() : registrationFailed(*error));
}

void FanControl::enable() {
  if (!backendPresent_) return;
  if (!enabled_) {
    enabled_ = true;
    Q_EMIT enabledChanged();
  }
  Prefs::standard().set(kEnabledKey, true);
  const bool registered = service_->status() == FanService::Enabled;
  // Switching on again after this launch's repair counts as a manual request and passes the
  // once-per-launch limit.
  if (repairedThisLaunch_ && registered) {
    repair(true);
  } else if (registered && markerStale(Prefs::standard().string(QString::fromLatin1(kMarkerKey)), marker())) {
    repair(false);
  } else {
    registerHelper();
  }
}

void FanControl::disable() {
  // Cleared first, because automatic()'s reply closes the connection just when no choice needs
  // control.
  setChoices({});
  restoreAutomaticAndClose();
  if (enabled_) {
    enabled_ = false;
    Q_EMIT enabledChanged();
  }
  Prefs::standard().set(kEnabledKey, false);
  setStatus({});
  refreshStatus();
}

// Unregisters and registers the service again. repairing_ keeps connectHelper() out until the
// asynchronous unregistration ends, and repairedThisLaunch_ is set before the attempt, so a
// connection that fails afterwards can't start an endless series of repairs.
void FanControl::repair(bool manual) {
  if (repairing_ || !enabled_ || service_->status() != FanService::Enabled) return;
  if (!manual && repairedThisLaunch_) return;
  repairedThisLaunch_ = true;
  repairing_ = true;
  close();
  service_->unregisterService(this, [this](std::optional<QString> error) {
    auto failed = [this](const QString& why) {
      refreshStatus();
      repairing_ = false;
      setStatus(needsApproval_ ? QString() : registrationFailed(why) + hintLine());
    };
    if (error) return failed(*error);
    // Control may have been disabled while unregistering ran; the service then stays unregistered.
    if (!enabled_) {
      repairing_ = false;
      return;
    }
    if (const auto again = service_->registerService()) return failed(*again);
    Prefs::standard().set(QString::fromLatin1(kMarkerKey), marker());
    refreshStatus();
    // Must be cleared before connectHelper(), which returns while a repair is running.
    repairing_ = false;
    if (needsApproval_) {
      setStatus({});
      return;
    }
    connectHelper();
    if (!lastFans_.isEmpty()) tick(lastFans_, lastSensors_);
  });
}

void FanControl::connectHelper() {
  if (connection_ || !available_ || repairing_) return;
  HelperConnection* c = service_->connectHelper(this);
  QPointer<HelperConnection> guard(c);
  QObject::connect(c, &HelperConnection::invalidated, this, [this, guard](const QString& reason) {
    if (!current(guard)) return;
    close();
    if (enabled_) connectionFailed(reason);
  });
  connection_ = c;
}

HelperConnection* FanControl::remote() const {
  return connection_.data();
}

void FanControl::close() {
  if (connection_) {
    connection_->disconnect(this);
    connection_->deleteLater();
    connection_ = nullptr;
  }
  helperAnswered_ = false;
  heartbeatID_.reset();
  pendingAuto_ = 0;
  lastTarget_.clear();
  activeSent_.clear();
  acknowledged_.clear();
}

// refreshStatus() comes first, since a missing approval explains the failure and isn't shown as an
// error. The first failure of a launch tries a repair; later ones add the hint to switch the
// helper off and on.
void FanControl::connectionFailed(const QString& message) {
  refreshStatus();
  close();
  if (needsApproval_) {
    setStatus({});
    return;
  }
  QString text = L(QStringLiteral("Không kết nối được trợ lý quạt: {0}"), message);
  if (!repairedThisLaunch_) {
    setStatus(text);
    repair(false);
    return;
  }
  setStatus(text + hintLine());
}

void FanControl::sendHeartbeat() {
  HelperConnection* c = remote();
  if (!c || heartbeatID_) return;
  // The id pairs a reply with its timeout. Whichever comes first resets heartbeatID_, and the
  // other then finds a different id and does nothing; without it, an old timer could fail a newer
  // heartbeat.
  const QUuid id = QUuid::createUuid();
  heartbeatID_ = id;
  QPointer<HelperConnection> guard(c);
  c->heartbeat([this, guard, id](std::optional<QString> text) {
    if (!current(guard) || heartbeatID_ != id) return;
    heartbeatID_.reset();
    if (text)
      connectionFailed(*text);
    else if (!refusal_)  // a refusal stays until the next command's answer
      setStatus({});
  });
  Scheduler::instance().after(kHeartbeatTimeout, this, [this, guard, id] {
    if (!current(guard) || heartbeatID_ != id) return;
    heartbeatID_.reset();
    connectionFailed(QStringLiteral("no reply"));
  });
}

void FanControl::tick(const QList<FanReading>& fans, const QList<ThermalReading>& sensors) {
  lastFans_ = fans;
  lastSensors_ = sensors;
  // Checked before enabled_ and hot_, so forced fans are handed back in those states too.
  if (!FanChoiceCoding::needsControl(choices_)) {
    restoreAutomaticAndClose();
    return;
  }
  if (!enabled_ || hot_ || fans.isEmpty()) return;
  connectHelper();
  HelperConnection* c = remote();
  if (!c) return;
  sendHeartbeat();
  // The helper gives fans back on its own (lost heartbeat, heat, sleep): a fan read as no longer
  // forced is sent its target again.
  for (const FanReading& f : fans)
    if (!f.forced && acknowledged_.remove(f.index)) activeSent_.remove(f.index);
  if (helperAnswered_) {
    apply(fans, sensors);
    return;
  }
  QPointer<HelperConnection> guard(c);
  // Until the helper has returned a readable fan list on this connection, no speed is sent.
  c->fans([this, guard, fans, sensors](const QByteArray& data) {
    if (!current(guard)) return;
    if (!Fans::fromJson(data)) {
      connectionFailed(QStringLiteral("no reply"));
      return;
    }
    helperAnswered_ = true;
    apply(fans, sensors);
  });
}

// Linear between the two temperatures and flat outside them. For 1200 to 6000 rpm with startsAt 50
// and maximumAt 80, 65 degrees gives t = 0.5 and 3600 rpm.
int FanControl::curveTarget(const FanReading& fan, const FanChoice& c, double celsius) {
  if (c.maximumAt > c.startsAt) {
    double t = (celsius - c.startsAt) / (c.maximumAt - c.startsAt);
    t = t <= 0 ? 0 : std::min(t, 1.0);
    return int(std::lround(fan.minimum + (fan.maximum - fan.minimum) * t));
  }
  // With no rising range, the division is avoided and maximumAt acts as a switch from minimum to
  // maximum speed.
  return celsius >= c.maximumAt ? fan.maximum : fan.minimum;
}

void FanControl::apply(const QList<FanReading>& fans, const QList<ThermalReading>& sensors) {
  for (const FanReading& fan : fans) {
    const FanChoice c = choice(fan.index);
    if (c.kind == FanChoice::Fixed) {
      set(fan, c.rpm);
    } else if (c.kind == FanChoice::Sensor) {
      const auto it = std::find_if(sensors.begin(), sensors.end(),
                                   [&](const ThermalReading& r) { return r.name == c.name; });
      // Without its sensor reading the fan keeps the last target sent.
      if (it == sensors.end()) continue;
      int target = curveTarget(fan, c, it->celsius);
      if (lastTarget_.contains(fan.index)) {
        const int k = lastTarget_.value(fan.index);
        // Limits each tick to a tenth of the range: 1200 to 6000 allows 480, so a jump from 1200
        // to 6000 reaches 1680 first. At least 1 keeps a narrow range moving. A fan with no last
        // target isn't limited.
        const int step = std::max(1, int(std::floor((fan.maximum - fan.minimum) * 0.1)));
        target = std::clamp(target, k - step, k + step);
      }
      set(fan, std::clamp(target, fan.minimum, fan.maximum));
    } else if (activeSent_.contains(fan.index)) {
      // Forgotten before the command goes out, so the next tick doesn't send it again.
      activeSent_.remove(fan.index);
      acknowledged_.remove(fan.index);
      lastTarget_.remove(fan.index);
      automatic(fan.index);
    }
  }
}

void FanControl::set(const FanReading& fan, int rpm) {
  // clamp() needs ordered bounds, hence the inner max when a fan reports a maximum below its
  // minimum.
  const int target = std::clamp(rpm, fan.minimum, std::max(fan.minimum, fan.maximum));
  if (activeSent_.contains(fan.index) && lastTarget_.value(fan.index) == target) return;
  // Recorded before the reply, so ticks in the meantime don't repeat the same target.
  lastTarget_.insert(fan.index, target);
  activeSent_.insert(fan.index);
  HelperConnection* c = remote();
  if (!c) return;
  QPointer<HelperConnection> guard(c);
  const int index = fan.index;
  c->setFan(index, target, [this, guard, index](std::optional<QString> text) {
    if (!current(guard)) return;
    if (!text) {
      // The fan may have gone back to automatic while this reply was under way.
      if (activeSent_.contains(index)) acknowledged_.insert(index);
      setStatus({});
      Q_EMIT commandAcknowledged();
      return;
    }
    // Forgetting the fan makes a later tick send it again, though after a heat refusal hot_ holds
    // ticks back first.
    acknowledged_.remove(index);
    lastTarget_.remove(index);
    activeSent_.remove(index);
    if (*text == HelperProtocol::kHeatPaused) {
      setHot(true);
      setStatus(L(QStringLiteral("Quạt đã về tự động vì máy quá nóng")), true);
      Q_EMIT overheated();
    } else {
      setStatus(*text, true);
    }
  });
}

void FanControl::automatic(int index) {
  HelperConnection* c = remote();
  if (!c) {
    close();
    return;
  }
  // Counts unanswered commands so that the connection closes after the last reply, not with
  // hand-backs still under way.
  ++pendingAuto_;
  QPointer<HelperConnection> guard(c);
  c->setAuto(index, [this, guard](std::optional<QString> text) {
    if (!current(guard)) return;
    --pendingAuto_;
    if (text) {
      setStatus(*text, true);
    } else {
      refusal_ = false;
      Q_EMIT commandAcknowledged();
    }
    if (!FanChoiceCoding::needsControl(choices_) && pendingAuto_ == 0) close();
  });
}

void FanControl::restoreAutomaticAndClose() {
  // Works on a copy, because automatic() can lead to close(), which empties activeSent_; the check
  // in the loop then skips the rest.
  const auto sent = activeSent_;
  for (int index : sent) {
    if (!activeSent_.contains(index)) continue;
    activeSent_.remove(index);
    acknowledged_.remove(index);
    lastTarget_.remove(index);
    automatic(index);
  }
  if (pendingAuto_ == 0) close();
}

QString FanControl::marker() {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  const QDateTime modified = exe.exists() ? exe.lastModified() : QDateTime();
  const double seconds = modified.isValid() ? double(modified.toMSecsSinceEpoch()) / 1000.0 : 0.0;
  return QCoreApplication::applicationVersion() + QLatin1Char(':') + L10n::describe(seconds);
}

bool FanControl::markerStale(const std::optional<QString>& stored, const QString& current) {
  return !stored || *stored != current;
}

std::optional<QString> FanControl::selfTestFailure() {
  if (FanChoiceCoding::needsControl({})) return QStringLiteral("empty map");
  if (FanChoiceCoding::needsControl({{0, FanChoice::automatic()}, {1, FanChoice::automatic()}}))
    return QStringLiteral("automatic map");
  if (!FanChoiceCoding::needsControl({{0, FanChoice::automatic()}, {1, FanChoice::fixed(1200)}}))
    return QStringLiteral("fixed map");
  if (!markerStale(QStringLiteral("old"), QStringLiteral("new")) || markerStale(marker(), marker()) ||
      !markerStale(std::nullopt, marker()))
    return QStringLiteral("marker");
  return std::nullopt;
}
