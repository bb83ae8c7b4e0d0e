#pragma once
#include "store/SystemStores.h"

// The real sources of the device, sensor and system stores: BlueZ and UPower and NetworkManager on
// the system bus, the kernel's USB, hwmon, thermal and backlight folders, the XDG download folder,
// the calendar files.
SystemStores::Sources liveSystemSources();
