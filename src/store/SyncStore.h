#pragma once
#include "store/Sources.h"
#include "sync/SyncHub.h"
#include "sync/SyncSource.h"

#include <QObject>
#include <QPointer>
#include <memory>

class FanStore;
class Model;
class SensorStore;
class SystemStore;

// Phone sync's place in the store: owns the one hub, hands it what the store shows, and carries the
// phones' answers back into the store. Main thread only.
class SyncStore final : public QObject, public SyncSource {
  Q_OBJECT
 public:
  explicit SyncStore(SyncHub::Deps deps = {}, QObject* parent = nullptr);
  ~SyncStore() override;
  // The application's: announced through Avahi on the system bus, registered as app().
  static std::unique_ptr<SyncStore> forApp();

  SyncHub& hub() { return *hub_; }
  // What the store calls: start, record and publish (handed to the store before it is built).
  std::shared_ptr<PhoneSync> port();
  void startWith(Model& model);
  // Where the machine's health comes from: battery, temperatures and thermal state, fans.
  void setMachine(SystemStore* system, SensorStore* sensors, FanStore* fans);

  // The application's one instance, for the views that show the hub; null in tests and modes
  // without the application.
  static SyncStore* app();
  static void setApp(SyncStore* store);

  // SyncSource over the store.
  QList<ItemState> states() const override;
  QList<WatchItem> items() const override;
  QList<LimitWindow> limits() const override;
  QList<AgentAsk> asks() const override;
  std::optional<BatteryState> battery() const override;
  QList<double> temperatures() const override;
  QList<int> fanSpeeds() const override;
  std::optional<Ticks> cpuTicks() const override;
  std::optional<double> memory() const override;
  int thermalState() const override;
  QString hostName() const override;
  std::optional<WatchItem> agentItem(AgentKind kind, const QList<WatchItem>& items) const override;
  void reply(const AgentAsk& ask, const AskReply& reply) override;
  void startTimer(int minutes) override;
  void stopTimer() override;
  void track(const QString& event) override;

 private:
  std::unique_ptr<ServiceAdvertiser> advertiser_;
  std::unique_ptr<SyncHub> hub_;
  QPointer<Model> model_;
  QPointer<SystemStore> system_;
  QPointer<SensorStore> sensors_;
  QPointer<FanStore> fans_;
};
