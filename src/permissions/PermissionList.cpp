/*
 * Builds the permissions pane from the permission items, the switched-off modules and the fan
 * helper's state. row() turns one item into display text, sections() sorts the rows into groups,
 * and PermissionPane gathers the inputs and relays their change signals as `changed`. Nothing is
 * cached: each read of `sections` builds the list anew. Button presses come back through act(),
 * which tells the fan row from the others by its id.
 */
#include "permissions/PermissionList.h"

#include "fans/FanControl.h"
#include "l10n/L10n.h"
#include "settings/AppSettings.h"

// QML reads the rows as a list of variants, so each gadget is wrapped by value.
QVariantList PermSection::rowList() const {
  QVariantList out;
  for (const PermRow& r : rows) out << QVariant::fromValue(r);
  return out;
}

namespace PermissionList {

QString tint(PermState s) {
  switch (s) {
    case PermState::granted:
      return QStringLiteral("green");
    case PermState::denied:
      return QStringLiteral("red");
    case PermState::notAsked:
      return QStringLiteral("orange");
    // Covers the states that are neither an answer nor an open question, such as needsApp and
    // checking.
    default:
      return QStringLiteral("grey");
  }
}

PermRow row(const PermItem& item) {
  // Filled by position, so this order must follow the fields of PermRow. A reason given by the
  // item takes the place of the state's label.
  PermRow r{item.id,
            item.title,
            item.detail,
            item.symbol,
            item.reason.isEmpty() ? label(item.state) : item.reason,
            tint(item.state),
            {},
            false,
            false};
  switch (item.state) {
    case PermState::granted:
      r.revoke = true;
      break;
    case PermState::notAsked:
      r.button = L(QStringLiteral("Cho phép"));
      break;
    case PermState::denied:
      r.button = L(QStringLiteral("Mở Cài đặt"));
      break;
    case PermState::needsApp:
      r.button = L(QStringLiteral("Mở ứng dụng"));
      break;
    // No button while the answer is still being worked out.
    case PermState::checking:
      break;
  }
  return r;
}

QList<PermSection> sections(const QList<PermItem>& items, const QSet<ModuleID>& disabled,
                            const FanHelperState& fan, bool activeOnly) {
  PermSection needed{PermItem::Group::needed, L(QStringLiteral("Đang cần")), {}};
  PermSection granted{PermItem::Group::granted, L(QStringLiteral("Đã cấp")), {}};
  PermSection unused{PermItem::Group::unused, L(QStringLiteral("Chưa dùng")), {}};
  for (const PermItem& i : items) {
    // An item without a module cannot be switched off and is sorted by its state alone.
    const bool off = i.module && disabled.contains(*i.module);
    if (off) {
      // A switched-off module's item lands here even when its permission is granted; with
      // activeOnly it is dropped.
      if (!activeOnly) unused.rows << row(i);
    } else {
      (i.state == PermState::granted ? granted : needed).rows << row(i);
    }
  }
  // Unlike the items, a fan helper that is not enabled gets no row at all, not even under unused.
  if (fan.present && !activeOnly && fan.enabled) {
    PermRow r;
    r.id = QStringLiteral("fanHelper");
    r.title = L(QStringLiteral("Trợ lý quạt"));
    r.detail = L(QStringLiteral("Điều khiển quạt có thể làm hỏng phần cứng nếu dùng sai."));
    r.symbol = QStringLiteral("fan.fill");
    // `available` is tested first and wins when needsApproval is set too.
    r.badge = fan.available       ? L(QStringLiteral("Đã cho phép"))
              : fan.needsApproval ? L(QStringLiteral("Chưa cấp"))
                                  : L(QStringLiteral("Chưa kiểm tra"));
    r.tint = QStringLiteral("grey");
    // The same condition decides in act() whether the pane opens or the helper is registered;
    // change both together so the button does what it says.
    r.button = (fan.available || fan.needsApproval) ? L(QStringLiteral("Mở Cài đặt hệ thống"))
                                                    : L(QStringLiteral("Bật trợ lý quạt"));
    r.fan = true;
    (fan.available ? granted : needed).rows << r;
  }
  QList<PermSection> out;
  // This order is the order on screen.
  for (PermSection* s : {&needed, &granted, &unused})
    if (!s->rows.isEmpty()) out << *s;
  return out;
}

}  // namespace PermissionList

PermissionPane::PermissionPane(Permissions& permissions, QObject* parent)
    : QObject(parent), permissions_(permissions) {
  connect(&permissions_, &Permissions::itemsChanged, this, &PermissionPane::changed);
  // Switching a module on or off moves its rows between sections without the items themselves
  // changing.
  connect(&AppSettings::shared(), &AppSettings::disabledChanged, this, &PermissionPane::changed);
}

QVariantList PermissionPane::sections() const {
  QVariantList out;
  for (const PermSection& s :
       PermissionList::sections(permissions_.items(), AppSettings::shared().disabled(), fanState(), false))
    out << QVariant::fromValue(s);
  return out;
}

void PermissionPane::setFanControl(FanControl* control, bool present) {
  // Drops the previous controller's connections; otherwise it would go on triggering `changed`,
  // and setting the same controller twice would connect it twice.
  if (fan_) disconnect(fan_, nullptr, this, nullptr);
  fan_ = control;
  fanPresent_ = present;
  if (fan_) {
    // One signal for each controller value that fanState() reads.
    connect(fan_, &FanControl::enabledChanged, this, &PermissionPane::changed);
    connect(fan_, &FanControl::availableChanged, this, &PermissionPane::changed);
    connect(fan_, &FanControl::needsApprovalChanged, this, &PermissionPane::changed);
  }
  Q_EMIT changed();
}

FanHelperState PermissionPane::fanState() const {
  // The default state has present = false, so without a controller sections() adds no fan row. The
  // QPointer also turns null when the controller is destroyed.
  if (!fan_) return {};
  return {fanPresent_, fan_->enabled(), fan_->available(), fan_->needsApproval()};
}

void PermissionPane::act(const QString& id) {
  // Must match the id sections() gives the fan row; any other id is passed on as a permission.
  if (id != QLatin1String("fanHelper")) {
    permissions_.request(id);
    return;
  }
  if (!fan_) return;
  if (fan_->available() || fan_->needsApproval())
    Q_EMIT openPane(QStringLiteral("fans"));
  else
    fan_->registerHelper();
}
