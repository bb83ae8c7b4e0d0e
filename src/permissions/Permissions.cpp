#include "permissions/Permissions.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Scheduler.h"

#include <QPointer>

QString rawValue(PermState s) {
  switch (s) {
    case PermState::granted:
      return QStringLiteral("granted");
    case PermState::denied:
      return QStringLiteral("denied");
    case PermState::notAsked:
      return QStringLiteral("notAsked");
    case PermState::checking:
      return QStringLiteral("checking");
    case PermState::needsApp:
      return QStringLiteral("needsApp");
  }
  return {};
}

QString label(PermState s) {
  switch (s) {
    case PermState::granted:
      return L(QStringLiteral("Đã cho phép"));
    case PermState::denied:
      return L(QStringLiteral("Đã từ chối"));
    case PermState::notAsked:
      return L(QStringLiteral("Chưa cấp"));
    case PermState::checking:
      return L(QStringLiteral("Đang kiểm tra…"));
    case PermState::needsApp:
      return L(QStringLiteral("Chưa kiểm tra"));
  }
  return {};
}

bool Permissions::claimCheck(QSet<QString>& inFlight, const QString& id) {
  if (inFlight.contains(id)) return false;
  inFlight.insert(id);
  return true;
}

QList<PermItem> PermItem::updating(const QList<PermItem>& items, const QString& id, PermState state) {
  QList<PermItem> out = items;
  for (PermItem& i : out)
    if (i.id == id) i.state = state;
  return out;
}

namespace {
const QString kNotifications = QStringLiteral("notifications");
const QString kCamera = QStringLiteral("camera");
const QString kLogin = QStringLiteral("login");

void log(const QString& line) {
  appLog(QStringLiteral("permissions.log"), line);
}
}  // namespace

Permissions::Permissions(PermissionSystem& system, QObject* parent) : QObject(parent), system_(system) {}

Permissions::~Permissions() {
  for (quint64 h : std::as_const(recheckTimers_)) Scheduler::instance().cancel(h);
}

int Permissions::grantedCount() const {
  int n = 0;
  for (const PermItem& i : items_)
    if (i.state == PermState::granted) ++n;
  return n;
}

std::optional<PermItem> Permissions::item(const QString& id) const {
  for (const PermItem& i : items_)
    if (i.id == id) return i;
  return std::nullopt;
}

void Permissions::assign(QList<PermItem> items) {
  QHash<QString, PermState> before;
  for (const PermItem& i : std::as_const(items_))
    if (!before.contains(i.id)) before.insert(i.id, i.state);
  items_ = std::move(items);
  Q_EMIT itemsChanged();
  for (const PermItem& i : std::as_const(items_)) {
    if (i.state != PermState::granted) continue;
    const auto old = before.find(i.id);
    if (old != before.end() && (*old == PermState::notAsked || *old == PermState::denied))
      Track::event(QStringLiteral("permission_granted"), {{QStringLiteral("perm"), i.id}});
  }
}

void Permissions::setState(const QString& id, PermState state, const QString& reason) {
  QList<PermItem> next = PermItem::updating(items_, id, state);
  for (PermItem& i : next)
    if (i.id == id) i.reason = reason;
  if (next != items_) assign(std::move(next));
}

void Permissions::setHint(const QString& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Q_EMIT hintChanged();
}

void Permissions::refresh() {
  QHash<QString, PermState> previous;
  QHash<QString, QString> reasons;
  for (const PermItem& i : std::as_const(items_)) {
    previous.insert(i.id, i.state);
    reasons.insert(i.id, i.reason);
  }

  QList<PermItem> next;
  next.append({kNotifications, L(QStringLiteral("Thông báo")),
               L(QStringLiteral("Báo khi tác vụ xong hoặc có lỗi.")), QStringLiteral("bell.badge.fill"),
               std::nullopt, previous.value(kNotifications, PermState::notAsked),
               QStringLiteral("notifications"), reasons.value(kNotifications)});
  const PermState camera = system_.camera();
  next.append({kCamera, L(QStringLiteral("Gương camera")), L(QStringLiteral("Xem camera trước khi vào họp")),
               QStringLiteral("camera.fill"), ModuleID(ModuleID::mirror), camera, QStringLiteral("camera"),
               camera == PermState::notAsked ? L(QStringLiteral("Không tìm thấy camera")) : QString()});
  next.append({kLogin, L(QStringLiteral("Mở cùng hệ thống")), L(QStringLiteral("Tự chạy khi đăng nhập.")),
               QStringLiteral("power"), std::nullopt,
               system_.loginItem() ? PermState::granted : PermState::notAsked, QString()});

  if (next != items_) {
    QStringList parts;
    for (const PermItem& i : std::as_const(next)) parts << i.id + u'=' + rawValue(i.state);
    log(parts.join(u' '));
    assign(std::move(next));
  }

  system_.notificationServer(this, [self = QPointer<Permissions>(this)](bool present) {
    // No server to ask: nothing was refused, there is simply no one to show notifications.
    if (self)
      self->setState(kNotifications, present ? PermState::granted : PermState::denied,
                     present ? QString() : L(QStringLiteral("Không tìm thấy dịch vụ thông báo")));
  });
}

void Permissions::request(const QString& id) {
  const auto found = item(id);
  Track::event(QStringLiteral("permission_request"), {{QStringLiteral("perm"), id}});
  if (!found) return;
  if (found->state == PermState::denied) {
    openSettings(id);
    return;
  }
  if (id == kLogin) {
    system_.setLoginItem(true);
    refresh();
    return;
  }
  // No device: nothing to allow yet. Say so; the re-checks below pick up one plugged in.
  if (id == kCamera && system_.camera() == PermState::notAsked)
    setHint(L(QStringLiteral("Không tìm thấy camera")));
  // Nothing here can be asked for: the desktop grants these by itself, so look again.
  refreshUntilGranted(id);
}

void Permissions::revoke(const QString& id) {
  if (id == kLogin) {
    system_.setLoginItem(false);
    refresh();
    return;
  }
  openSettings(id);
  refresh();
}

void Permissions::openSettings(const QString& id) {
  const auto found = item(id);
  const bool opened = found && !found->panel.isEmpty() && system_.openPanel(found->panel);
  setHint(opened ? QString() : L(QStringLiteral("Mở phần cài đặt của máy để đổi quyền này.")));
  refreshSoon();
}

void Permissions::refreshSoon() {
  if (soon_) return;
  soon_ = true;
  Scheduler::instance().after(kRecheckSeconds, this, [this] {
    soon_ = false;
    refresh();
  });
}

void Permissions::refreshUntilGranted(const QString& id) {
  refresh();
  rechecks_.insert(id, 0);
  if (recheckTimers_.contains(id)) return;  // the running loop starts its count again
  recheckTimers_.insert(id, Scheduler::instance().repeat(kRecheckSeconds, this, [this, id] {
    refresh();
    const auto now = item(id);
    int& n = rechecks_[id];
    if ((now && now->state == PermState::granted) || ++n >= kRechecks) {
      Scheduler::instance().cancel(recheckTimers_.take(id));
      rechecks_.remove(id);
    }
  }));
}
