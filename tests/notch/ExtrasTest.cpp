// The extras of the wings: badges outside the lock screen, padlock and battery on it.
#include "l10n/L10n.h"
#include "notch/Extras.h"

#include <gtest/gtest.h>

namespace {
// The name goes into the badge's text, which is what names() reads back; `right` picks the wing.
Badge badge(const QString& name, bool right) {
  Badge b;
  b.text = name;
  b.right = right;
  return b;
}

// Badges are listed by their text, the padlock and battery by id. The text is optional and is
// dereferenced here, so each badge in these tests must have one, as badge() ensures.
QStringList names(const QList<NotchExtra>& extras) {
  QStringList out;
  for (const NotchExtra& e : extras) out << (e.kind == NotchExtra::Kind::badge ? *e.badge.text : e.id());
  return out;
}
}  // namespace

TEST(Extras, WingsByScreenAndSettings) {
  const QList<Badge> abc{badge("A", false), badge("B", true), badge("C", false)};
  const BatteryState half{50, false, false};
  struct Case {
    const char* name;
    ExtrasInput in;
    QStringList left, right;
  };
  // The wings mirror each other. From left to right, the left wing runs padlock, badges, battery
  // and the right one battery, badges, padlock, so the battery stays next to the middle and the
  // padlock at the outer end. Badges keep their list order within a wing. In the first row
  // lockShows has no effect, because lockScreen is not set.
  const Case cases[] = {
      {"outside the lock screen only badges",
       {.badges = abc, .lockShows = {LockContent::lock, LockContent::battery}, .battery = half},
       {"A", "C"},
       {"B"}},
      {"lock screen defaults: the padlock alone", {.lockScreen = true, .badges = abc}, {"lock"}, {}},
      {"lock screen with badges, battery right, padlock right",
       {.lockScreen = true,
        .badges = abc,
        .lockShows = {LockContent::lock, LockContent::badge, LockContent::battery},
        .lockIconRight = true,
        .battery = half},
       {"A", "C"},
       {"battery", "B", "lock"}},
      {"battery left sits innermost",
       {.lockScreen = true,
        .badges = abc,
        .lockShows = {LockContent::lock, LockContent::badge, LockContent::battery},
        .lockBatteryLeft = true,
        .battery = half},
       {"lock", "A", "C", "battery"},
       {"B"}},
      {"own empty badge list",
       {.lockScreen = true, .badges = abc, .lockOwnBadges = true, .lockShows = {LockContent::badge}},
       {},
       {}},
      {"no battery state yet", {.lockScreen = true, .lockShows = {LockContent::battery}}, {}, {}},
      {"an attempt brings the padlock back",
       {.lockScreen = true, .lockShows = {}, .flash = AuthEvent::failed(true)},
       {"lock"},
       {}},
  };
  // Both wings are built from the same input, so an extra that lands on the wrong side fails both
  // checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(Extras::left(c.in)), c.left);
    EXPECT_EQ(names(Extras::right(c.in)), c.right);
  }
}

TEST(Extras, PadlockAndBatteryFaces) {
  const QColor white(Qt::white), green(48, 209, 88), red(255, 69, 58);
  struct LockCase {
    std::optional<AuthEvent> flash;
    double iconSize;
    Extras::LockFace face;
  };
  // The symbol is three quarters of the icon size: 20 gives 15 and 16 gives 12. Only a failed
  // attempt adds a text, and its flag chooses between the fingerprint and the password message.
  const LockCase locks[] = {
      {std::nullopt, 20, {"lock.fill", white, "", 15}},
      {std::nullopt, 16, {"lock.fill", white, "", 12}},
      {AuthEvent::success(), 20, {"lock.open.fill", green, "", 15}},
      {AuthEvent::failed(true), 20, {"touchid", red, L("Vân tay không khớp"), 15}},
      {AuthEvent::failed(false), 20, {"lock.fill", red, L("Sai mật khẩu"), 15}},
  };
  for (const LockCase& c : locks)
    EXPECT_EQ(Extras::lock(c.flash, c.iconSize), c.face) << c.face.symbol.toStdString();

  struct BatteryCase {
    BatteryState state;
    QString text;
    QColor color;
  };
  // Red starts at 20 percent, with 21 still white. The last row has both flags set and is green at
  // 5 percent, so that state outranks the low level.
  const BatteryCase batteries[] = {
      {{21, false, false}, "21%", white}, {{20, false, false}, "20%", red}, {{5, true, true}, "5%", green}};
  for (const BatteryCase& c : batteries) {
    const Extras::BatteryFace f = Extras::battery(c.state);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.color, c.color) << c.text.toStdString();
    // The symbol must be the one the battery state itself names, so the face keeps no choice of
    // its own.
    EXPECT_EQ(f.symbol, c.state.symbol());
  }
}
