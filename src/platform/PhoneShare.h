#pragma once
#include <QList>
#include <QUrl>

// Sending files to the user's paired phone through the desktop's phone link (KDE Connect, or
// GSConnect on GNOME) on the session bus. Where neither runs or no phone is reachable, nothing
// happens: the caller shows no error, as for any missing sharing service.
namespace PhoneShare {
// Asynchronous; local files only, to the first reachable paired phone. Calls time out after 5 s.
void send(const QList<QUrl>& files);
inline constexpr const char* kKdeConnect = "org.kde.kdeconnect";
inline constexpr const char* kGsConnect = "org.gnome.Shell.Extensions.GSConnect";
}  // namespace PhoneShare
