#pragma once
#include "platform/Tray.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

// The menu-bar item (a tray icon here) and its menu. Titles are translated when the menu is built;
// a language change rebuilds the item while it is shown.
class StatusMenu : public QObject {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> showSettings;
    std::function<void()> showOnboarding;
    std::function<void(int)> startTimer;  // minutes
    std::function<void()> stopTimer;      // records "timer_stop", clears the timer
    std::function<void()> quit;
  };
  static constexpr int kTimerPresets[] = {5, 15, 25, 45};

  StatusMenu(std::unique_ptr<TrayHost> tray, Actions actions, QObject* parent = nullptr);

  // Shows or removes the item; showing while shown keeps the item (and its menu) as it is.
  void update(bool show);
  // The interface language changed.
  void languageChanged();
  bool shown() const { return shown_; }
  // A tray was found; false when the desktop has none (the item is still counted as shown).
  bool inTray() const { return inTray_; }

  QList<TrayEntry> entries() const;

 private:
  std::unique_ptr<TrayHost> tray_;
  Actions actions_;
  bool shown_ = false;
  bool inTray_ = false;
};
