#pragma once
#include "model/AgentAsk.h"
#include "model/CalEvent.h"
#include "model/WatchItem.h"
#include "watchers/GitLabRunner.h"

#include <QString>
#include <QUrl>

// What the island's buttons ask of the stores and the desktop. The store adapter implements it;
// tests record the calls.
class NotchActions {
 public:
  virtual ~NotchActions() = default;
  virtual void setExpanded(bool open) = 0;
  virtual void reply(const AgentAsk& ask, const AskReply& reply) = 0;
  virtual void showNextToast() = 0;
  virtual void showSettings(const QString& pane) = 0;  // empty: no pane change
  virtual void dismissAlert(const JobAlert& alert) = 0;
  virtual void openItem(const WatchItem& item) = 0;
  virtual void startTimer(int minutes) = 0;
  virtual void extendTimer(int minutes) = 0;
  virtual void stopTimer() = 0;
  virtual void setMirrorOn(bool on) = 0;
  virtual void pickShelfFiles(bool folders) = 0;
  virtual void quit() = 0;
  virtual void openLink(const QUrl& url) = 0;  // web links, and schemes a desktop handler takes
  virtual void reveal(const QUrl& file) = 0;
  // Shows the event in the desktop calendar and closes the island.
  virtual void openEvent(const CalEvent& event) = 0;
  virtual void dismissEvent(const QString& eventId) = 0;
  // Files dropped on the island go to the shelf; the shelf's new list after a removal.
  virtual void receiveDrop(const QList<QUrl>& urls) = 0;
  virtual void setShelf(const QList<QUrl>& urls) = 0;
  // "toggle", "next", "previous", "raise" (the player forward) or "enableControl" (the browser
  // guide) for what plays; nothing where no player is followed.
  virtual void media(const QString& command) { (void)command; }
  // Moves what plays to a position in seconds.
  virtual void seek(double seconds) { (void)seconds; }
  // A local file opened with its default application (never run: see Workspace::openFile).
  virtual void openFile(const QUrl& file) { reveal(file); }
  // Several files shown at once, in one file manager window.
  virtual void revealAll(const QList<QUrl>& files) {
    for (const QUrl& f : files) reveal(f);
  }
  // A file drag out of the island began; a tile's menu opened or closed. Both keep it open.
  virtual void setDragging(bool on) { (void)on; }
  virtual void setPresenting(bool on) { (void)on; }
  // The call card: microphone on or off, the call application brought forward.
  virtual void toggleMute() {}
  virtual void openCallApp() {}
  // The desktop's system monitor (the load meters, the heat toast), then the island closes.
  virtual void openSystemMonitor() {}
  // An installed application by the file of its desktop entry (what a toast names to open).
  virtual void launchEntry(const QUrl& entry) { reveal(entry); }
  // The files sent to a paired phone, where a phone link runs; nothing otherwise.
  virtual void shareFiles(const QList<QUrl>& files) { (void)files; }
};
