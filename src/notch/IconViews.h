#pragma once
#include "model/Badge.h"
#include "notch/cards/ItemIcons.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

class AppSettings;

// The finished faces of pictures that QML's ItemIcon and BadgeItem draw, shared by the island and
// the settings windows.
namespace IconViews {

// An IconView of the chosen look.
QVariant icon(const ItemIcons::IconLook& look, const std::optional<QColor>& accent, double size);
// The lookups an item's look needs, from the installed applications and the user's settings.
ItemIcons::IconLookups lookups(const AppSettings& settings);
// A watch item's picture as the island draws it.
QVariant item(const WatchItem& item, const AppSettings& settings, double size);

}  // namespace IconViews
