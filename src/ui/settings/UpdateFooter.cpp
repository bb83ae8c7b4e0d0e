/*
 * Turns the updater's fields into the single FooterView the footer shows: state() picks the case
 * and view() fills in the texts. Nothing is cached, so each property read builds the view again,
 * and the changed signal tells the views to read.
 */
#include "ui/settings/UpdateFooter.h"

#include "l10n/L10n.h"

#include <cmath>

namespace UpdateFooterRules {

// The order decides: an install outranks an offer, and an offer outranks a running check. An error
// without an offered version does not give failed.
FooterState state(const UpdaterFields& f) {
  if (f.installing) return FooterState::available;
  if (f.offeredVersion) return f.error ? FooterState::failed : FooterState::available;
  if (f.checking) return FooterState::checking;
  if (f.checkedManually) return FooterState::upToDate;
  return FooterState::idle;
}

int percent(double progress) {
  return int(std::lround(progress * 100));
}

FooterView view(const UpdaterFields& f, const QString& shortVersion) {
  FooterView v;
  switch (state(f)) {
    case FooterState::checking:
      v.state = QStringLiteral("checking");
      v.text = L(QStringLiteral("Đang kiểm tra…"));
      return v;
    case FooterState::upToDate:
      v.state = QStringLiteral("upToDate");
      v.text = L(QStringLiteral("Đã là bản mới nhất"));
      return v;
    case FooterState::idle:
      v.state = QStringLiteral("idle");
      v.text = shortVersion.isEmpty() ? QStringLiteral("?") : shortVersion;
      // A manual check that failed says so under the version button.
      if (f.checkFailedManually && f.error) v.error = *f.error;
      return v;
    case FooterState::available:
    case FooterState::failed:
      break;
  }
  v.state = f.error ? QStringLiteral("failed") : QStringLiteral("available");
  // Progress 0.426 shows as 43% with the bar at 0.426. Without progress the fraction stays -1.
  if (f.installing && f.progress) {
    v.progress = L(QStringLiteral("Đang tải… {0}%"), percent(*f.progress));
    v.fraction = *f.progress;
  } else if (f.installing) {
    v.progress = L(QStringLiteral("Đang xác minh…"));
  } else {
    v.button = f.error ? L(QStringLiteral("Thử lại"))
                       : L(QStringLiteral("Cập nhật {0}"), f.offeredVersion.value_or(QString()));
  }
  if (f.offeredVersion) v.note = f.note;
  if (f.error) v.error = *f.error;
  return v;
}

}  // namespace UpdateFooterRules

UpdateFooter::UpdateFooter(UpdaterPort* updater, QString shortVersion, QObject* parent)
    : QObject(parent), updater_(updater), version_(std::move(shortVersion)) {
  if (updater_) connect(updater_, &UpdaterPort::changed, this, &UpdateFooter::changed);
}

FooterView UpdateFooter::view() const {
  UpdaterFields f = updater_ ? updater_->fields() : UpdaterFields{};
  // Without an updater the default fields give idle; the error and checkFailedManually must both
  // be set for view() to show the text under the version.
  if (!updater_ && noUpdater_) {
    f.error = L(QStringLiteral("Không kiểm tra được bản cập nhật."));
    f.checkFailedManually = true;
  }
  return UpdateFooterRules::view(f, version_);
}

void UpdateFooter::check() {
  if (updater_) {
    updater_->check(true);
    return;
  }
  // Never reset, so the message stays once a check was asked for.
  noUpdater_ = true;
  Q_EMIT changed();
}

void UpdateFooter::install() {
  if (updater_) updater_->install();
}
