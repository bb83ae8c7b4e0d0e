#include "store/NotchState.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

// Geometry notifies on every assignment; the open flag notifies on every assignment but lays the
// panel out and toggles only on a change; measured sizes notify and lay out only on a change.
TEST(NotchState, NotificationsFollowWhoWritesWhat) {
  NotchState state;
  QSignalSpy notch(&state, &NotchState::notchChanged);
  QSignalSpy expanded(&state, &NotchState::expandedChanged);
  QSignalSpy toggled(&state, &NotchState::toggled);
  QSignalSpy layout(&state, &NotchState::layoutNeeded);
  QSignalSpy open(&state, &NotchState::openSizeChanged);

  state.setNotch(QSizeF(12, 30));
  state.setNotch(QSizeF(12, 30));
  EXPECT_EQ(notch.count(), 2);

  state.setExpanded(false);  // already closed
  state.setExpanded(true);
  state.setExpanded(true);
  EXPECT_EQ(expanded.count(), 3);
  EXPECT_EQ(toggled.count(), 1);
  EXPECT_EQ(toggled.first().first().toBool(), true);
  EXPECT_EQ(layout.count(), 1);

  state.setOpenSize(QSizeF(480, 180));
  state.setOpenSize(QSizeF(480, 180));
  EXPECT_EQ(open.count(), 1);
  EXPECT_EQ(layout.count(), 2);
}
