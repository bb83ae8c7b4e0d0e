#include "ui/badges/BadgesPane.h"

#include "badges/BadgeRules.h"
#include "l10n/L10n.h"
#include "notch/BadgeFace.h"
#include "platform/Clock.h"
#include "settings/AppSettings.h"
#include "ui/badges/BadgeBoarding.h"
#include "ui/settings/StoreLink.h"

#include <QLocale>
#include <QTimer>
#include <QVariantMap>

namespace {
struct Option {
  LockContent value;
  const char* symbol;
  const char* trailing;  // "side", "sideFlipped", "own" or ""
};
const Option kOptions[] = {{LockContent::lock, "lock.fill", "side"},
                           {LockContent::battery, "battery.75percent", "sideFlipped"},
                           {LockContent::activity, "waveform", ""},
                           {LockContent::badge, "star.square.on.square", "own"}};

QList<Badge> itemIcons(StoreLink& store) {
  QList<Badge> out;
  for (const WatchItem& w : store.items())
    if (w.icon) out.append(*w.icon);
  return out;
}
}  // namespace

BadgesPane::BadgesPane(StoreLink& store, QObject* parent) : QObject(parent), minute_(new QTimer(this)) {
  AppSettings& s = AppSettings::shared();
  auto alsoUsed = [&store] { return itemIcons(store); };
  home_ =
      new BadgeBoarding([] { return AppSettings::shared().badges(); },
                        [](const QList<Badge>& l) { AppSettings::shared().setBadges(l); }, alsoUsed, this);
  lock_ = new BadgeBoarding([] { return AppSettings::shared().lockBadges(); },
                            [](const QList<Badge>& l) { AppSettings::shared().setLockBadges(l); }, alsoUsed,
                            this);
  for (auto signal :
       {&AppSettings::badgesChanged, &AppSettings::lockBadgesChanged, &AppSettings::lockScreenChanged,
        &AppSettings::lockShowsChanged, &AppSettings::lockOwnBadgesChanged,
        &AppSettings::lockIconRightChanged, &AppSettings::lockBatteryLeftChanged,
        &AppSettings::lockAuthChanged, &AppSettings::sizeChanged})
    connect(&s, signal, this, &BadgesPane::changed);
  connect(&s, &AppSettings::badgesChanged, home_, &BadgeBoarding::refresh);
  connect(&s, &AppSettings::lockBadgesChanged, lock_, &BadgeBoarding::refresh);
  connect(home_, &BadgeBoarding::changed, this, &BadgesPane::changed);
  // The lock preview's clock changes at the start of each minute.
  minute_->setSingleShot(true);
  connect(minute_, &QTimer::timeout, this, [this] {
    Q_EMIT clockChanged();
    minute_->start(int(60000 - Clock::instance().now().time().msecsSinceStartOfDay() % 60000));
  });
  minute_->start(int(60000 - Clock::instance().now().time().msecsSinceStartOfDay() % 60000));
}

bool BadgesPane::lockScreen() const {
  return AppSettings::shared().lockScreen();
}

void BadgesPane::setLockScreen(bool v) {
  AppSettings::shared().setLockScreen(v);
}

bool BadgesPane::lockAuth() const {
  return AppSettings::shared().lockAuth();
}

void BadgesPane::setLockAuth(bool v) {
  AppSettings::shared().setLockAuth(v);
}

QVariantList BadgesPane::rows() const {
  const AppSettings& s = AppSettings::shared();
  QVariantList out;
  for (const Option& o : kOptions) {
    const QString trailing = QString::fromLatin1(o.trailing);
    bool value = false;
    if (o.value == LockContent::lock) value = s.lockIconRight();
    if (o.value == LockContent::battery) value = !s.lockBatteryLeft();
    if (o.value == LockContent::badge) value = s.lockOwnBadges();
    QStringList choices;
    if (trailing.startsWith(QLatin1String("side"))) choices = {L("Trái"), L("Phải")};
    if (trailing == QLatin1String("own")) choices = {L("Như màn hình chính"), L("Riêng")};
    out.append(QVariantMap{{"option", rawValue(o.value)},
                           {"symbol", QString::fromLatin1(o.symbol)},
                           {"title", title(o.value)},
                           {"on", s.lockShows().contains(o.value)},
                           {"choices", choices},
                           {"value", value}});
  }
  return out;
}

bool BadgesPane::showLockBoard() const {
  const AppSettings& s = AppSettings::shared();
  return s.lockScreen() && s.lockShows().contains(LockContent::badge) && s.lockOwnBadges();
}

void BadgesPane::setShown(const QString& option, bool on) {
  AppSettings& s = AppSettings::shared();
  for (const Option& o : kOptions) {
    if (rawValue(o.value) != option) continue;
    LockContentSet set = s.lockShows();
    if (on)
      set.insert(o.value);
    else
      set.remove(o.value);
    s.setLockShows(set);
  }
}

void BadgesPane::choose(const QString& option, bool value) {
  AppSettings& s = AppSettings::shared();
  if (option == rawValue(LockContent::lock)) s.setLockIconRight(value);
  if (option == rawValue(LockContent::battery)) s.setLockBatteryLeft(!value);
  if (option == rawValue(LockContent::badge)) s.setLockOwnBadges(value);
}

QVariantList BadgesPane::previewSide(bool lockScreen, bool right) const {
  const AppSettings& s = AppSettings::shared();
  if (lockScreen && !s.lockShows().contains(LockContent::badge)) return {};
  const QList<Badge>& list = lockScreen && s.lockOwnBadges() ? s.lockBadges() : s.badges();
  QVariantList out;
  for (const Badge& b : list)
    if (b.right == right) out.append(badgeView(BadgeRules::tileKey(b.id), b, s.accentColor(), s.iconSize()));
  return out;
}

void BadgesPane::debug(const QString& object) {
  home_->debug(object);
  // The lock screen's board is on screen only while the lock screen has badges of its own.
  if (showLockBoard()) lock_->debug(object);
}

void BadgesPane::fresh() {
  home_->fresh();
  lock_->fresh();
}

QString BadgesPane::lockNoteFor(const QString& desktop) {
  for (const QString& d : desktop.split(u':', Qt::SkipEmptyParts))
    if (d.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
        d.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
      return L(QStringLiteral("Màn hình khoá của desktop này không hiện mục này"));
  return {};
}

QString BadgesPane::clock() const {
  return QLocale().toString(Clock::instance().now().time(), QLocale::ShortFormat);
}
