/*
 * Backs a settings page with values that live elsewhere, so the object holds no copy of them. Most
 * getters read AppSettings at the moment of the call and the matching setters write straight back
 * to it; the page hears of the result when AppSettings signals and the constructor's connections
 * pass that on as changed. The statistics switch and the Jitsi server list are kept in Prefs
 * instead, and their setters emit changed themselves.
 */
#include "ui/settings/BehaviourPane.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "model/CalEvent.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"

#include <QRegularExpression>
#include <cmath>

namespace BehaviourRules {
// Truncates rather than rounds, so 12.9 shows as 12 and -0.5 as 0. NaN and infinity are turned
// into 0 first, because converting them to qint64 is undefined.
QString numberLabel(const QString& source, double value) {
  const double whole = std::isfinite(value) ? std::trunc(value) : 0;
  return L(source).replace(QStringLiteral("{0}"), QString::number(qint64(whole)));
}
}  // namespace BehaviourRules

namespace {
const QString kAnalyticsOff = QStringLiteral("analytics.off");
}

// Eight setting signals feed the one changed signal, so a change to one setting makes QML read
// every property notified by it again. A new setting shown here needs its signal in this list, or
// the page keeps the old value when it is changed elsewhere.
BehaviourPane::BehaviourPane(QObject* parent) : QObject(parent) {
  AppSettings& s = AppSettings::shared();
  for (auto signal :
       {&AppSettings::expandModeChanged, &AppSettings::hoverDelayChanged, &AppSettings::hapticsChanged,
        &AppSettings::systemLoadChanged, &AppSettings::systemNotificationsChanged,
        &AppSettings::doneAfterChanged, &AppSettings::limitWarnChanged, &AppSettings::menuBarIconChanged})
    connect(&s, signal, this, &BehaviourPane::changed);
  // The labels are translated when they are read, so a language change has to announce them again
  // although no value has moved.
  connect(L10nNotifier::instance(), &L10nNotifier::changed, this, &BehaviourPane::changed);
}

int BehaviourPane::expandMode() const {
  return int(AppSettings::shared().expandMode());
}
// Other indexes are dropped before the cast, so a selector's -1 for "no choice" does not reach the
// settings as an enum value. Index 0 is the mode for which hover() is true.
void BehaviourPane::setExpandMode(int i) {
  if (i == 0 || i == 1) AppSettings::shared().setExpandMode(ExpandMode(i));
}
double BehaviourPane::hoverDelay() const {
  return AppSettings::shared().hoverDelay();
}
void BehaviourPane::setHoverDelay(double v) {
  AppSettings::shared().setHoverDelay(v);
}
// The delay is stored in seconds and shown in milliseconds: 0.25 becomes 250.
QString BehaviourPane::delayLabel() const {
  return BehaviourRules::numberLabel(QStringLiteral("Độ trễ {0} ms"), hoverDelay() * 1000);
}
bool BehaviourPane::haptics() const {
  return AppSettings::shared().haptics();
}
void BehaviourPane::setHaptics(bool v) {
  AppSettings::shared().setHaptics(v);
}
bool BehaviourPane::systemLoad() const {
  return AppSettings::shared().systemLoad();
}
void BehaviourPane::setSystemLoad(bool v) {
  AppSettings::shared().setSystemLoad(v);
}
bool BehaviourPane::systemNotifications() const {
  return AppSettings::shared().systemNotifications();
}
void BehaviourPane::setSystemNotifications(bool v) {
  AppSettings::shared().setSystemNotifications(v);
}
double BehaviourPane::doneAfter() const {
  return AppSettings::shared().doneAfter();
}
void BehaviourPane::setDoneAfter(double v) {
  AppSettings::shared().setDoneAfter(v);
}
QString BehaviourPane::doneLabel() const {
  return BehaviourRules::numberLabel(QStringLiteral("Báo xong khi chạy từ {0} giây"), doneAfter());
}
double BehaviourPane::limitWarn() const {
  return AppSettings::shared().limitWarn();
}
void BehaviourPane::setLimitWarn(double v) {
  AppSettings::shared().setLimitWarn(v);
}
QString BehaviourPane::limitLabel() const {
  return BehaviourRules::numberLabel(QStringLiteral("Cảnh báo giới hạn ở {0}%"), limitWarn());
}
bool BehaviourPane::menuBarIcon() const {
  return AppSettings::shared().menuBarIcon();
}
void BehaviourPane::setMenuBarIcon(bool v) {
  AppSettings::shared().setMenuBarIcon(v);
}
// The stored flag has the opposite sense of the property, and a missing key counts as false, so
// statistics are on until they are switched off.
bool BehaviourPane::statistics() const {
  return !Prefs::standard().boolean(kAnalyticsOff).value_or(false);
}
// The opt-out is written before the queue is cleared. The signal is emitted by hand because the
// constructor connects nothing from Prefs.
void BehaviourPane::setStatistics(bool on) {
  Prefs::standard().set(kAnalyticsOff, !on);
  if (!on) Track::queue().clear();
  Q_EMIT changed();
}

QString BehaviourPane::jitsiServers() const {
  return Prefs::standard()
      .stringArray(QString::fromLatin1(kJitsiHostsKey))
      .value_or(QStringList())
      .join(u", ");
}

void BehaviourPane::setJitsiServers(const QString& text) {
  // A run of separators counts as one, so "a.example, b.example;c.example" gives three parts.
  // Skipping empty parts also drops those left by a separator at either end.
  static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
  const QStringList hosts = jitsiHosts(text.split(separators, Qt::SkipEmptyParts));
  if (hosts.isEmpty())
    Prefs::standard().remove(QString::fromLatin1(kJitsiHostsKey));
  else
    Prefs::standard().set(QString::fromLatin1(kJitsiHostsKey), hosts);
  // Emitted even when nothing usable was typed, so that the field reads back what is stored
  // instead of keeping the raw text.
  Q_EMIT changed();
}
