#pragma once
#include <QList>
#include <QUrl>

#include <functional>

// Sending files to the user's paired phone through the desktop's phone link (KDE Connect, or
// GSConnect on GNOME) on the session bus.
namespace PhoneShare {
// Asynchronous; local files only, to the first reachable paired phone. Calls time out after 5 s.
// `unreachable` runs once when neither link runs or neither has a reachable paired phone.
void send(const QList<QUrl>& files, std::function<void()> unreachable = {});
inline constexpr const char* kKdeConnect = "org.kde.kdeconnect";
inline constexpr const char* kGsConnect = "org.gnome.Shell.Extensions.GSConnect";
}  // namespace PhoneShare
