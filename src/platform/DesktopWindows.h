#pragma once
#include <QList>
#include <QString>

// A top-level window of the desktop: its process and its WM_CLASS (instance and class).
struct DesktopWindow {
  qint32 pid = 0;
  QString instance;
  QString wmClass;
  bool operator==(const DesktopWindow&) const = default;
};

// The windows the window manager lists (_NET_CLIENT_LIST of the X display, XWayland included);
// none without a display. Opens its own connection: any thread.
QList<DesktopWindow> desktopWindows();
