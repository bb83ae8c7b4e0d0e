/*
 * Builds the tray menu from the callbacks in Actions and keeps the tray icon in step with the
 * wanted state. update() gives the tray host a finished list from entries(), so titles are fixed
 * at that moment. shown_ records the request, inTray_ whether the host could meet it.
 */
#include "app/StatusMenu.h"

#include "badges/SymbolLibrary.h"
#include "l10n/L10n.h"

StatusMenu::StatusMenu(std::unique_ptr<TrayHost> tray, Actions actions, QObject* parent)
    : QObject(parent), tray_(std::move(tray)), actions_(std::move(actions)) {
  connect(L10nNotifier::instance(), &L10nNotifier::changed, this, &StatusMenu::languageChanged);
}

QList<TrayEntry> StatusMenu::entries() const {
  // Each entry keeps its own copy of the callback, so it does not reach back into actions_ when
  // clicked; an unset callback does nothing.
  auto call = [](const std::function<void()>& f) {
    return [f] {
      if (f) f();
    };
  };
  QList<TrayEntry> out;
  out.append({L(QStringLiteral("Bảng điều khiển…")), QStringLiteral("slider.horizontal.3"),
              call(actions_.showSettings)});
  out.append({L(QStringLiteral("Hướng dẫn…")), QStringLiteral("book"), call(actions_.showOnboarding)});
  out.append({{}, {}, {}, true});
  for (int minutes : kTimerPresets) {
    auto start = actions_.startTimer;
    out.append(
        {L(QStringLiteral("Bắt đầu hẹn giờ {0} phút"), minutes), QStringLiteral("timer"), [start, minutes] {
           if (start) start(minutes);
         }});
  }
  out.append({L(QStringLiteral("Dừng hẹn giờ")), QStringLiteral("stop.circle"), call(actions_.stopTimer)});
  out.append({{}, {}, {}, true});
  out.append({L(QStringLiteral("Thoát Quillmaren")), QStringLiteral("power"), call(actions_.quit)});
  for (TrayEntry& e : out)
    if (!e.separator) e.iconPath = SymbolLibrary::iconPath(e.symbol);
  return out;
}

void StatusMenu::update(bool show) {
  if (!show) {
    if (shown_ && tray_) tray_->remove();
    shown_ = false;
    inTray_ = false;
    return;
  }
  if (shown_) return;
  // A left click on the icon opens the settings window, as the menu's first entry does.
  auto settings = actions_.showSettings;
  inTray_ = tray_ && tray_->show(QStringLiteral("Quillmaren"), entries(), [settings] {
    if (settings) settings();
  });
  shown_ = true;
}

void StatusMenu::languageChanged() {
  if (!shown_) return;
  // Hiding first clears shown_; without that the second call would return early and the old titles
  // would stay.
  update(false);
  update(true);
}
