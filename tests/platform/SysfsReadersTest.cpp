#include "platform/Backlight.h"
#include "platform/Temperatures.h"
#include "platform/UsbDevices.h"
#include "platform/linux/UPowerSource.h"

#include <gtest/gtest.h>
#include <QDBusConnection>

namespace {
QString tree(const QString& sub) {
  return qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/fixtures/sysfs/" + sub;
}
}  // namespace

TEST(Hwmon, ReadsLabelledSensorsWithLimitsAndSkipsZonesHwmonNames) {
  const QList<TemperatureSensor> all = HwmonTemperatures(tree("hwmon"), tree("thermal")).read();
  QStringList names;
  for (const auto& s : all) names << s.name;
  // hwmon10 after hwmon3 (number order); the acpitz zone is already read through hwmon; a temp
  // file that is not a number is left out; the x86_pkg_temp zone has no hwmon twin.
  EXPECT_EQ(names, (QStringList{"coretemp Package id 0", "coretemp Core 0", "nvme Composite", "nvme temp2",
                                "acpitz temp1", "amdgpu edge", "x86_pkg_temp"}));
  EXPECT_DOUBLE_EQ(all[0].celsius, 52.0);
  EXPECT_EQ(all[0].high, 80.0);
  EXPECT_EQ(all[0].critical, 100.0);
  EXPECT_DOUBLE_EQ(all[2].celsius, 41.85);
  EXPECT_FALSE(all[5].high);
  EXPECT_EQ(all[6].high, 90.0);  // the passive trip
  EXPECT_EQ(all[6].critical, 105.0);
  EXPECT_TRUE(HwmonTemperatures(tree("missing"), tree("missing")).read().isEmpty());

  // Present when either tree has a temperature input; a tree of other devices has none.
  EXPECT_TRUE(HwmonTemperatures(tree("hwmon"), tree("missing")).present());
  EXPECT_TRUE(HwmonTemperatures(tree("missing"), tree("thermal")).present());
  EXPECT_FALSE(HwmonTemperatures(tree("backlight"), tree("missing")).present());
  EXPECT_FALSE(HwmonTemperatures(tree("missing"), tree("missing")).present());
}

TEST(Backlight, PrefersFirmwareAndRefusesAZeroMaximum) {
  SysfsBacklight b(tree("backlight"));
  ASSERT_TRUE(b.brightness());
  EXPECT_DOUBLE_EQ(*b.brightness(), 0.2);
  EXPECT_TRUE(b.device().endsWith("acpi_video0"));
  EXPECT_FALSE(SysfsBacklight(tree("backlight-broken")).brightness());
  EXPECT_FALSE(SysfsBacklight(tree("missing")).brightness());
}

TEST(Usb, ListsDevicesNotInterfacesOrRootHubs) {
  const auto usb = UsbDevices::read(tree("usb"));
  ASSERT_TRUE(usb);
  QStringList locations;
  for (const UsbDevice& d : *usb) locations << d.location;
  EXPECT_EQ(locations, (QStringList{"1-1", "1-2", "2-1.3", "2-4", "3-1", "3-2"}));
  EXPECT_EQ(usb->first().product, "USB Receiver");
  EXPECT_EQ(usb->first().manufacturer, "Logitech");
  EXPECT_EQ(usb->at(1).deviceClass, 9);
  EXPECT_EQ(usb->at(5).deviceClass, 0xef);
  EXPECT_EQ(UsbDevices::read(tree("missing")), QList<UsbDevice>{});
  EXPECT_FALSE(UsbDevices::read(tree("usb/1-1/product")));
}

TEST(PowerSourceFallback, ReadsTheKernelFolderWithoutUPower) {
  // A bus connection to nowhere: UPower cannot answer, so the folder is read.
  UPowerSource source(QDBusConnection(QStringLiteral("nobody")), tree("power_supply"));
  EXPECT_FALSE(source.usingUPower());
  const auto r = source.read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->current, 76);
  EXPECT_EQ(r->maximum, 100);
  EXPECT_FALSE(r->charging);
  EXPECT_FALSE(r->onAdapter);
}
