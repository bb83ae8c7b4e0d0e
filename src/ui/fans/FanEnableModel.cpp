/*
 * Turns the fan helper's state into texts and visibility flags and its buttons into calls on the
 * controller; a second model sums up the readings for the settings pane. In the first, the timer
 * and the application's return to the front both ask the controller to refresh, and its signals
 * come back as one changed signal that makes the view read again. A press while the helper is off
 * only deals with consent; confirm() is what calls enable(). The second computes its values from
 * the attached store at each read. Both hold their source in a QPointer, so a destroyed one reads
 * as none.
 */
#include "ui/fans/FanEnableModel.h"

#include "sensors/Thermals.h"

#include "fans/FanControl.h"
#include "fans/FanNotch.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"

#include <QGuiApplication>
#include <cmath>

FanEnableModel::FanEnableModel(QObject* parent) : QObject(parent) {
  timer_ = Scheduler::instance().repeat(kPoll, this, [this] { poll(); });
  // Coming back to the application (after installing, for example) reads the state at once.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive && control_) control_->refreshStatus();
    });
}

FanEnableModel::~FanEnableModel() {
  Scheduler::instance().cancel(timer_);
}

void FanEnableModel::setControl(FanControl* c) {
  if (c == control_) return;
  // The old controller may live on after the swap; without this its signals would still refresh a
  // model that no longer shows it.
  if (control_) control_->disconnect(this);
  control_ = c;
  if (control_) {
    for (auto signal : {&FanControl::enabledChanged, &FanControl::availableChanged,
                        &FanControl::needsApprovalChanged, &FanControl::statusChanged})
      connect(control_, signal, this, &FanEnableModel::changed);
    // Refreshes before changed is emitted below, so the view's first read already sees the new
    // controller's current state.
    poll();
  }
  Q_EMIT changed();
}

void FanEnableModel::poll() {
  if (control_) control_->refreshStatus();
}

bool FanEnableModel::enabled() const {
  // True implies that control_ is set. The getters below rely on this: they test enabled() first
  // and then use control_ without a check of their own.
  return control_ && control_->enabled();
}

bool FanEnableModel::dotGreen() const {
  return enabled() && control_->available();
}

QString FanEnableModel::stateText() const {
  if (!enabled()) return L(QStringLiteral("Trợ lý quạt đang tắt"));
  // The order matters here and in buttonText() and pressMain(): availability is tested before
  // approval, so a usable helper is never reported as waiting. Keep the three in step, or the
  // button's label and its effect will differ.
  if (control_->available()) return L(QStringLiteral("Trợ lý quạt đang bật"));
  if (control_->needsApproval()) return L(QStringLiteral("Trợ lý quạt cần được cho phép"));
  return L(QStringLiteral("Trợ lý quạt chưa sẵn sàng"));
}

QString FanEnableModel::buttonText() const {
  if (!enabled()) return consent_ == Confirming ? QString() : L(QStringLiteral("Bật trợ lý quạt"));
  if (control_->available()) return L(QStringLiteral("Tắt"));
  if (control_->needsApproval()) return L(QStringLiteral("Mở Cài đặt hệ thống"));
  return L(QStringLiteral("Bật trợ lý quạt"));
}

QString FanEnableModel::status() const {
  return control_ ? control_->status() : QString();
}

bool FanEnableModel::showWarning() const {
  // The small form warns whenever the helper is off. The footer form does so only during
  // confirmation: with footer_ set, Idle gives false and Confirming gives true.
  return !enabled() && !(footer_ && consent_ != Confirming);
}

bool FanEnableModel::showApprovalHint() const {
  return enabled() && !footer_ && !control_->available() && control_->needsApproval();
}

bool FanEnableModel::showRegisterButton() const {
  // Counterpart of showApprovalHint(): for an enabled but unavailable helper in the small form,
  // exactly one of the two is true, decided by needsApproval().
  return enabled() && !footer_ && !control_->available() && !control_->needsApproval();
}

bool FanEnableModel::showEnableButton() const {
  return !enabled() && consent_ != Confirming && !footer_;
}

bool FanEnableModel::showCommand() const {
  // commandAsked_ is not reset when the helper becomes available, so availability is tested here
  // to hide the command.
  return enabled() && !control_->available() && commandAsked_;
}

QString FanEnableModel::installCommand() const {
  return control_ ? control_->installCommand() : QString();
}

void FanEnableModel::advance() {
  consent_ = consent_ == Idle ? Confirming : Consented;
  Q_EMIT changed();
}

void FanEnableModel::pressMain() {
  if (!control_) return;
  if (!enabled()) {
    if (consent_ != Confirming) advance();
  } else if (control_->available()) {
    control_->disable();
  } else if (control_->needsApproval()) {
    openSystemSettings();
  } else {
    registerHelper();
  }
}

void FanEnableModel::cancel() {
  // Going back to Idle hides the confirmation and brings the enable button back.
  consent_ = Idle;
  Q_EMIT changed();
}

void FanEnableModel::confirm() {
  advance();
  if (control_) control_->enable();
}

void FanEnableModel::registerHelper() {
  if (!control_) return;
  control_->registerHelper();
  // Availability is read right after the call: if registering did not make the helper usable, the
  // install command is shown for the user to run.
  commandAsked_ = !control_->available();
  Q_EMIT changed();
}

void FanEnableModel::openSystemSettings() {
  // Approval here is membership of the helper's group: the command says how.
  commandAsked_ = true;
  Q_EMIT changed();
}

// The pane.

QObject* FanPaneModel::storeObject() const {
  return store_;
}

FanPaneModel::FanPaneModel(QObject* parent) : QObject(parent) {
  // The tint depends on two settings, the accent and the custom colour, and either one can change
  // it alone.
  connect(&AppSettings::shared(), &AppSettings::accentChanged, this, &FanPaneModel::changed);
  connect(&AppSettings::shared(), &AppSettings::customAccentChanged, this, &FanPaneModel::changed);
}

QColor FanPaneModel::accent() const {
  return AppSettings::shared().accentColor().value_or(QColor(Qt::cyan));
}

void FanPaneModel::setStoreObject(QObject* store) {
  if (store == store_) return;
  if (store_) store_->disconnect(this);
  store_ = store;
  // Another kind of object is kept but not listened to. The getters repeat this cast, so they then
  // answer as if there were no store.
  if (auto* s = qobject_cast<FanStore*>(store)) {
    connect(s, &FanStore::fansChanged, this, &FanPaneModel::changed);
    connect(s, &FanStore::thermalsChanged, this, &FanPaneModel::changed);
    connect(s, &FanStore::fanUnavailableChanged, this, &FanPaneModel::changed);
  }
  Q_EMIT changed();
}

std::optional<std::pair<QString, double>> FanPaneModel::hottest() const {
  const auto* s = qobject_cast<FanStore*>(store_);
  if (!s) return std::nullopt;
  std::optional<std::pair<QString, double>> best;
  // Readings outside 5 to 125 °C, both ends included, do not count. Of 130, 71 and 64 the result
  // is 71; between equal readings the first one stays.
  for (const auto& t : s->thermals())
    if (t.celsius >= 5 && t.celsius <= 125 && (!best || t.celsius > best->second)) best = {t.name, t.celsius};
  return best;
}

QString FanPaneModel::temperatureText() const {
  const auto h = hottest();
  // Rounding is for display only: 84.6 shows as 85° while temperatureTone() still says orange,
  // since it compares the unrounded value with 85.
  return h ? QString::number(std::lround(h->second)) + QStringLiteral("°") : QStringLiteral("\u2014");
}

QString FanPaneModel::temperatureTone() const {
  const auto h = hottest();
  if (!h) return {};
  return h->second >= 85   ? QStringLiteral("red")
         : h->second >= 60 ? QStringLiteral("orange")
                           : QStringLiteral("green");
}

QString FanPaneModel::temperatureTooltip() const {
  const auto h = hottest();
  return h ? h->first : QString();
}

QStringList FanPaneModel::fanSummaries() const {
  QStringList out;
  const auto* s = qobject_cast<FanStore*>(store_);
  if (!s) return out;
  const int count = int(s->fans().size());
  for (const auto& f : s->fans()) {
    // An unavailable fan is passed on without a reading, so its last known speed is not presented
    // as current. The final flag marks a fan standing at 0 that is not forced.
    const bool unavailable = s->fanUnavailable().contains(f.index);
    out << FanNotch::name(count, f.index) + QLatin1Char(' ') +
               FanNotch::valueText(unavailable ? std::nullopt : std::optional<int>(f.actual), f.forced,
                                   f.actual == 0 && !f.forced);
  }
  return out;
}

void FanPaneModel::setSensorsOpen(bool open) {
  if (open == sensorsOpen_) return;
  sensorsOpen_ = open;
  Q_EMIT changed();
}

QString FanPaneModel::sensorsHeader() const {
  const auto* s = qobject_cast<FanStore*>(store_);
  // Counts single sensors, while sensorRows() gives grouped lines, so the number can be higher
  // than the rows below it.
  return L(QStringLiteral("Cảm biến")) + QStringLiteral(" (") +
         QString::number(s ? s->thermals().size() : 0) + QLatin1Char(')');
}

QVariantList FanPaneModel::sensorRows() const {
  QVariantList out;
  const auto* s = qobject_cast<FanStore*>(store_);
  if (!s) return out;
  // The die sensors as one "Chip" range line whose tooltip lists each of them.
  for (const Thermals::GroupedSensor& g : Thermals::grouped(s->thermals())) {
    QVariantMap row;
    row.insert(QStringLiteral("name"), g.name);
    row.insert(QStringLiteral("value"), g.value);
    row.insert(QStringLiteral("details"), g.details);
    out << row;
  }
  return out;
}

bool FanPaneModel::noFans() const {
  const auto* s = qobject_cast<FanStore*>(store_);
  // A missing store counts as having no fans, so the view needs no case of its own for it.
  return !s || s->fans().isEmpty();
}

bool FanPaneModel::noSensors() const {
  const auto* s = qobject_cast<FanStore*>(store_);
  return !s || s->thermals().isEmpty();
}

QString FanEnableModel::t(const QString& source) const {
  return L10n::text(source, L10n::current());
}

QString FanPaneModel::t(const QString& source) const {
  return L10n::text(source, L10n::current());
}
