// The desktop's light or dark preference through a settings portal served on the test's own bus.
#include "ui/settings/ColorScheme.h"

#include <gtest/gtest.h>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>

namespace {
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  uint scheme = 1;
  bool doubleWrapped = true;

 public Q_SLOTS:
  QDBusVariant Read(const QString& ns, const QString& key) {
    if (ns != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QVariant());
    // Older portals wrap the value in a second variant.
    const QVariant inner = QVariant::fromValue(scheme);
    return doubleWrapped ? QDBusVariant(QVariant::fromValue(QDBusVariant(inner))) : QDBusVariant(inner);
  }
};

bool waitFor(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(30000);
  while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return condition();
}
}  // namespace

TEST(ColorSchemeRules, OnlyOneMeansDark) {
  EXPECT_TRUE(ColorScheme::darkFrom(1u));
  EXPECT_FALSE(ColorScheme::darkFrom(0u));
  EXPECT_FALSE(ColorScheme::darkFrom(2u));
  EXPECT_FALSE(ColorScheme::darkFrom(std::nullopt));
}

TEST(ColorSchemePortal, ReadsThePreferenceAndFollowsItsChanges) {
  // The portal has a connection of its own, as the desktop's portal process would.
  const QString name = QStringLiteral("fake-portal");
  {
    QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    ASSERT_TRUE(portalBus.isConnected());
    FakePortal portal;
    ASSERT_TRUE(portalBus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));

    ColorScheme scheme;
    EXPECT_TRUE(waitFor([&] { return scheme.dark(); }));

    QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                      "org.freedesktop.portal.Settings", "SettingChanged");
    changed << QString("org.freedesktop.appearance") << QString("color-scheme")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u)));
    // Sent again until heard: the bus resolves the portal's owner for the match a little after start.
    EXPECT_TRUE(waitFor([&] { return portalBus.send(changed) && !scheme.dark(); }));
    portalBus.unregisterService("org.freedesktop.portal.Desktop");
  }
  QDBusConnection::disconnectFromBus(name);
}

TEST(ColorSchemePortal, NoPortalMeansLight) {
  ColorScheme scheme;
  QCoreApplication::processEvents();
  EXPECT_FALSE(scheme.dark());
}

#include "ColorSchemeTest.moc"
