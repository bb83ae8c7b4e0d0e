/*
 * Guides the user through switching on media control in a browser and notices by itself when it
 * works. After start(), a repeating timer advances the highlighted step and asks the media
 * sessions whether one belongs to this browser. The first match sets enabled_, stops the timer,
 * runs the opener's callback and, after a delay, asks for the window to be closed. The wording
 * comes in two variants, chosen by configFamily() from the browser's id. The object only emits
 * requests to open the browser or close the window; carrying them out is left to whoever listens.
 */
#include "ui/BrowserGuide.h"

#include "l10n/L10n.h"

namespace {
// Must equal the number of entries in stepTitles() and stepDetails(), since step_ runs from 0 to
// kSteps - 1.
constexpr int kSteps = 3;
}

BrowserGuide::BrowserGuide(const Browser& browser, MediaSessions* sessions, std::function<void()> done,
                           QObject* parent)
    : QObject(parent), browser_(browser), sessions_(sessions), done_(std::move(done)) {}

BrowserGuide::~BrowserGuide() {
  // Before start() there is no timer, so the handle is not one to cancel.
  if (started_) Scheduler::instance().cancel(timer_);
}

bool BrowserGuide::configFamily(const QString& bid) {
  return bid == QStringLiteral("firefox") || bid == QStringLiteral("firefox-esr") ||
         bid == QStringLiteral("org.mozilla.firefox");
}

QString BrowserGuide::windowTitle() const {
  return L(QStringLiteral("Bật điều khiển nhạc"));
}

QString BrowserGuide::heading() const {
  return L(QStringLiteral("Cho notch điều khiển nhạc trong {0}"), browser_.name);
}

QString BrowserGuide::blurb() const {
  return L(QStringLiteral(
      "Làm một lần, khoảng 10 giây. Sau đó notch dừng, phát, tua và chuyển bài ngay trong tab."));
}

QStringList BrowserGuide::stepTitles() const {
  if (configFamily(browser_.bid))
    return {L(QStringLiteral("Mở trang cấu hình")), L(QStringLiteral("Tìm khoá phím media")),
            L(QStringLiteral("Đặt giá trị true"))};
  return {L(QStringLiteral("Mở trang cờ thử nghiệm")), L(QStringLiteral("Tìm Hardware Media Key Handling")),
          L(QStringLiteral("Chọn Enabled"))};
}

// Entries pair up by position with stepTitles(), so both lists must keep the same order in both
// variants.
QStringList BrowserGuide::stepDetails() const {
  if (configFamily(browser_.bid))
    return {L(QStringLiteral("Gõ about:config vào thanh địa chỉ của {0}"), browser_.name),
            L(QStringLiteral("Tìm media.hardwaremediakeys.enabled")),
            L(QStringLiteral("Đặt thành true rồi mở lại tab nhạc"))};
  return {L(QStringLiteral("Gõ chrome://flags vào thanh địa chỉ của {0}"), browser_.name),
          L(QStringLiteral("Gõ tên này vào ô tìm kiếm")),
          L(QStringLiteral("Bấm Relaunch để mở lại {0}"), browser_.name)};
}

QVariantMap BrowserGuide::picture() const {
  if (configFamily(browser_.bid))
    return {{QStringLiteral("address"), QStringLiteral("about:config")},
            {QStringLiteral("search"), QStringLiteral("media.hardwaremediakeys.enabled")},
            {QStringLiteral("setting"), QStringLiteral("media.hardwaremediakeys.enabled")},
            {QStringLiteral("before"), QStringLiteral("false")},
            {QStringLiteral("after"), QStringLiteral("true")},
            {QStringLiteral("restart"), QString()}};
  return {{QStringLiteral("address"), QStringLiteral("chrome://flags")},
          {QStringLiteral("search"), QStringLiteral("Hardware Media Key Handling")},
          {QStringLiteral("setting"), QStringLiteral("Hardware Media Key Handling")},
          {QStringLiteral("before"), QStringLiteral("Default")},
          {QStringLiteral("after"), QStringLiteral("Enabled")},
          {QStringLiteral("restart"), QStringLiteral("Relaunch")}};
}

void BrowserGuide::setStep(int step) {
  // Values outside the range are ignored, and setting the current step again emits nothing.
  if (step < 0 || step >= kSteps || step == step_) return;
  step_ = step;
  Q_EMIT stepChanged();
}

QString BrowserGuide::statusText() const {
  return enabled_ ? L(QStringLiteral("Đã bật. Notch đã điều khiển được {0}."), browser_.name)
                  : L(QStringLiteral("Đang chờ bạn bật… cửa sổ này tự nhận ra khi xong"));
}

QString BrowserGuide::closeLabel() const {
  return enabled_ ? L(QStringLiteral("Xong")) : L(QStringLiteral("Để sau"));
}

QString BrowserGuide::openLabel() const {
  return L(QStringLiteral("Mở {0}"), browser_.name);
}

void BrowserGuide::start() {
  // A second call does nothing. Otherwise it would overwrite timer_, and the first timer could no
  // longer be cancelled.
  if (std::exchange(started_, true)) return;
  timer_ = Scheduler::instance().repeat(kCheckEvery, this, [this]() {
    if (enabled_) return;
    ++counter_;
    // Steps follow the tick count: the first tick shows step 1, the second step 2, the third step
    // 0 again. A step chosen through setStep() therefore lasts until the next tick.
    setStep(counter_ % kSteps);
    check();
  });
}

// Enabled once the browser publishes a media session; one check at a time.
void BrowserGuide::check() {
  // A read may take longer than the interval between ticks, so a tick that finds one pending
  // starts no other. sessions_ becomes null if the object behind it is destroyed.
  if (checking_ || !sessions_) return;
  checking_ = true;
  sessions_->read(this, [this](MediaSessionsRead read) {
    // Cleared before the early returns, so a failed or empty read leaves the next tick free to try
    // again.
    checking_ = false;
    if (enabled_ || read.failed) return;
    const bool published = std::any_of(read.sessions.begin(), read.sessions.end(),
                                       [&](const MediaSession& s) { return s.desktopEntry == browser_.bid; });
    if (!published) return;
    // Set before the signal, because statusText and closeLabel are read again on enabledChanged
    // and depend on it.
    enabled_ = true;
    Scheduler::instance().cancel(timer_);
    Q_EMIT enabledChanged();
    // The callback is taken out of done_ before it runs, so it cannot be called a second time.
    if (auto done = std::exchange(done_, nullptr)) done();
    QPointer<BrowserGuide> self(this);
    Scheduler::instance().after(kCloseAfter, this, [self]() {
      if (self) Q_EMIT self->closeRequested();
    });
  });
}

void BrowserGuide::openBrowser() {
  Q_EMIT openRequested(browser_.bid);
}

void BrowserGuide::close() {
  Q_EMIT closeRequested();
}
