/*
 * Moves a page index through the first-run wizard and turns settings, permissions and store
 * counters into values for QML. Change signals from those sources are forwarded to a few broad
 * signals, after which QML reads the getters again and they compute afresh. Page changes go
 * through setPage(), which then runs entered() for the new page, and the ways out meet in
 * finish().
 */
#include "ui/onboarding/OnboardingView.h"

#include "analytics/Track.h"
#include "fans/FanControl.h"
#include "l10n/L10n.h"
#include "permissions/PermissionList.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "ui/onboarding/ModuleTiles.h"
#include "ui/onboarding/OnboardingGuide.h"
#include "ui/settings/AppearancePane.h"

OnboardingView::OnboardingView(Permissions& permissions, AgentHooks& agents, StoreLink* store,
                               QObject* parent)
    : QObject(parent), permissions_(permissions), agents_(agents), store_(store) {
  AppSettings& s = AppSettings::shared();
  connect(&s, &AppSettings::accentChanged, this, &OnboardingView::lookChanged);
  connect(&s, &AppSettings::customAccentChanged, this, &OnboardingView::lookChanged);
  connect(&s, &AppSettings::sizeChanged, this, &OnboardingView::lookChanged);
  if (store_) connect(store_, &StoreLink::countersChanged, this, &OnboardingView::lookChanged);
  connect(&s, &AppSettings::disabledChanged, this, &OnboardingView::modulesChanged);
  connect(&s, &AppSettings::modulesChanged, this, &OnboardingView::modulesChanged);
  // Switching a module changes both its tile and the set of permissions that matter, so
  // disabledChanged feeds two signals.
  connect(&s, &AppSettings::disabledChanged, this, &OnboardingView::permissionsChanged);
  connect(&s, &AppSettings::systemNotificationsChanged, this, &OnboardingView::permissionsChanged);
  connect(&permissions_, &Permissions::itemsChanged, this, &OnboardingView::permissionsChanged);
}

void OnboardingView::setPage(int page) {
  // Clamping comes before the comparison: on the last page a request for 9 becomes 5, equals page_
  // and ends silently, without a second entered().
  page = std::clamp(page, 0, kLastPage);
  if (page == page_) return;
  page_ = page;
  Q_EMIT pageChanged();
  entered();
}

void OnboardingView::entered() {
  // Both pages show state that can change outside the application, so it is read again on each
  // entry, also when coming back.
  if (page_ == 2) agents_.rescanNow();
  if (page_ == 3) permissions_.refresh();
}

void OnboardingView::shown() {
  // The wizard starts on page 0 without a setPage() call, so entered() does not run for it; this
  // asks for the permissions at that point.
  permissions_.refresh();
}

QString OnboardingView::stepText() const {
  return L(QStringLiteral("Bước {0}/{1}"), page_ + 1, kLastPage + 1);
}

QString OnboardingView::primaryText() const {
  if (page_ == kLastPage) return L(QStringLiteral("Cho tôi xem"));
  // The phone page can be passed without pairing, so its button says "later"; primary() still just
  // moves on to page 5.
  if (page_ == 4) return L(QStringLiteral("Để sau"));
  return L(QStringLiteral("Tiếp"));
}

void OnboardingView::primary() {
  if (page_ == kLastPage)
    finish(QStringLiteral("notch"));
  else
    setPage(page_ + 1);
}

void OnboardingView::back() {
  if (page_ > 0) setPage(page_ - 1);
}

void OnboardingView::finish(const QString& exit) {
  // Recorded before the signal, so whoever handles finished() already finds the wizard marked as
  // done.
  AppSettings::shared().setOnboardingDone(true);
  Track::event(QStringLiteral("onboarding_done"), {});
  Q_EMIT finished(exit);
}

void OnboardingView::setModule(const QString& id, bool on) {
  // An id that fromRaw() does not know changes nothing.
  if (const auto m = ModuleID::fromRaw(id)) AppSettings::shared().set(*m, on);
}

void OnboardingView::fanSwitch(bool on) {
  if (!on) {
    if (fan_) fan_->disable();
  } else if (fanPresent()) {
    Q_EMIT openPane(QStringLiteral("fans"));
  }
  Q_EMIT fanOnChanged();  // the switch shows the controller's state again
}

bool OnboardingView::fanOn() const {
  return fanPresent() && fan_ && fan_->enabled();
}

void OnboardingView::setFanControl(FanControl* control) {
  // Without this the previous controller would go on raising fanOnChanged. fan_ is a QPointer, so
  // a controller deleted elsewhere reads as null here.
  if (fan_) disconnect(fan_, nullptr, this, nullptr);
  fan_ = control;
  if (fan_) connect(fan_, &FanControl::enabledChanged, this, &OnboardingView::fanOnChanged);
  Q_EMIT fanOnChanged();
}

bool OnboardingView::fanPresent() const {
  return Requirement::current().appleSilicon;
}

void OnboardingView::debugJump(const QString& object) {
  if (!object.startsWith(QLatin1String("guide-"))) return;
  bool ok = false;
  const qlonglong n = object.mid(6).toLongLong(&ok);
  if (!ok) return;
  // Clamped while still 64 bits wide, since a huge number cut to int first could land on an
  // arbitrary page. "guide-12" gives 12 and shows page 5; "guide-x" was dropped above.
  setPage(int(std::clamp<qlonglong>(n, 0, kLastPage)));
}

QColor OnboardingView::previewAccent() const {
  return Appearance::previewAccent();
}

QColor OnboardingView::barsColour() const {
  return Appearance::barsColour();
}

int OnboardingView::iconSize() const {
  return AppSettings::shared().iconSize();
}

int OnboardingView::running() const {
  // Without a store the preview shows sample work: two running here and a build mark below.
  return store_ ? store_->working() : 2;
}

bool OnboardingView::buildMark() const {
  return store_ ? store_->alerts() > 0 : true;
}

QVariantList OnboardingView::moduleGroups() const {
  return ModuleTiles::groups();
}

QList<PermCard> OnboardingView::cards() const {
  const AppSettings& s = AppSettings::shared();
  const ModuleList active = s.activeModules();
  const QSet<ModuleID> on(active.begin(), active.end());
  QList<PermCard> out;
  for (const PermItem& i : permissions_.items()) {
    if (!OnboardingGuide::concernsActive(i, on, s.systemNotifications())) continue;
    const PermRow r = PermissionList::row(i);
    PermCard c{i.id, i.title, i.detail, i.symbol, r.tint, r.button, i.state == PermState::granted, {}};
    if (i.state == PermState::checking) c.status = label(PermState::checking);
    // Runs after the checking test so that a reason replaces the checking text as well.
    if (!i.reason.isEmpty()) {
      c.status = i.reason;  // in place of a button that could do nothing here
      c.button.clear();
    }
    out << c;
  }
  return out;
}

QVariantList OnboardingView::permissionCards() const {
  QVariantList out;
  for (const PermCard& c : cards()) out << QVariant::fromValue(c);
  return out;
}

QString OnboardingView::permissionMessage() const {
  // Must come first: an empty permission list also gives no cards, and would otherwise read as
  // "nothing needed" before the items have arrived.
  if (permissions_.items().isEmpty()) return L(QStringLiteral("Đang kiểm tra…"));
  if (cards().isEmpty()) return L(QStringLiteral("Chưa cần cấp quyền nào."));
  return {};
}
