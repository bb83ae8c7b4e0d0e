/*
 * Works out a toast's button title; an action text without a url or pane yields none.
 */
#include "model/Toast.h"

#include "l10n/L10n.h"

std::optional<QString> Toast::actionTitle() const {
  if (!url && !pane) return std::nullopt;
  if (action) return action;
  return L("Mở");
}
