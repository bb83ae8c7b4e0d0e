/*
 * Keeps a list of permission rows and moves each one between states. refresh() rebuilds the list
 * from the direct answers of system_, publishes it through assign(), then starts slower checks
 * whose callbacks patch rows when they answer. request(), revoke() and openSettings() act on one
 * row by its id, whose prefix or whole value picks the branch, and mostly end in another look at
 * the system. The in-flight set and the timer hashes hold at most one running check, timeout or
 * re-check loop per id.
 */
#include "permissions/Permissions.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Scheduler.h"

#include <QDir>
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
  // Reached only by a value outside the enum. With no default case, a compiler can warn about a
  // state missing from the switch.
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

// The caller must take the id out of the set when its check ends, or later claims for it keep
// failing.
bool Permissions::claimCheck(QSet<QString>& inFlight, const QString& id) {
  if (inFlight.contains(id)) return false;
  inFlight.insert(id);
  return true;
}

// An unknown id gives back an equal list, which setState() relies on to see that nothing changed.
QList<PermItem> PermItem::updating(const QList<PermItem>& items, const QString& id, PermState state) {
  QList<PermItem> out = items;
  for (PermItem& i : out)
    if (i.id == id) i.state = state;
  return out;
}

namespace {
const QString kNotifications = QStringLiteral("notifications");
const QString kCalendar = QStringLiteral("calendar");
const QString kCamera = QStringLiteral("camera");
const QString kLogin = QStringLiteral("login");
// A prefix, not a whole id: "ae." plus "com.apple.Music" names a row, and id.mid(3) gives the
// target back.
const QString kAutomation = QStringLiteral("ae.");
const QString kScript = QStringLiteral("js.");

void log(const QString& line) {
  appLog(QStringLiteral("permissions.log"), line);
}

// The usage events name the browsers' rows as one kind.
QVariantMap perm(const QString& id) {
  return {{QStringLiteral("perm"), id.startsWith(kScript) ? QStringLiteral("browser") : id}};
}

QString yesNo(bool b) {
  return b ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

const QList<Permissions::AutomationTarget>& Permissions::automationTargets() {
  static const QList<AutomationTarget> list{
      {QStringLiteral("com.spotify.client"), QStringLiteral("Spotify")},
      {QStringLiteral("com.apple.Music"), QStringLiteral("Music")},
      {QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")},
      {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
      {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Microsoft Edge")},
      {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
      {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
  };
  return list;
}

Permissions::Permissions(PermissionSystem& system, QObject* parent) : QObject(parent), system_(system) {}

Permissions::~Permissions() {
  // The timer callbacks capture the raw this pointer, so none of these may fire after destruction.
  for (quint64 h : std::as_const(recheckTimers_)) Scheduler::instance().cancel(h);
  for (quint64 h : std::as_const(automationTimeouts_)) Scheduler::instance().cancel(h);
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

// Publishes a new list and reports fresh grants. items_ is replaced before the signal, so a slot
// reading items() sees the new rows. The event needs a step from notAsked or denied to granted: a
// camera row going notAsked to granted sends one, while an automation row going checking to
// granted, as after each refresh(), sends none. Rows absent from the old list send none either.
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
      Track::event(QStringLiteral("permission_granted"), perm(i.id));
  }
}

// Leaving out the reason clears the row's old one. assign() runs only if some field differs, so
// repeated answers emit no signal.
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

// Rows are built in a fixed order. Those answered later carry over their previous state, so the
// list does not fall back to a default while the callbacks are pending.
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
  // The calendar row uses the folder as its panel; as an absolute path it makes openSettings()
  // show the file manager instead of a settings page.
  const CalendarAccess calendar = system_.calendar();
  next.append(
      {kCalendar, L(QStringLiteral("Lịch")), L(QStringLiteral("Hiện sự kiện sắp tới.")),
       QStringLiteral("calendar"), ModuleID(ModuleID::calendar), calendar.state, calendar.folder,
       calendar.state == PermState::notAsked ? L(QStringLiteral("Không tìm thấy thư mục lịch")) : QString()});
  const PermState camera = system_.camera();
  next.append({kCamera, L(QStringLiteral("Gương camera")), L(QStringLiteral("Xem camera trước khi vào họp")),
               QStringLiteral("camera.fill"), ModuleID(ModuleID::mirror), camera, QStringLiteral("camera"),
               camera == PermState::notAsked ? L(QStringLiteral("Không tìm thấy camera")) : QString()});
  // No accessibility row: browsers publish their media sessions on the bus by themselves, so no
  // switch here gates the browser media control, and the desktop-wide one is not ours to turn.
  for (const AutomationTarget& t : automationTargets()) {
    if (!system_.targetInstalled(t.id)) continue;
    const QString id = kAutomation + t.id;
    // A check still running keeps its row; any other starts again below.
    const PermState state =
        automationInFlight_.contains(t.id) ? previous.value(id, PermState::checking) : PermState::checking;
    next.append({id, L(QStringLiteral("Điều khiển {0}"), t.name),
                 L(QStringLiteral("Đọc và điều khiển bài đang phát.")), QStringLiteral("music.note"),
                 ModuleID(ModuleID::media), state, QString()});
  }
  QStringList browsers;
  for (const Browser& b : system_.browsers()) {
    const QString id = kScript + b.bid;
    browsers << id;
    next.append({id, L(QStringLiteral("Nhạc trong {0}"), b.name),
                 L(QStringLiteral("Dừng, phát, chuyển bài ngay trong tab.")),
                 QStringLiteral("play.rectangle.fill"), ModuleID(ModuleID::media),
                 previous.value(id, PermState::checking), QString()});
  }
  next.append({kLogin, L(QStringLiteral("Mở cùng hệ thống")), L(QStringLiteral("Tự chạy khi đăng nhập.")),
               QStringLiteral("power"), std::nullopt,
               system_.loginItem() ? PermState::granted : PermState::notAsked, QString()});

  // The comparison covers every field, so a changed title or reason also publishes. The log line
  // reads like "notifications=granted calendar=notAsked … · cal=0".
  if (next != items_) {
    QStringList parts;
    for (const PermItem& i : std::as_const(next)) parts << i.id + u'=' + rawValue(i.state);
    log(parts.join(u' ') + QStringLiteral(" · cal=") + QString::number(calendar.readable));
    assign(std::move(next));
  }

  // Becomes null when this object is destroyed, so an answer landing later does nothing.
  QPointer<Permissions> self(this);
  system_.notificationServer(this, [self](bool present) {
    // No server to ask: nothing was refused, there is simply no one to show notifications.
    if (self)
      self->setState(kNotifications, present ? PermState::granted : PermState::denied,
                     present ? QString() : L(QStringLiteral("Không tìm thấy dịch vụ thông báo")));
  });
  if (!browsers.isEmpty()) {
    // A browser whose media session is on the bus has its page's player published.
    system_.mediaEntries(this, [self, browsers](const std::optional<QStringList>& entries) {
      if (!self) return;
      // Starts from the rows as they are now, not from the list built above, because other answers
      // may have changed rows in between. When the bus could not be asked, entries is empty and
      // each of these browsers becomes notAsked.
      QList<PermItem> next = self->items_;
      for (PermItem& i : next)
        if (browsers.contains(i.id))
          i.state = entries && entries->contains(i.id.mid(kScript.size())) ? PermState::granted
                                                                           : PermState::notAsked;
      if (next != self->items_) self->assign(std::move(next));
    });
  }
  // Must follow assign(): the check looks rows up in items_, and targets that are not installed
  // have none.
  for (const AutomationTarget& t : automationTargets())
    if (item(kAutomation + t.id)) checkAutomation(t.id);
}

// Asks one target, with a timeout beside the question. If the timeout comes first, a row still
// checking turns to needsApp, but the claim stays until the answer arrives, so no second question
// starts meanwhile. A late answer still replaces needsApp.
void Permissions::checkAutomation(const QString& target) {
  if (!claimCheck(automationInFlight_, target)) return;
  const QString id = kAutomation + target;
  setState(id, PermState::checking);
  // Armed before the question is asked, so that even an answer given during the call finds a timer
  // to cancel.
  automationTimeouts_.insert(target,
                             Scheduler::instance().after(kAutomationTimeout, this, [this, id, target] {
                               automationTimeouts_.remove(target);
                               const auto now = item(id);
                               if (now && now->state == PermState::checking)
                                 setState(id, PermState::needsApp);
                             }));
  QPointer<Permissions> self(this);
  system_.automation(target, this, [self, id, target](PermState state) {
    if (!self) return;
    if (self->automationTimeouts_.contains(target))
      Scheduler::instance().cancel(self->automationTimeouts_.take(target));
    // The claim is released before the state is published, so a slot reacting to itemsChanged can
    // start a new check.
    self->automationInFlight_.remove(target);
    self->setState(id, state);
  });
}

void Permissions::request(const QString& id) {
  const auto found = item(id);
  Track::event(QStringLiteral("permission_request"), perm(id));
  if (!found) return;
  if (id.startsWith(kScript)) {
    // Calling an empty std::function throws, and the application may not have set this one.
    if (enableBrowser) enableBrowser(id.mid(kScript.size()));
    refreshUntilGranted(id);
    return;
  }
  if (found->state == PermState::denied) {
    openSettings(id);
    return;
  }
  if (id == kLogin) {
    system_.setLoginItem(true);
    refresh();
    return;
  }
  if (id.startsWith(kAutomation)) {
    const QString target = id.mid(kAutomation.size());
    // A started application needs time before it can answer, so the next look is delayed. If the
    // launch fails, the target is asked again at once.
    if (found->state == PermState::needsApp && system_.launchTarget(target)) {
      refreshSoon();
      return;
    }
    checkAutomation(target);
    return;
  }
  if (id == kCalendar) log(QStringLiteral("calendar request → ") + yesNo(found->state == PermState::granted));
  // No device or no calendar folder: nothing to allow yet. Say so; the re-checks below pick one up.
  if ((id == kCamera || id == kCalendar) && found->state == PermState::notAsked && !found->reason.isEmpty())
    setHint(found->reason);
  // Nothing here can be asked for: the desktop grants these by itself, so look again.
  refreshUntilGranted(id);
}

void Permissions::revoke(const QString& id) {
  if (id.startsWith(kScript)) {
    // An id that MediaSources does not know falls through to openSettings() at the end.
    if (const auto browser = MediaSources::browser(id.mid(kScript.size()))) {
      setHint(L(QStringLiteral("Tắt trong {0}"), browser->name) + u'\n' +
              L(QStringLiteral("Bỏ chọn cùng mục đó:\n")) + MediaSources::steps(*browser));
      return;
    }
  }
  if (id == kLogin) {
    system_.setLoginItem(false);
    refresh();
    return;
  }
  if (id.startsWith(kAutomation)) {
    // Media commands over the session bus need no one's consent: there is nothing to take back.
    setHint(L(QStringLiteral("Lệnh phát nhạc không cần quyền trên máy này, nên không có gì để thu hồi.")));
    refresh();
    return;
  }
  openSettings(id);
  // Looks at once; openSettings() has also scheduled a later look, which can catch a change made
  // on the opened page.
  refresh();
}

// Tries the row's panel first and falls back to a text: the row's own reason if it has one, else
// the general advice. An unknown id or an empty panel goes straight to the text. When something
// opened, the hint stays empty and so clears an older one.
void Permissions::openSettings(const QString& id) {
  const auto found = item(id);
  bool opened = false;
  if (found && !found->panel.isEmpty())
    opened = QDir::isAbsolutePath(found->panel) ? system_.showFolder(found->panel)
                                                : system_.openPanel(found->panel);
  QString hint;
  if (!opened)
    hint = found && !found->reason.isEmpty() ? found->reason
                                             : L(QStringLiteral("Mở phần cài đặt của máy để đổi quyền này."));
  setHint(hint);
  refreshSoon();
}

void Permissions::refreshSoon() {
  if (soon_) return;
  soon_ = true;
  Scheduler::instance().after(kRecheckSeconds, this, [this] {
    // Cleared before refresh(), so a call made while that runs can schedule the next look.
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
    // Taken after refresh(), since an insertion into the hash in between could leave the reference
    // dangling.
    int& n = rechecks_[id];
    // With 30 re-checks 2 seconds apart, n reaches 30 on the last tick and the loop ends after
    // about a minute. Rows answered by callback may still show the previous tick's state here, so
    // their grant can be noticed one tick late.
    if ((now && now->state == PermState::granted) || ++n >= kRechecks) {
      Scheduler::instance().cancel(recheckTimers_.take(id));
      rechecks_.remove(id);
    }
  }));
}
