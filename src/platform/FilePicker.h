#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

// A picker of files (or, with `folders`, of folders), several at once, whose confirming button says
// `prompt`. `done` gets the chosen items on the main thread, an empty list when the person
// cancelled. Through the desktop portal where one runs (sandboxes and every desktop's own dialog),
// else Qt's own dialog.
namespace FilePicker {
using Done = std::function<void(QList<QUrl>)>;
void pick(const QString& prompt, Done done, bool folders = false);
// The portal's name on the session bus.
inline constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
}  // namespace FilePicker
