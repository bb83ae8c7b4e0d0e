#pragma once
#include <QList>
#include <QRect>

// The compositor's blur behind translucent windows. KWin offers it on X11: it announces
// `_KDE_NET_WM_BLUR_BEHIND_REGION` on the root window while its blur runs, and blurs behind the
// rectangles a window lists in that property. Other desktops offer none: nothing happens there.
// Main thread only; nothing without an X display.
namespace WindowBlur {
// Whether a compositing manager runs and announces the blur.
bool available();
// Asks for the blur behind these rectangles of the X window (its own pixels); none: no blur.
void setRegion(quint32 window, const QList<QRect>& rects);
}  // namespace WindowBlur
