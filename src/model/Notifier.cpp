/*
 * Forwards toasts to the platform's shared notification object, passing the toast's id as text.
 */
#include "model/Notifier.h"

#include "platform/Json.h"
#include "platform/Notifications.h"

namespace Notifier {
void post(const Toast& toast) {
  Notifications::system().post(uuidText(toast.id), toast.title, toast.subtitle);
}

bool available() {
  return Notifications::system().available();
}
}  // namespace Notifier
