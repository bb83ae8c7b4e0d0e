#pragma once
#include "model/Toast.h"

// Shows toasts as desktop notifications.
namespace Notifier {
// Posts the toast's title and subtitle, identified by the toast's id, without a sound and without
// waiting; a missing notification service means nothing is shown and nothing is reported.
void post(const Toast& toast);
// Whether the desktop can show notifications (in place of notification permission).
bool available();
}  // namespace Notifier
