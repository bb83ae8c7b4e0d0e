#pragma once
#include "store/NotchState.h"

#include <QtQml/qqmlregistration.h>

// The store's notch state as the views know it.
struct NotchStateQml {
  Q_GADGET
  QML_FOREIGN(NotchState)
  QML_NAMED_ELEMENT(NotchState)
  QML_UNCREATABLE("owned by the store")
};
