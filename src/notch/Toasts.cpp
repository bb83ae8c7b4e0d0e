/*
 * Turns a toast into plain values: its layout, its buttons and the effect of a tap. The functions
 * change nothing and start nothing, so the caller carries out the result.
 */
#include "notch/Toasts.h"

#include "l10n/L10n.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace Toasts {

Frame frame(const Toast& t, ToastStyle style, double notchWidth) {
  Frame f;
  f.elideMiddle = t.ask.has_value();
  // The toast's own compact flag beats the style: a compact toast under the card style falls
  // through to the compact layout.
  if (style == ToastStyle::card && !t.compact) {
    f.layout = Frame::Layout::card;
    f.width = 380;
    return f;
  }
  if (t.compact || style == ToastStyle::compact) {
    f.layout = Frame::Layout::compact;
    f.wingWidth = t.compact ? 52 : 170;
    f.rightText = t.compact ? t.subtitle : t.title;
    f.rightTinted = t.compact;
    f.tooltip = t.subtitle.isEmpty() ? t.title : t.title + QStringLiteral(" · ") + t.subtitle;
    return f;
  }
  f.layout = Frame::Layout::twoRow;
  f.banner = style == ToastStyle::banner;
  // With a notch 200 wide, a banner or an ask gets max(520, 500) = 520, and a plain toast max(340,
  // 350) = 350.
  f.width = f.banner || t.ask ? std::max(520.0, notchWidth + 300) : std::max(340.0, notchWidth + 150);
  return f;
}

QList<Button> buttons(const Toast& t) {
  QList<Button> out;
  if (t.ask) {
    // A question cannot be settled by allow or deny, so it gets one button that opens it.
    if (t.ask->isQuestion()) {
      out.append({L(QStringLiteral("Trả lời")), true, Button::Action::open});
    } else {
      out.append({L(QStringLiteral("Từ chối")), false, Button::Action::deny});
      out.append({L(QStringLiteral("Cho phép")), true, Button::Action::allow});
    }
  } else if (const auto title = t.actionTitle()) {
    out.append({*title, true, Button::Action::open});
  }
  out.append({QString(), false, Button::Action::close});
  return out;
}

// The first match wins: an ask beats a pane, and a pane beats a link.
Open open(const Toast& t) {
  if (t.ask) return {Open::Kind::expand, {}, {}};
  if (t.pane) return {Open::Kind::pane, *t.pane, {}};
  if (t.url) {
    const QUrl& u = *t.url;
    // An application's desktop entry is started (by its id, installed ones only); other files
    // are revealed, never run.
    if (u.isLocalFile())
      return {u.fileName().endsWith(QLatin1String(".desktop")) ? Open::Kind::app : Open::Kind::reveal, {}, u};
    if (Workspace::isWebLink(u) || Workspace::isHandledLink(u)) return {Open::Kind::link, {}, u};
  }
  return {};
}

}  // namespace Toasts
