#pragma once
// The pieces of the desktop tray: the picture, the menu popup and the two ways into a tray.
#include "platform/Tray.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>

namespace TrayParts {
// The sizes the island picture is offered at, for hosts that pick their own.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48};
// The application's tray picture (a small island at the top of a screen) at `size` pixels square.
QImage icon(int size);
// An entry's own picture as PNG bytes at `size`; empty when it has none.
QByteArray entryPng(const TrayEntry& entry, int size);
}  // namespace TrayParts

// The menu drawn by the application itself (a small Qt Quick popup), for trays that leave the menu
// to the item: XEmbed, and StatusNotifierItem hosts that call ContextMenu. One at a time.
namespace TrayMenuPopup {
// Opens the menu with a corner at `at` (kept on that point's screen); choosing an entry closes the
// menu and then runs it. Opening again replaces the open menu.
void open(const QList<TrayEntry>& entries, QPoint at);
void close();
bool isOpen();
}  // namespace TrayMenuPopup

// StatusNotifierItem and com.canonical.dbusmenu on the session bus.
namespace SniTray {
// A StatusNotifierWatcher owns its name on the session bus.
bool watcherPresent();
std::unique_ptr<TrayHost> make();
}  // namespace SniTray

// An icon window docked with the system tray protocol on X11.
namespace XEmbedTray {
// The application runs on X11 and a tray manager owns this screen's selection.
bool managerPresent();
std::unique_ptr<TrayHost> make();
}  // namespace XEmbedTray
