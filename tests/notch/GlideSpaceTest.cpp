#include "notch/GlideSpace.h"

#include <gtest/gtest.h>
#include <memory>

// An agent's icon glides from its chip to its card and back: each finds the other copy under the
// agent's key while that copy is still shown.
TEST(GlideSpace, ACopyGlidesFromTheOtherShownCopyOfItsKey) {
  GlideSpace space;
  auto chip = std::make_unique<QQuickItem>();
  auto card = std::make_unique<QQuickItem>();
  QQuickItem other;
  space.enter("agent-A", chip.get());
  EXPECT_EQ(space.source("agent-A", chip.get()), nullptr) << "alone under its key";
  space.enter("agent-A", card.get());
  space.enter("agent-B", &other);
  EXPECT_EQ(space.source("agent-A", card.get()), chip.get());
  EXPECT_EQ(space.source("agent-A", chip.get()), card.get());
  EXPECT_EQ(space.source("agent-B", card.get()), &other) << "keys are kept apart";

  chip->setVisible(false);
  EXPECT_EQ(space.source("agent-A", card.get()), nullptr) << "a hidden copy is no place to start from";
  chip->setVisible(true);
  space.leave("agent-A", chip.get());
  EXPECT_EQ(space.source("agent-A", card.get()), nullptr);

  space.enter("agent-A", chip.get());
  chip.reset();  // gone without leaving
  EXPECT_EQ(space.source("agent-A", card.get()), nullptr);
  space.enter("", card.get());
  EXPECT_EQ(space.source("", nullptr), nullptr);
}
