#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// A picker of files (or, with `folders`, of folders), several at once, whose confirming button says
// `prompt`. `done` gets the chosen items on the main thread, an empty list when the person
// cancelled. Through the desktop portal where one runs (sandboxes and every desktop's own dialog),
// else Qt Quick's own dialog.
namespace FilePicker {
using Done = std::function<void(QList<QUrl>)>;
struct Request {
  QString prompt;
  QStringList filters;  // offered types, each written "Name (*.a *.b)"; empty: any file
  bool folders = false;
  bool multiple = true;
  QString folder;  // where the picker starts; empty: its own choice
};
void pick(const Request& request, Done done);
void pick(const QString& prompt, Done done, bool folders = false);
// Files only, offering only those that match `filters`, each written "Name (*.a *.b)".
void pick(const QString& prompt, const QStringList& filters, Done done);
// Tests answer every pick themselves while a handler is set; an empty one restores the desktop's.
void setHandler(std::function<void(const Request&, Done)> handler);
// The portal's name on the session bus.
inline constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
}  // namespace FilePicker
