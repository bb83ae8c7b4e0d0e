/*
 * Builds the settings panes over one set of permissions, agents and store, and joins them by
 * signals. A pane that wants another one emits openPane, the root changes its selection, and the
 * root's paneChanged comes back here to reset the pane just selected. The fan store arrives
 * separately through setFans, which hands its control to the root and the permission pane.
 */
#pragma once
#include "fans/FanStore.h"
#include "permissions/PermissionList.h"
#include "ui/badges/BadgesPane.h"
#include "ui/badges/IconStore.h"
#include "ui/settings/AppearancePane.h"
#include "ui/settings/BehaviourPane.h"
#include "ui/settings/SettingsRoot.h"
#include "ui/settings/SoundsPane.h"
#include "ui/settings/UpdateFooter.h"
#include "ui/settings/WatchListPane.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

// Every view-model of the settings window, made together and handed to the window in one piece.
class SettingsViews : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(SettingsRoot* root READ root CONSTANT)
  Q_PROPERTY(PermissionPane* permissionPane READ permissionPane CONSTANT)
  Q_PROPERTY(AppearancePane* appearance READ appearance CONSTANT)
  Q_PROPERTY(SoundsPane* sounds READ sounds CONSTANT)
  Q_PROPERTY(BehaviourPane* behaviour READ behaviour CONSTANT)
  Q_PROPERTY(UpdateFooter* footer READ footer CONSTANT)
  Q_PROPERTY(WatchListPane* watchList READ watchList CONSTANT)
  Q_PROPERTY(BadgesPane* badges READ badges CONSTANT)
  Q_PROPERTY(IconStore* iconStore READ iconStore CONSTANT)
  // The fans' own store, for their page (null without the application's fan store).
  Q_PROPERTY(FanStore* fans READ fans WRITE setFans NOTIFY fansChanged)
 public:
  // Each view-model gets this object as its parent and is deleted with it. The root holds
  // permissions, agents and store by reference, so those three must outlive this object.
  SettingsViews(Permissions& permissions, AgentHooks& agents, StoreLink& store, UpdaterPort* updater,
                const QString& version, QObject* parent = nullptr)
      : QObject(parent),
        root_(new SettingsRoot(permissions, agents, store, this)),
        permissionPane_(new PermissionPane(permissions, this)),
        appearance_(new AppearancePane(store, this)),
        sounds_(new SoundsPane(this)),
        behaviour_(new BehaviourPane(this)),
        footer_(new UpdateFooter(updater, version, this)),
        watchList_(new WatchListPane(store, agents, this)),
        badges_(new BadgesPane(store, this)),
        iconStore_(new IconStore(store, this)) {
    connect(permissionPane_, &PermissionPane::openPane, root_, &SettingsRoot::openPane);
    connect(watchList_, &WatchListPane::openPane, root_, &SettingsRoot::openPane);
    // Each pane starts afresh whenever it is selected.
    connect(root_, &SettingsRoot::paneChanged, this, [this] {
      // The comparison is on raw text, so a renamed raw value would still compile but silently end
      // the reset. Sounds only drops its alert, because its values are read from AppSettings each
      // time.
      const QString pane = root_->pane();
      if (pane == QLatin1String("agents"))
        watchList_->fresh();
      else if (pane == QLatin1String("badges"))
        badges_->fresh();
      else if (pane == QLatin1String("store"))
        iconStore_->fresh();
      else if (pane == QLatin1String("sounds"))
        sounds_->clearMessage();
    });
  }

  // The debug channel: a pane request, and the scenarios of the pane on screen.
  void debug(const QString& object) {
    // The root goes first because the checks below read the pane it may just have selected: a
    // request that selects agents also reaches watchList_->debug with the same text.
    root_->debugPane(object);
    if (root_->pane() == QLatin1String("agents")) watchList_->debug(object);
    if (root_->pane() == QLatin1String("badges")) badges_->debug(object);
  }

  SettingsRoot* root() const { return root_; }
  FanStore* fans() const { return fans_; }
  void setFans(FanStore* fans) {
    // The store is not owned and the pointer does not clear itself, so pass null here before
    // deleting the store.
    fans_ = fans;
    root_->setFanControl(fans ? fans->control() : nullptr);
    // Keep this after the root's call, since the second argument is asked of the root.
    permissionPane_->setFanControl(fans ? fans->control() : nullptr, root_->fanPresent());
    // Sent last, so a view that reacts finds the root and the permission pane already holding the
    // new control.
    Q_EMIT fansChanged();
  }
  PermissionPane* permissionPane() const { return permissionPane_; }
  AppearancePane* appearance() const { return appearance_; }
  SoundsPane* sounds() const { return sounds_; }
  BehaviourPane* behaviour() const { return behaviour_; }
  UpdateFooter* footer() const { return footer_; }
  WatchListPane* watchList() const { return watchList_; }
  BadgesPane* badges() const { return badges_; }
  IconStore* iconStore() const { return iconStore_; }

 Q_SIGNALS:
  void fansChanged();

 private:
  // Plain pointers to child objects, initialised in this order with root_ first.
  SettingsRoot* root_;
  PermissionPane* permissionPane_;
  AppearancePane* appearance_;
  SoundsPane* sounds_;
  BehaviourPane* behaviour_;
  UpdateFooter* footer_;
  WatchListPane* watchList_;
  BadgesPane* badges_;
  IconStore* iconStore_;
  FanStore* fans_ = nullptr;
};
