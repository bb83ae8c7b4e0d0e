/*
 * Checks how past run durations are recorded, saved under the "taskHistory" preference and turned
 * into progress estimates. Durations passed to record() are grouped by key, expected() reduces a
 * key's list to one typical value, and estimate() combines such a value with elapsed time. The
 * fixture gives the tests their preferences, and several write the stored value directly before
 * building a history, because the constructor is what loads it.
 */
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "support/TempHome.h"
#include "watchers/TaskHistory.h"

#include <gtest/gtest.h>

namespace {
class TaskHistoryTest : public ::testing::Test {
 protected:
  // This flag is static, so TearDown must clear it or it would stay set for later tests in the
  // same process.
  void SetUp() override { L10n::testing = true; }
  void TearDown() override { L10n::testing = false; }
  // Members initialise in declaration order, so this must stay above prefs to exist before
  // Prefs::standard() is called.
  TempHome home;
  Prefs& prefs = Prefs::standard();
};
}  // namespace

TEST_F(TaskHistoryTest, RecordsKeepTheLastFiveOfRunsWorthLearningFrom) {
  TaskHistory h(&prefs);
  h.record("Cargo|build|shop", 4.9);
  h.record("Cargo|build|shop", std::nan(""));
  EXPECT_TRUE(h.runs().isEmpty());
  EXPECT_FALSE(prefs.contains("taskHistory"));  // nothing saved either

  // 5.0 is just long enough to be accepted, unlike 4.9 above; as the sixth value arrives, it is
  // the oldest and drops out.
  for (double d : {5.0, 10.0, 20.0, 30.0, 40.0, 50.0}) h.record("Cargo|build|shop", d);
  EXPECT_EQ(h.runs().value("Cargo|build|shop"), (QList<double>{10, 20, 30, 40, 50}));

  // A new history reads what the last one saved, from the file.
  Prefs::resetAll();
  TaskHistory again(&prefs);
  EXPECT_EQ(again.runs(), h.runs());
  EXPECT_EQ(again.expected("Cargo|build|shop"), 30.0);
}

TEST_F(TaskHistoryTest, ExpectedIsTheMedianOrTheUpperMiddle) {
  const std::pair<QList<double>, std::optional<double>> cases[] = {
      {{10, 20, 30, 40}, 30.0}, {{30, 10, 20}, 20.0}, {{7}, 7.0}, {{}, std::nullopt}};
  for (const auto& [durations, want] : cases) {
    // A fresh history per case keeps durations under the shared key "k" from mixing.
    TaskHistory h;
    for (double d : durations) h.record("k", d);
    EXPECT_EQ(h.expected("k"), want) << durations.size();
  }
  EXPECT_EQ(TaskHistory().expected("never"), std::nullopt);
}

TEST_F(TaskHistoryTest, TooManyKindsAreCutToARandomTwoHundredFifty) {
  QVariantMap full;
  for (int i = 0; i < 300; ++i) full.insert(QString::number(i), QVariantList{6.0});
  prefs.set("taskHistory", full);
  TaskHistory h(&prefs);
  EXPECT_EQ(h.runs().size(), 300);
  h.record("0", 7);  // a known key adds none
  EXPECT_EQ(h.runs().size(), 300);
  // Key 301 triggers the cut to 250, in memory and in the saved map.
  h.record("one more", 6);
  EXPECT_EQ(h.runs().size(), 250);
  EXPECT_EQ(prefs.dictionary("taskHistory")->size(), 250);
}

TEST_F(TaskHistoryTest, AnUnreadableStoredValueIsKeptAsideNotLost) {
  // The string among the numbers makes this entry unreadable.
  const QVariantMap stored{{"Go|test|api", QVariantList{12.0, "fast"}}};
  prefs.set("taskHistory", stored);
  TaskHistory h(&prefs);
  EXPECT_TRUE(h.runs().isEmpty());
  EXPECT_EQ(prefs.object("taskHistory"), QVariant(stored));  // untouched until the next record

  h.record("Go|test|api", 8);
  EXPECT_EQ(h.runs().value("Go|test|api"), QList<double>{8});
  QVariant aside;
  const QVariantMap all = prefs.all();
  // The backup key is matched by prefix because its ending isn't fixed here.
  for (auto it = all.cbegin(); it != all.cend(); ++it)
    if (it.key().startsWith("taskHistory.corrupt-")) aside = it.value();
  EXPECT_EQ(aside, QVariant(stored));

  prefs.set("taskHistory", QStringLiteral("not a dictionary"));
  EXPECT_TRUE(TaskHistory(&prefs).runs().isEmpty());
}

TEST_F(TaskHistoryTest, EstimateReadsProgressAndTimeLeft) {
  struct Case {
    double elapsed;
    std::optional<double> expected;
    std::optional<double> progress;
    const char* text;
  };
  // Progress is capped at 0.99: 100 / 100.5 would be about 0.995. Minutes left are whole minutes
  // plus one, so 3500 s gives 58 + 1 = 59. An expected 9.9 s yields no estimate.
  const Case cases[] = {
      {30, 120, 0.25, "0:30 · ≈ 2 phút nữa"},
      {30, std::nullopt, std::nullopt, "0:30"},
      {30, 9.9, std::nullopt, "0:30"},
      {120, 120, 0.99, "2:00 · lâu hơn thường lệ"},
      {100, 100.5, 0.99, "1:40 · ≈ 0s nữa"},
      {0.5, 60, 0.5 / 60, "0:01 · ≈ 59s nữa"},     // 59.5 s left read as 59
      {10, 70, 10.0 / 70, "0:10 · ≈ 2 phút nữa"},  // 60 s left
      {1, 120, 1.0 / 120, "0:01 · ≈ 2 phút nữa"},  // 119 s left
      {0, 120, 0.0, "0:00 · ≈ 3 phút nữa"},        // 120 s left
      {3700, 7200, 3700.0 / 7200, "1:01:40 · ≈ 59 phút nữa"},
  };
  for (const Case& c : cases) {
    const TaskHistory::Estimate e = TaskHistory::estimate(c.elapsed, c.expected);
    EXPECT_EQ(e.text, QString::fromUtf8(c.text)) << c.elapsed;
    // Stops the test on a mismatch, since the dereference below needs both values.
    ASSERT_EQ(e.progress.has_value(), c.progress.has_value()) << c.elapsed;
    if (c.progress) {
      EXPECT_DOUBLE_EQ(*e.progress, *c.progress) << c.elapsed;
    }
  }
}
