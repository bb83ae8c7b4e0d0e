/*
 * Holds the shelf's files and the state of one countdown, and signals their changes. Picked and
 * dropped files meet in addToShelf(), which passes each new one through setShelf() to be stored as
 * a path that load() can read back. The countdown is just an end time and a total in memory;
 * nothing here ticks or acts when the end is reached.
 */
#include "store/ShelfStore.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/NotchState.h"
#include "store/Sources.h"

#include <QFileInfo>
#include <QPointer>

ShelfStore::ShelfStore(NotchState& notch, std::shared_ptr<Desktop> desktop, QObject* parent)
    : QObject(parent), notch_(notch), desktop_(std::move(desktop)) {}

void ShelfStore::load() {
  // Fills the list directly, with no shelfChanged() and no save.
  shelf_.clear();
  for (const QString& path :
       Prefs::standard().stringArray(QString::fromLatin1(kShelf)).value_or(QStringList()))
    if (QFileInfo::exists(path)) shelf_ << QUrl::fromLocalFile(path);
}

void ShelfStore::setShelf(const QList<QUrl>& shelf) {
  shelf_ = shelf;
  Q_EMIT shelfChanged();
  QStringList paths;
  for (const QUrl& url : shelf_) paths << url.toLocalFile();
  Prefs::standard().set(QString::fromLatin1(kShelf), paths);
}

void ShelfStore::addToShelf(const QList<QUrl>& urls) {
  Track::event(QStringLiteral("shelf_add"), {{QStringLiteral("count"), int(urls.size())}});
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    // Checked against the list as it grows, so a URL given twice in one call is added once.
    if (shelf_.contains(url)) continue;
    QList<QUrl> next = shelf_;
    next << url;
    setShelf(next);
  }
}

void ShelfStore::receiveDrop(const QList<QUrl>& urls) {
  // Each dropped item arrives on its own, like separate loads completing.
  for (const QUrl& url : urls)
    QMetaObject::invokeMethod(
        this, [this, url] { addToShelf({url}); }, Qt::QueuedConnection);
}

void ShelfStore::pickFiles(bool folders) {
  notch_.setExpanded(false);
  // Guards both the queued call and the picker's answer, since the store may be gone before either
  // runs.
  QPointer<ShelfStore> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, folders] {
        if (!self) return;
        self->desktop_->pickFiles(
            L(QStringLiteral("Thêm vào khay")),
            [self](QList<QUrl> chosen) {
              if (self && !chosen.isEmpty()) self->addToShelf(chosen);
            },
            folders);
      },
      Qt::QueuedConnection);
}

void ShelfStore::setTimerEnd(const std::optional<QDateTime>& end) {
  timerEnd_ = end;
  Q_EMIT timerEndChanged();
}

void ShelfStore::setTimerTotal(double seconds) {
  timerTotal_ = seconds;
  Q_EMIT timerTotalChanged();
}

void ShelfStore::startTimer(int minutes) {
  // A countdown started from anywhere (the tray, the phone) is shown: its module comes on.
  AppSettings& settings = AppSettings::shared();
  if (!settings.on(ModuleID::timer)) settings.set(ModuleID::timer, true);
  Track::event(QStringLiteral("timer_start"), {{QStringLiteral("minutes"), minutes}});
  // Set before the end, which is computed from it: 25 minutes give 1500 s, so the end is 1,500,000
  // ms from now.
  setTimerTotal(double(qint64(minutes) * 60));
  setTimerEnd(Clock::instance().now().addMSecs(qint64(timerTotal_ * 1000.0)));
}

void ShelfStore::extendTimer(int minutes) {
  Track::event(QStringLiteral("timer_extend"), {{QStringLiteral("minutes"), minutes}});
  if (!timerEnd_) {
    startTimer(minutes);
    return;
  }
  const qint64 extra = qint64(minutes) * 60;
  // Counts from the present end, not from now, so remaining time is kept: 5 more minutes on a
  // 25-minute countdown move the end by 300 s and the total from 1500 to 1800.
  setTimerEnd(timerEnd_->addSecs(extra));
  setTimerTotal(timerTotal_ + double(extra));
}
