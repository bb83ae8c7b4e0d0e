/*
 * Backs the settings pane that arranges badges for the home notch and the lock screen. It holds
 * two badge boards bound to the matching lists in AppSettings, and two preview notches fed from
 * the store's model whose buttons do nothing. Setters write straight to AppSettings, whose signals
 * come back as changed and make QML read the rows again, so the pane keeps no copy of a setting. A
 * timer aligned to the minute drives the clock of the lock preview.
 */
#include "ui/badges/BadgesPane.h"

#include "badges/BadgeRules.h"
#include "l10n/L10n.h"
#include "notch/NotchView.h"
#include "notch/StoreFeed.h"
#include "platform/Clock.h"
#include "settings/AppSettings.h"
#include "ui/badges/BadgeBoarding.h"
#include "ui/settings/StoreLink.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QVariantMap>

namespace {
// One row of the lock screen's options; `trailing` decides which pair of choices rows() puts at
// its end.
struct Option {
  LockContent value;
  const char* symbol;
  const char* trailing;  // "side", "sideFlipped", "own" or ""
};
// Rows appear in this order. "side" and "sideFlipped" give the same left and right choices; an
// empty string gives none.
const Option kOptions[] = {{LockContent::lock, "lock.fill", "side"},
                           {LockContent::battery, "battery.75percent", "sideFlipped"},
                           {LockContent::activity, "waveform", ""},
                           {LockContent::badge, "star.square.on.square", "own"}};

// The previews' buttons: a preview takes no clicks, and whatever reaches it changes nothing.
class QuietActions final : public NotchActions {
 public:
  // Each override is empty on purpose: the previews show live data, so a working button here would
  // act on the user's real asks, timers and files.
  void setExpanded(bool) override {}
  void reply(const AgentAsk&, const AskReply&) override {}
  void showNextToast() override {}
  void showSettings(const QString&) override {}
  void dismissAlert(const JobAlert&) override {}
  void openItem(const WatchItem&) override {}
  void startTimer(int) override {}
  void extendTimer(int) override {}
  void stopTimer() override {}
  void setMirrorOn(bool) override {}
  void pickShelfFiles(bool) override {}
  void quit() override {}
  void openLink(const QUrl&) override {}
  void reveal(const QUrl&) override {}
  void openEvent(const CalEvent&) override {}
  void dismissEvent(const QString&) override {}
  void receiveDrop(const QList<QUrl>&) override {}
  void setShelf(const QList<QUrl>&) override {}
};

// One instance serves both previews. Being static, it outlives any view that keeps a reference to
// it.
QuietActions& quiet() {
  static QuietActions actions;
  return actions;
}

// Items without an icon of their own are skipped. The list is gathered on every call, so a board
// sees the items as they are at that moment.
QList<Badge> itemIcons(StoreLink& store) {
  QList<Badge> out;
  for (const WatchItem& w : store.items())
    if (w.icon) out.append(*w.icon);
  return out;
}
}  // namespace

BadgesPane::BadgesPane(StoreLink& store, QObject* parent)
    : QObject(parent), minute_(new QTimer(this)), store_(store) {
  AppSettings& s = AppSettings::shared();
  // Without a model there is nothing to feed the previews, so neither feeds nor notches are made;
  // boards, signals and clock are set up all the same.
  if (Model* model = store.model()) {
    homeFeed_ = new StoreFeed(*model, this);
    homeIsland_ = new NotchView(s, quiet(), {}, this);
    homeFeed_->attach(*homeIsland_);
    lockFeed_ = new StoreFeed(*model, this);
    lockIsland_ = new NotchView(s, quiet(), {}, this);
    // Set before the feed is attached, so this view is already in lock screen mode when it gets
    // connected to the data.
    lockIsland_->setLockScreen(true);
    lockFeed_->attach(*lockIsland_);
  }
  connect(&store, &StoreLink::notchChanged, this, &BadgesPane::clockChanged);
  // Captures the store by reference and is copied into both boards, so the store must outlive the
  // pane and its children.
  auto alsoUsed = [&store] { return itemIcons(store); };
  home_ =
      new BadgeBoarding([] { return AppSettings::shared().badges(); },
                        [](const QList<Badge>& l) { AppSettings::shared().setBadges(l); }, alsoUsed, this);
  lock_ = new BadgeBoarding([] { return AppSettings::shared().lockBadges(); },
                            [](const QList<Badge>& l) { AppSettings::shared().setLockBadges(l); }, alsoUsed,
                            this);
  // The braced list needs one common type, so a signal can join it just if it is a member of
  // AppSettings with the same signature as the rest.
  for (auto signal :
       {&AppSettings::badgesChanged, &AppSettings::lockBadgesChanged, &AppSettings::lockScreenChanged,
        &AppSettings::lockShowsChanged, &AppSettings::lockOwnBadgesChanged,
        &AppSettings::lockIconRightChanged, &AppSettings::lockBatteryLeftChanged,
        &AppSettings::lockAuthChanged, &AppSettings::sizeChanged})
    connect(&s, signal, this, &BadgesPane::changed);
  // Each board refreshes on its own list's signal, which also covers changes made outside the
  // board.
  connect(&s, &AppSettings::badgesChanged, home_, &BadgeBoarding::refresh);
  connect(&s, &AppSettings::lockBadgesChanged, lock_, &BadgeBoarding::refresh);
  connect(home_, &BadgeBoarding::changed, this, &BadgesPane::changed);
  // The lock preview's clock changes at the start of each minute.
  minute_->setSingleShot(true);
  // Single shot and re-armed with a newly computed wait, so lateness does not add up over the
  // hours. If it fires a little early, the next wait is the short rest of that minute.
  connect(minute_, &QTimer::timeout, this, [this] {
    Q_EMIT clockChanged();
    minute_->start(int(60000 - Clock::instance().now().time().msecsSinceStartOfDay() % 60000));
  });
  // Milliseconds left in the current minute: at 10:15:42.500 the remainder is 42500, so the wait
  // is 17500. Exactly on the minute the remainder is 0 and the wait a full 60000, so it is never
  // zero.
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

// "value" picks between the two choices: false is the first, true the second. For the sides true
// means right, for badges it means a list of their own.
QVariantList BadgesPane::rows() const {
  const AppSettings& s = AppSettings::shared();
  QVariantList out;
  for (const Option& o : kOptions) {
    const QString trailing = QString::fromLatin1(o.trailing);
    bool value = false;
    if (o.value == LockContent::lock) value = s.lockIconRight();
    // The battery setting is stored as "left", the opposite sense of the lock icon's, so it is
    // negated to keep true meaning right in both rows. choose() negates it back.
    if (o.value == LockContent::battery) value = !s.lockBatteryLeft();
    if (o.value == LockContent::badge) value = s.lockOwnBadges();
    QStringList choices;
    // The prefix test catches both "side" and "sideFlipped".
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

// All three must hold: the lock screen is on, it shows badges, and those badges are its own
// instead of the home list.
bool BadgesPane::showLockBoard() const {
  const AppSettings& s = AppSettings::shared();
  return s.lockScreen() && s.lockShows().contains(LockContent::badge) && s.lockOwnBadges();
}

// Changes a copy of the set and writes it back whole. An option that matches no row changes
// nothing.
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

// Takes the same sense of `value` that rows() gives out: true for the battery means right and
// stores lockBatteryLeft as false. The activity row has no choices, so its name is ignored here.
void BadgesPane::choose(const QString& option, bool value) {
  AppSettings& s = AppSettings::shared();
  if (option == rawValue(LockContent::lock)) s.setLockIconRight(value);
  if (option == rawValue(LockContent::battery)) s.setLockBatteryLeft(!value);
  if (option == rawValue(LockContent::badge)) s.setLockOwnBadges(value);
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

// Takes a colon-separated list of desktop names, such as "ubuntu:GNOME", and returns the note if
// one entry is GNOME or KDE in any letter case. Whole entries are compared, so "GNOME-Classic"
// alone does not match; an empty list gives an empty string.
QString BadgesPane::lockNoteFor(const QString& desktop) {
  for (const QString& d : desktop.split(u':', Qt::SkipEmptyParts))
    if (d.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
        d.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
      return L(QStringLiteral("Màn hình khoá của desktop này không hiện mục này"));
  return {};
}

QString BadgesPane::clock() const {
  // The short time without its seconds, which some locales' short format carries.
  QString format = QLocale().timeFormat(QLocale::ShortFormat);
  // Removes the seconds along with the separator before them: "h:mm:ss AP" becomes "h:mm AP" and
  // "HH.mm.ss" becomes "HH.mm". A format without seconds passes unchanged.
  format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
  return QLocale().toString(Clock::instance().now().time(), format.trimmed());
}

// Places the clock 12 below the notch, whatever its height: a height of 32 gives 44. The
// constructor ties notchChanged to clockChanged.
double BadgesPane::clockTop() const {
  return store_.notchHeight() + 12;
}
