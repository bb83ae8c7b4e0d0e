#pragma once
#include "permissions/Permissions.h"

#include <QStringList>

// The desktop as the tests set it up; records what the catalogue asked of it.
class FakePermissionSystem : public PermissionSystem {
 public:
  bool server = true;
  PermState cameraState = PermState::notAsked;
  bool login = false;
  bool panelKnown = true;
  QStringList opened;
  int cameraReads = 0;

  void notificationServer(QObject*, std::function<void(bool)> done) override { done(server); }
  PermState camera() override {
    ++cameraReads;
    return cameraState;
  }
  bool loginItem() override { return login; }
  void setLoginItem(bool on) override { login = on; }
  bool openPanel(const QString& panel) override {
    if (!panelKnown) return false;
    opened << panel;
    return true;
  }
};
