#pragma once
#include <QObject>
#include <functional>

#include <systemd/sd-bus.h>

class QSocketNotifier;

// Holds a logind "delay" sleep inhibitor and hears PrepareForSleep on the system bus: before the
// machine sleeps `beforeSleep` runs, then the inhibitor is released so sleep may go on; after wake
// a new inhibitor is taken.
class SleepWatch : public QObject {
  Q_OBJECT
 public:
  explicit SleepWatch(std::function<void()> beforeSleep, QObject* parent = nullptr);
  ~SleepWatch() override;
  // False when the system bus or logind cannot be reached.
  bool start();
  bool holdsInhibitor() const { return inhibitor_ >= 0; }

 private:
  static int onSignal(sd_bus_message* m, void* self, sd_bus_error* error);
  bool inhibit();
  void process();

  std::function<void()> beforeSleep_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  int inhibitor_ = -1;
};
