// Main-thread cost of the device, sensor and system part of one 1 s timer step with every reader
// on (device scan, temperatures, battery, calendar, VPN poll, downloads folder of 300 files), and
// of the brightness read of the 0.15 s level sample. Readers run on fixture trees; background reads land
// between steps.
#include "BenchSupport.h"
#include "platform/Prefs.h"
#include "platform/linux/BluezDevices.h"
#include "platform/linux/UPowerSource.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/SystemStores.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTemporaryDir>

namespace {
QString fixture(const char* sub) {
  return QStringLiteral(QM_FIXTURES "/sysfs/") + QLatin1String(sub);
}

SystemStores::Sources benchSources(const QString& downloads) {
  const QDBusConnection none(QStringLiteral("no-bus"));
  SystemStores::Sources s;
  s.bluetooth = std::make_shared<BluezDevices>(none);
  s.usbRoot = fixture("usb");
  s.temperatures = std::make_shared<HwmonTemperatures>(fixture("hwmon"), fixture("thermal"));
  s.power = std::make_unique<UPowerSource>(none, fixture("power_supply"));
  s.downloads = std::make_unique<DownloadsFolder>(downloads);
  s.brightness = std::make_unique<SysfsBacklight>(fixture("backlight"));
  s.probes = std::make_unique<LiveSystemProbes>();
  return s;
}

struct Bench {
  QTemporaryDir downloads;
  std::unique_ptr<Model> model;
  std::unique_ptr<SystemStores> stores;

  Bench() {
    useBenchHome();
    Prefs::standard().set("addedAgents", true);
    Prefs::standard().set("addedLocalModels", true);
    AppSettings::shared().setDisabled({});
    for (int i = 0; i < 300; ++i)
      writeBenchFile(downloads.path() + QStringLiteral("/file-%1.pdf").arg(i), "x");
    StoreServices services;
    services.playSound = [](SoundEvent) {};
    services.postNotification = [](const Toast&) {};
    model = std::make_unique<Model>(std::move(services));
    stores = std::make_unique<SystemStores>(*model, benchSources(downloads.path()));
  }
};

void BM_SystemStep(benchmark::State& state) {
  Bench b;
  int ticks = 0;
  QDateTime now = QDateTime::currentDateTimeUtc();
  for (auto _ : state) {
    // What the 1 s timer runs of these stores: the per-module step and temperatures inside the
    // tick, then the system checks; then whatever background reads finished is applied.
    b.stores->moduleTick().run(ticks, now);
    b.stores->sensors().updateThermals(now, false, false);
    b.stores->system().watchSystem();
    QCoreApplication::processEvents();
    ++ticks;
    now = now.addSecs(1);
  }
}
BENCHMARK(BM_SystemStep)->Unit(benchmark::kMicrosecond);

// The brightness part of the 0.15 s level sample.
void BM_BrightnessRead(benchmark::State& state) {
  Bench b;
  for (auto _ : state) benchmark::DoNotOptimize(b.stores->brightness());
}
BENCHMARK(BM_BrightnessRead)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv);
}
