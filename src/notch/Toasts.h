#pragma once
#include "model/Choices.h"
#include "model/Toast.h"

#include <QList>
#include <QString>
#include <QUrl>

// How the current toast is drawn and what its buttons and a tap do.
namespace Toasts {

struct Frame {
  enum class Layout { compact, twoRow, card };
  Layout layout = Layout::twoRow;
  bool banner = false;
  double width = 0;      // two-row width, or the card's 380
  double wingWidth = 0;  // compact wings
  QString rightText;     // compact: the one text of the right wing
  bool rightTinted = false;
  QString tooltip;  // compact: title, " · ", subtitle
  // The subtitle is cut in its middle: an ask's subtitle is a command or a path whose end (the
  // file name) matters most.
  bool elideMiddle = false;
  bool operator==(const Frame&) const = default;
};
// Inside the island for every style but card; `card` gives the floating card.
Frame frame(const Toast& toast, ToastStyle style, double notchWidth);

struct Button {
  enum class Action { open, allow, deny, close };
  QString title;  // empty for the close button
  bool primary = false;
  Action action = Action::close;
  bool operator==(const Button&) const = default;
};
// The text buttons, then the close button.
QList<Button> buttons(const Toast& toast);

// What opening a toast does; every case ends with the next toast (a prompt shows it first).
struct Open {
  enum class Kind { expand, pane, reveal, link, app, nothing };
  Kind kind = Kind::nothing;
  QString pane;
  QUrl url;
  bool operator==(const Open&) const = default;
};
// Files are only ever revealed, never opened or run, except an installed application's desktop
// entry, which is started; web links open, and links of other schemes where a handler takes them.
Open open(const Toast& toast);

}  // namespace Toasts
