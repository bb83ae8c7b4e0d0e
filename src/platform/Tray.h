#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// One entry of the tray menu: a separator, or a title with an optional symbol name.
struct TrayEntry {
  QString title;
  QString symbol;
  std::function<void()> run;
  bool separator = false;
  QString iconPath;  // the symbol's picture, when the symbol catalogue has one
};

// The tray icon with its menu. show() answers false when the desktop has no tray, and the
// application simply runs without it. `activate` runs on a left click on the icon
// (StatusNotifierItem's Activate, an XEmbed click). Showing while shown updates the item in place.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual bool show(const QString& tooltip, const QList<TrayEntry>& entries,
                    std::function<void()> activate) = 0;
  virtual void remove() = 0;

  // A StatusNotifierItem with its menu over D-Bus where a StatusNotifierWatcher runs, else an XEmbed
  // icon docked in the X11 system tray.
  static std::unique_ptr<TrayHost> system();
};
