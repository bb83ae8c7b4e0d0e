#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A top-level window of the desktop: its process and its WM_CLASS (instance and class).
struct DesktopWindow {
  qint32 pid = 0;
  QString instance;
  QString wmClass;
  quint32 id = 0;  // the X window
  bool operator==(const DesktopWindow&) const = default;
};

// The windows the window manager lists (_NET_CLIENT_LIST of the X display, XWayland included),
// over one kept connection, read again only after the root window says the list changed
// (PropertyNotify); the first read and every read after a lost connection read it in full. None
// without a display. One thread at a time.
class DesktopWindowList {
 public:
  // `display`: an X display name; empty means $DISPLAY.
  explicit DesktopWindowList(QByteArray display = {});
  ~DesktopWindowList();
  DesktopWindowList(const DesktopWindowList&) = delete;
  DesktopWindowList& operator=(const DesktopWindowList&) = delete;
  QList<DesktopWindow> read();
  // How often the list was fetched from the server.
  int fetches() const { return fetches_; }

 private:
  struct Conn;
  QByteArray display_;
  std::unique_ptr<Conn> conn_;
  QList<DesktopWindow> windows_;
  int fetches_ = 0;
};

// Asks the window manager to bring forward the first listed window whose _NET_WM_PID is `pid`
// (_NET_ACTIVE_WINDOW as a pager would). Nothing when no such window is listed (or no display),
// else whether the request was sent. `display`: an X display name; empty means $DISPLAY.
std::optional<bool> activateWindowOf(qint32 pid, const QByteArray& display = {});
