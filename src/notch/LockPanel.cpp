/*
 * Follows the session's lock state and drives a copy of the island over the lock screen, reaching
 * window, sound and toast work through optional hooks, most of them tested before use.
 * `screenLocked` is the centre: it stores the state, runs the raise timer, starts or stops the
 * watch for unlock attempts, then creates and fades the panel. Attempts made while locked collect
 * in `failedUnlocks_` and become one toast at unlock. A short-lived flash shows the latest
 * attempt.
 */
#include "notch/LockPanel.h"

#include "l10n/L10n.h"
#include "platform/Clock.h"

#include <QLocale>

LockPanel::LockPanel(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

LockPanel::~LockPanel() {
  Scheduler::instance().cancel(raiseTimer_);
}

void LockPanel::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

// The copy of the island costs a window and a view: it is made at the first lock that shows it.
void LockPanel::setUp() {
  if (panelExists_ || !locked_ || !hooks_.lockScreen || !hooks_.lockScreen()) return;
  panelExists_ = true;
  if (hooks_.makePanel) hooks_.makePanel();
}

void LockPanel::screenLocked(bool locked) {
  log(locked ? QStringLiteral("locked") : QStringLiteral("unlocked"));
  const bool wasLocked = locked_;
  // Stored before `setUp`, which makes no panel unless `locked_` is already true.
  locked_ = locked;
  if (wasLocked != locked) Q_EMIT lockedChanged();
  // A locker started after the panel was raised covers it: raised again while locked, and nothing
  // wakes for it otherwise.
  if (locked && !raiseTimer_) {
    raiseTimer_ = Scheduler::instance().repeat(kRaiseEvery, this, [this] {
      if (locked_ && panelExists_ && alpha_ > 0 && hooks_.raisePanel) hooks_.raisePanel();
    });
  } else if (!locked && raiseTimer_) {
    Scheduler::instance().cancel(raiseTimer_);
    raiseTimer_ = 0;
  }
  watchUnlocks(locked, wasLocked);
  if (locked && hooks_.closeNotch) hooks_.closeNotch();
  setUp();
  if (!panelExists_) return;
  // Unlocking, or switching the lock-screen option off, only takes alpha to 0; the panel itself is
  // kept for the next lock.
  const double alpha = locked && hooks_.lockScreen && hooks_.lockScreen() ? 1.0 : 0.0;
  if (alpha != alpha_) {
    alpha_ = alpha;
    Q_EMIT alphaChanged();
  }
  // Runs even when alpha is unchanged, so the repeated call from `woke` shows the panel again.
  const auto [visible, frame] = hooks_.showPanel ? hooks_.showPanel(alpha_ > 0) : std::pair(false, QRect());
  log(QStringLiteral("lock panel alpha %1 visible %2 frame %3 %4 %5 %6")
          .arg(alpha_)
          .arg(visible ? QStringLiteral("true") : QStringLiteral("false"))
          .arg(frame.x())
          .arg(frame.y())
          .arg(frame.width())
          .arg(frame.height()));
}

void LockPanel::woke(const QString& what) {
  if (!locked_) return;
  log(what + QStringLiteral(" while locked"));
  screenLocked(true);
}

void LockPanel::watchUnlocks(bool locked, bool wasLocked) {
  if (!hooks_.lockAuth || !hooks_.lockAuth()) {
    if (hooks_.stopWatch) hooks_.stopWatch();
    return;
  }
  if (locked) {
    // Only a fresh lock empties the list. A repeat from `woke` arrives with `wasLocked` true and
    // keeps the failures counted so far.
    if (!wasLocked && !failedUnlocks_.isEmpty()) {
      failedUnlocks_.clear();
      Q_EMIT failedUnlocksChanged();
    }
    if (hooks_.startWatch) hooks_.startWatch();
    return;
  }
  if (hooks_.stopWatch) hooks_.stopWatch();
  if (authFlash_) {
    authFlash_.reset();
    Q_EMIT flashChanged();
  }
  // Copied before the clear, since the toast still needs the times.
  const QList<QDateTime> failed = failedUnlocks_;
  if (!failed.isEmpty()) {
    failedUnlocks_.clear();
    Q_EMIT failedUnlocksChanged();
  }
  if (wasLocked && !failed.isEmpty() && hooks_.announce) hooks_.announce(unlockToast(failed), true);
}

void LockPanel::startFlash(const AuthEvent& event) {
  const QDateTime now = Clock::instance().now();
  // The start time doubles as the flash's identity: if a second attempt replaces the first, the
  // first timer finds a different time and leaves the newer flash alone.
  authFlash_ = std::make_pair(event, now);
  Q_EMIT flashChanged();
  // A newer attempt keeps its own flash.
  Scheduler::instance().after(kFlashSeconds, this, [this, now] {
    if (authFlash_ && authFlash_->second == now) {
      authFlash_.reset();
      Q_EMIT flashChanged();
    }
  });
}

void LockPanel::attempt(const AuthEvent& event) {
  startFlash(event);
  if (event.kind == AuthEvent::Kind::Success) return;
  failedUnlocks_.append(Clock::instance().now());
  Q_EMIT failedUnlocksChanged();
  if (hooks_.playSound) hooks_.playSound(SoundEvent::authFail);
}

// Same flash and sound as `attempt`, but nothing is added to `failedUnlocks_`, so no toast follows
// at unlock.
void LockPanel::simulate(const AuthEvent& event) {
  startFlash(event);
  if (event.kind != AuthEvent::Kind::Success && hooks_.playSound) hooks_.playSound(SoundEvent::authFail);
}

QString LockPanel::flash() const {
  if (!authFlash_) return {};
  const AuthEvent& e = authFlash_->first;
  if (e.kind == AuthEvent::Kind::Success) return QStringLiteral("success");
  return e.touchID ? QStringLiteral("touch") : QStringLiteral("failed");
}

Toast LockPanel::unlockToast(const QList<QDateTime>& failed) {
  Toast t;
  t.symbol = QStringLiteral("lock.trianglebadge.exclamationmark.fill");
  t.tint = QColor(QStringLiteral("#FF9500"));
  // One failure takes the fixed singular text; three put 3 into `{0}`.
  t.title = failed.size() == 1 ? L(QStringLiteral("1 lần mở khoá sai"))
                               : L(QStringLiteral("{0} lần mở khoá sai"), int(failed.size()));
  const QString last = failed.isEmpty()
                           ? QString()
                           : QLocale().toString(failed.last().toLocalTime().time(), QLocale::ShortFormat);
  t.subtitle = L(QStringLiteral("Lần cuối lúc {0} khi máy đang khoá"), last);
  return t;
}
