/*
 * Adapts the live Updater to the port that the settings footer uses: its change signal is passed
 * on, its state is copied into one UpdaterFields value on request, and check and install go
 * straight through.
 */
#include "ui/settings/UpdaterLink.h"

#include "l10n/L10n.h"
#include "updater/Updater.h"

UpdaterLink::UpdaterLink(Updater& updater, QObject* parent) : UpdaterPort(parent), updater_(&updater) {
  connect(&updater, &Updater::changed, this, &UpdaterPort::changed);
}

UpdaterFields UpdaterLink::fields() const {
  UpdaterFields f;
  // The QPointer turns null once the Updater is destroyed; the footer then gets default fields.
  if (!updater_) return f;
  if (const auto& offered = updater_->offered()) {
    f.offeredVersion = offered->version;
    f.note = offered->note(L10n::current());
  }
  f.installing = updater_->installing();
  f.progress = updater_->progress();
  f.checking = updater_->checking();
  f.error = updater_->error();
  f.checkedManually = updater_->checkedManually();
  // A manual check that failed leaves its text with nothing offered: shown under the version button.
  f.checkFailedManually = f.error && !f.offeredVersion && !f.installing;
  return f;
}

void UpdaterLink::check(bool manual) {
  if (updater_) updater_->check(manual);
}

void UpdaterLink::install() {
  if (updater_) updater_->install();
}
