#pragma once
#include "fans/HelperConnection.h"

#include <QMutex>
#include <memory>

class SmcTransport;

// The demonstration's fan helper: always installed and approved, it serves the helper's commands
// in this process on the simulated machine the fan reads come from, clamping every target between
// the fan's minimum and maximum as the real helper does. Replies come on a later turn of the loop.
class SimulatedFanService : public FanService {
 public:
  SimulatedFanService(std::shared_ptr<SmcTransport> transport, std::shared_ptr<QMutex> lock);
  Status status() override { return Enabled; }
  std::optional<QString> registerService() override { return std::nullopt; }
  void unregisterService(QObject* context, std::function<void(std::optional<QString>)> done) override;
  QString installCommand() const override { return {}; }
  HelperConnection* connectHelper(QObject* parent) override;

 private:
  std::shared_ptr<SmcTransport> transport_;
  std::shared_ptr<QMutex> lock_;
};
