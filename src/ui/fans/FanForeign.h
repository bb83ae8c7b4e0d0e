#pragma once
#include "fans/FanControl.h"
#include "fans/FanStore.h"

#include <QtQml/qqmlregistration.h>

// The fan layer's objects as QML sees them: made by the application, never by a view.
struct FanControlForeign {
  Q_GADGET
  QML_FOREIGN(FanControl)
  QML_NAMED_ELEMENT(FanControl)
  QML_UNCREATABLE("made by the application")
};

struct FanStoreForeign {
  Q_GADGET
  QML_FOREIGN(FanStore)
  QML_NAMED_ELEMENT(FanStore)
  QML_UNCREATABLE("made by the application")
};
