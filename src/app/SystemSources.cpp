/*
 * Creates the live sources and returns them in one bundle that holds them through smart pointers.
 */
#include "app/SystemSources.h"

#include "model/CalendarSource.h"
#include "platform/Paths.h"
#include "platform/linux/BluezDevices.h"
#include "platform/linux/NetworkMonitors.h"
#include "platform/linux/UPowerSource.h"

SystemStores::Sources liveSystemSources() {
  SystemStores::Sources s;
  s.bluetooth = std::make_shared<BluezDevices>();
  s.temperatures = std::make_shared<HwmonTemperatures>();
  s.power = std::make_unique<UPowerSource>();
  s.network = systemNetworkMonitor();
  s.downloads = std::make_unique<DownloadsFolder>(Paths::downloads());
  s.brightness = std::make_unique<SysfsBacklight>();
  // The probes get a plain pointer to the monitor, so `network` has to be assigned first.
  s.probes = std::make_unique<LiveSystemProbes>(s.network.get());
  s.calendar = std::make_unique<CalendarSource>();
  return s;
}
