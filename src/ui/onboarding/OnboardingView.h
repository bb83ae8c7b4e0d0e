#pragma once
#include <QtQml/qqmlregistration.h>
#include "permissions/Permissions.h"
#include "ui/onboarding/AgentHooks.h"
#include "ui/settings/StoreLink.h"

#include <QColor>

#include <QObject>
#include <QPointer>
#include <QVariantList>

struct PermCard {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString tint MEMBER tint)
  Q_PROPERTY(QString button MEMBER button)
  Q_PROPERTY(bool granted MEMBER granted)
  Q_PROPERTY(QString status MEMBER status)
 public:
  QString id, title, detail, symbol, tint;
  QString button;  // empty: no button
  bool granted = false;
  QString status;  // shown while checking
  bool operator==(const PermCard&) const = default;
};

class FanControl;

// The first-run wizard: six pages, a footer that moves between them, and the finish that records
// the wizard as done and says how it was left ("close", "phone", "notch").
class OnboardingView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
  Q_PROPERTY(int lastPage READ lastPage CONSTANT)
  Q_PROPERTY(QString stepText READ stepText NOTIFY pageChanged)
  Q_PROPERTY(QString primaryText READ primaryText NOTIFY pageChanged)
  Q_PROPERTY(bool showBack READ showBack NOTIFY pageChanged)
  Q_PROPERTY(QVariantList moduleGroups READ moduleGroups NOTIFY modulesChanged)
  Q_PROPERTY(QVariantList permissionCards READ permissionCards NOTIFY permissionsChanged)
  Q_PROPERTY(QString permissionMessage READ permissionMessage NOTIFY permissionsChanged)
  Q_PROPERTY(bool fanPresent READ fanPresent CONSTANT)
  Q_PROPERTY(bool fanOn READ fanOn NOTIFY fanOnChanged)
  Q_PROPERTY(AgentHooks* agents READ agents CONSTANT)
  Q_PROPERTY(Permissions* permissions READ permissions CONSTANT)
  // The welcome page's notch preview: the look of the settings and, with a store, its real work.
  Q_PROPERTY(QColor previewAccent READ previewAccent NOTIFY lookChanged)
  Q_PROPERTY(QColor barsColour READ barsColour NOTIFY lookChanged)
  Q_PROPERTY(int iconSize READ iconSize NOTIFY lookChanged)
  Q_PROPERTY(int running READ running NOTIFY lookChanged)
  Q_PROPERTY(bool buildMark READ buildMark NOTIFY lookChanged)

 public:
  OnboardingView(Permissions& permissions, AgentHooks& agents, StoreLink* store = nullptr,
                 QObject* parent = nullptr);

  static constexpr int kLastPage = 5;

  int page() const { return page_; }
  void setPage(int page);
  int lastPage() const { return kLastPage; }
  QString stepText() const;
  QString primaryText() const;
  bool showBack() const { return page_ >= 1; }
  QVariantList moduleGroups() const;
  QList<PermCard> cards() const;
  QVariantList permissionCards() const;
  QString permissionMessage() const;
  bool fanPresent() const;
  // On only where fans exist and fan control is on.
  bool fanOn() const;
  void setFanControl(FanControl* control);
  AgentHooks* agents() const { return &agents_; }
  Permissions* permissions() const { return &permissions_; }
  QColor previewAccent() const;
  QColor barsColour() const;
  int iconSize() const;
  int running() const;
  bool buildMark() const;

  Q_INVOKABLE void primary();
  Q_INVOKABLE void back();
  Q_INVOKABLE void skip() { finish(QStringLiteral("close")); }
  Q_INVOKABLE void openPhone() { finish(QStringLiteral("phone")); }
  Q_INVOKABLE void setModule(const QString& id, bool on);
  // Turning the fan switch on opens the fan pane, where fan control is switched on; off switches
  // fan control off.
  Q_INVOKABLE void fanSwitch(bool on);
  // The debug channel: "guide-<n>" shows page n, clamped to the pages.
  Q_INVOKABLE void debugJump(const QString& object);
  // Runs when the wizard comes on screen.
  Q_INVOKABLE void shown();

 Q_SIGNALS:
  void pageChanged();
  void modulesChanged();
  void permissionsChanged();
  void finished(const QString& exit);
  void openPane(const QString& pane);
  void lookChanged();
  void fanOnChanged();

 private:
  void finish(const QString& exit);
  void entered();

  Permissions& permissions_;
  AgentHooks& agents_;
  StoreLink* store_;
  int page_ = 0;
  QPointer<FanControl> fan_;
};
