/*
 * Plays the fan helper inside the process by reading and writing a shared SmcTransport directly.
 * Every connection from connectHelper uses the service's transport and mutex, the same pair the
 * store's pool reader can hold, so each access is made under the lock. Results are computed at
 * once, but replies are posted to the event loop after the lock is released.
 */
#include "fans/SimulatedFanService.h"

#include "smc/Fans.h"
#include "smc/HelperProtocol.h"
#include "smc/Smc.h"
#include "smc/SmcTransport.h"

#include <QMutexLocker>
#include <QPointer>
#include <algorithm>

namespace {
class SimulatedConnection : public HelperConnection {
 public:
  SimulatedConnection(std::shared_ptr<SmcTransport> transport, std::shared_ptr<QMutex> lock, QObject* parent)
      : HelperConnection(parent), transport_(std::move(transport)), lock_(std::move(lock)) {}

  void fans(Data reply) override {
    QByteArray json;
    {
      QMutexLocker locker(lock_.get());
      json = Fans::toJson(Fans::read(*transport_));
    }
    // Posted with the connection as receiver, so Qt discards the reply if the connection is
    // destroyed first.
    later([reply, json] { reply(json); });
  }
  void heartbeat(Reply reply) override {
    later([reply] { reply(std::nullopt); });
  }
  void setFan(qint64 index, qint64 rpm, Reply reply) override {
    std::optional<QString> error;
    {
      QMutexLocker locker(lock_.get());
      // The fan is read afresh to get its limits: with a range of 1200 to 6000, a request for 9000
      // writes 6000. The steps stop at the first failure, and manual mode is set before the
      // target. If the target write then fails, the mode is not put back here.
      const QList<FanReading> fans = Fans::read(*transport_);
      const auto fan =
          std::find_if(fans.begin(), fans.end(), [&](const FanReading& f) { return f.index == index; });
      if (fan == fans.end())
        error = HelperProtocol::kFanUnavailable;
      else if (!SMC::writeMode(*transport_, index, true))
        error = HelperProtocol::kRefusedControl;
      else if (!SMC::writeRPM(*transport_, index, std::clamp<qint64>(rpm, fan->minimum, fan->maximum)))
        error = HelperProtocol::kRefusedTarget;
    }
    later([reply, error] { reply(error); });
  }
  void setAuto(qint64 index, Reply reply) override {
    bool ok = false;
    {
      // The index is not looked up first as in setFan; a failed write is what reports a bad
      // request.
      QMutexLocker locker(lock_.get());
      ok = SMC::writeMode(*transport_, index, false);
    }
    later([reply, ok] {
      reply(ok ? std::nullopt : std::optional<QString>(HelperProtocol::kRefusedAutomatic));
    });
  }

 private:
  // A reply never runs inside the call that asked for it, as with the real helper.
  void later(std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); }
  std::shared_ptr<SmcTransport> transport_;
  std::shared_ptr<QMutex> lock_;
};
}  // namespace

SimulatedFanService::SimulatedFanService(std::shared_ptr<SmcTransport> transport,
                                         std::shared_ptr<QMutex> lock)
    : transport_(std::move(transport)), lock_(std::move(lock)) {}

void SimulatedFanService::unregisterService(QObject* context,
                                            std::function<void(std::optional<QString>)> done) {
  QMetaObject::invokeMethod(
      context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
}

HelperConnection* SimulatedFanService::connectHelper(QObject* parent) {
  return new SimulatedConnection(transport_, lock_, parent);
}
