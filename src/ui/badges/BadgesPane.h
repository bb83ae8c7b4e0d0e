#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

#include "ui/badges/BadgeBoarding.h"
class NotchView;
class StoreFeed;
class StoreLink;
class QTimer;

// The badges pane: the home-screen card with its board, the lock-screen card with its content rows,
// warnings switch and, when the lock screen has badges of its own, a second board.
class BadgesPane : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(BadgeBoarding* home READ home CONSTANT)
  Q_PROPERTY(BadgeBoarding* lock READ lock CONSTANT)
  Q_PROPERTY(bool lockScreen READ lockScreen WRITE setLockScreen NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool lockAuth READ lockAuth WRITE setLockAuth NOTIFY changed)
  Q_PROPERTY(bool showLockBoard READ showLockBoard NOTIFY changed)
  Q_PROPERTY(QString clock READ clock NOTIFY clockChanged)
  // The island itself, as a preview on the desktop and on the lock screen: fed by the store like the
  // real one, its buttons do nothing (null without a store).
  Q_PROPERTY(NotchView* homeIsland READ homeIsland CONSTANT)
  Q_PROPERTY(NotchView* lockIsland READ lockIsland CONSTANT)
  // Where the lock preview's clock starts: below the notch, 12 further down.
  Q_PROPERTY(double clockTop READ clockTop NOTIFY clockChanged)
  // Beside the lock-screen switch where the desktop's own locker covers every other window.
  Q_PROPERTY(QString lockNote READ lockNote CONSTANT)
 public:
  explicit BadgesPane(StoreLink& store, QObject* parent = nullptr);

  BadgeBoarding* home() const { return home_; }
  BadgeBoarding* lock() const { return lock_; }
  bool lockScreen() const;
  void setLockScreen(bool v);
  QVariantList rows() const;
  bool lockAuth() const;
  void setLockAuth(bool v);
  bool showLockBoard() const;
  QString clock() const;
  NotchView* homeIsland() const { return homeIsland_; }
  NotchView* lockIsland() const { return lockIsland_; }
  double clockTop() const;
  // What feeds the lock preview, for the shell to add the battery and the machine's other sources
  // as it does for the lock screen's island (null without a store).
  StoreFeed* lockFeed() const { return lockFeed_; }
  QString lockNote() const { return lockNoteFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP")); }
  // GNOME's and KDE's lockers hide every other window; `desktop` as XDG_CURRENT_DESKTOP has it
  // ("ubuntu:GNOME").
  static QString lockNoteFor(const QString& desktop);

  // A content row's switch: the option goes into or out of what the lock screen shows.
  Q_INVOKABLE void setShown(const QString& option, bool on);
  // A content row's picker: "Trái"/"Phải" for the lock icon and battery, own badges for the badges.
  Q_INVOKABLE void choose(const QString& option, bool value);
  // The debug channel: "edit-badge" opens the first badge of each board on screen.
  void debug(const QString& object);
  void fresh();

 Q_SIGNALS:
  void changed();
  void clockChanged();

 private:
  BadgeBoarding* home_;
  BadgeBoarding* lock_;
  QTimer* minute_;
  StoreLink& store_;
  StoreFeed* homeFeed_ = nullptr;
  StoreFeed* lockFeed_ = nullptr;
  NotchView* homeIsland_ = nullptr;
  NotchView* lockIsland_ = nullptr;
};
