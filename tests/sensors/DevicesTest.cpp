/*
 * Checks how Bluetooth and USB devices turn into one list of rows with an id, a symbol and, where
 * known, a battery level. The conversions are tested on lists made by hand; the full scan joins a
 * scripted Bluetooth source with a folder of USB fixtures, so the result does not depend on the
 * machine. A reader that fails must make the whole scan fail, which is kept apart from finding no
 * devices.
 */
#include "l10n/L10n.h"
#include "sensors/Devices.h"

#include <gtest/gtest.h>

// The name is tried before the type: "AirPods Max" has the type headphones and still gets
// airpodsmax. Without a usable name the type decides, as for K380, and without either the general
// radio symbol is used.
TEST(Devices, SymbolRulesFirstMatchWins) {
  struct Case {
    const char* name;
    std::optional<QString> type;
    const char* symbol;
  };
  const Case cases[] = {
      {"AirPods Max", QStringLiteral("headphones"), "airpodsmax"},
      {"Ana's AirPods Pro", std::nullopt, "airpodspro"},
      {"airpod", std::nullopt, "airpods"},
      {"WH-1000XM4", QStringLiteral("Headset"), "headphones"},
      {"K380", QStringLiteral("keyboard"), "keyboard"},
      {"MX Master", QStringLiteral("mouse"), "computermouse"},
      {"Pad", QStringLiteral("trackpad"), "rectangle.and.hand.point.up.left"},
      {"Boom", QStringLiteral("loudspeaker"), "hifispeaker"},
      {"Pro Controller", QStringLiteral("gamepad"), "gamecontroller"},
      {"Pixel", QStringLiteral("phone"), "iphone"},
      {"Galaxy Watch", std::nullopt, "applewatch"},
      {"Thing", std::nullopt, "dot.radiowaves.left.and.right"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Devices::symbol(QString::fromUtf8(c.name), c.type), QLatin1String(c.symbol)) << c.name;
}

// The address is the key for duplicates, so the second AA:BB is dropped and four inputs give three
// rows. A device without an address takes its name into the id instead.
TEST(Devices, BluetoothDevicesBecomeRowsWithBatteryAndKind) {
  QList<BluetoothDevice> in;
  in << BluetoothDevice{"AA:BB", "Pods", "audio-headset", 12, std::nullopt, std::nullopt}
     << BluetoothDevice{"AA:BB", "Pods again", "", std::nullopt, std::nullopt, std::nullopt}
     << BluetoothDevice{"", "Nameless address", "input-mouse", std::nullopt, std::nullopt, std::nullopt}
     << BluetoothDevice{"CC:DD", "Keys", "input-keyboard", 45, std::nullopt, std::nullopt};
  const QList<Device> out = Devices::fromBluetooth(in);
  ASSERT_EQ(out.size(), 3);  // the repeated address keeps its first entry
  EXPECT_EQ(out[0].id, "bt:AA:BB");
  EXPECT_EQ(out[0].symbol, "headphones");
  EXPECT_EQ(out[0].battery, QStringLiteral("12%"));
  EXPECT_EQ(out[0].lowest, 12);
  EXPECT_EQ(out[0].art, QStringLiteral("icon:audio-headset"));
  EXPECT_EQ(out[1].id, "bt:Nameless address");
  EXPECT_EQ(out[1].symbol, "computermouse");
  // An unknown battery is left absent, so it cannot be mistaken for an empty one.
  EXPECT_FALSE(out[1].battery);
  EXPECT_EQ(out[2].battery, QStringLiteral("45%"));
}

// A last field of 9 leaves a device out even when its name does not say hub, as with "Dock"; 0xef
// does not. A missing port becomes 0 in the id, as in "usb:0:Optical Mouse", and the input order
// is kept.
TEST(Devices, UsbLeavesOutHubsAndNamelessDevices) {
  QList<UsbDevice> in = {{"1-1", "USB Receiver", "Logitech", 0},
                         {"1-2", "4-Port USB 3.0 Hub", "", 9},
                         {"3-1", "Dock", "", 9},
                         {"2-4", "", "", 0},
                         {"", "Optical Mouse", "", 0},
                         {"3-2", "Audio Adapter", "", 0xef},
                         {"2-1.3", "USB Keyboard", "", 0}};
  const QList<Device> out = Devices::fromUsb(in);
  QStringList ids, symbols;
  // The comma operator adds to both lists in one pass, so the same index means the same device in
  // both.
  for (const Device& d : out) ids << d.id, symbols << d.symbol;
  EXPECT_EQ(ids, (QStringList{"usb:1-1:USB Receiver", "usb:0:Optical Mouse", "usb:3-2:Audio Adapter",
                              "usb:2-1.3:USB Keyboard"}));
  EXPECT_EQ(symbols, (QStringList{"cable.connector", "computermouse", "headphones", "keyboard"}));
}

namespace {
// Returns whatever the test has set: no value stands for a failed read, while an empty list would
// mean that nothing is connected.
class ScriptedBluetooth : public BluetoothSource {
 public:
  std::optional<QList<BluetoothDevice>> answer;
  std::optional<QList<BluetoothDevice>> connected() override { return answer; }
};
}  // namespace

TEST(Devices, ScanFailsWhenEitherReaderFails) {
  const QString usb = qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/fixtures/sysfs/usb";
  ScriptedBluetooth bt;
  bt.answer = std::nullopt;
  EXPECT_FALSE(Devices::scan(bt, usb)) << "a failed Bluetooth read is no empty list";

  bt.answer = QList<BluetoothDevice>{{"AA", "Mouse", "input-mouse", 80, std::nullopt, std::nullopt}};
  EXPECT_FALSE(
      Devices::scan(bt, qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/fixtures/sysfs/usb/1-1/product"))
      << "a USB root that is a file cannot be listed";

  const auto ok = Devices::scan(bt, usb);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(ok->isEmpty());
  EXPECT_EQ(ok->first().id, "bt:AA");  // Bluetooth first, then USB
  EXPECT_EQ(ok->last().id, "usb:3-2:Audio Adapter");

  // No USB bus at all is an empty list, not a failure.
  EXPECT_TRUE(Devices::scan(bt, usb + "/missing"));
}
