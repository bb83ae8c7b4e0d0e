#pragma once
#include <QUrl>
#include <functional>

// Opening links and revealing files for the views. Web links are opened; links of another scheme
// only when an installed application takes that scheme (a meeting application's link). Local files
// are never opened through a link: they are shown in the file manager, or opened by openFile.
class Workspace {
 public:
  virtual ~Workspace() = default;
  // False (and nothing happens) for file links, web links without host and other unusable links;
  // for another scheme the link opens once an application is found that takes it.
  virtual bool openLink(const QUrl& url) = 0;
  // Selects the file in the file manager, or opens its folder when none answers.
  virtual bool reveal(const QUrl& file) = 0;
  // Selects all the files in one file manager window (its first file's folder when none answers).
  virtual bool revealAll(const QList<QUrl>& files) {
    bool any = false;
    for (const QUrl& f : files) any = reveal(f) || any;
    return any;
  }
  // Opens a local file or folder with its default application; anything that could run (programs,
  // scripts, launchers, files marked executable) is revealed instead.
  virtual bool openFile(const QUrl& file) = 0;
  // Shows an event in the desktop calendar: only our own "calendar:" links.
  virtual bool openCalendar(const QUrl& url) = 0;
  // Starts the desktop's calendar application (the default one for text/calendar).
  virtual bool openCalendarApp() { return false; }

  static bool isWebLink(const QUrl& url);
  // A link of another scheme that a desktop handler may take (never file, data or script links).
  static bool isHandledLink(const QUrl& url);
  // A local file or folder that opening cannot run: not executable, not a program, script or
  // desktop launcher by its content type.
  static bool safeToOpen(const QString& path);
  // The desktop's own: QDesktopServices and org.freedesktop.FileManager1.
  static Workspace& system();
};
