/*
 * Checks when a toast offers a button, what the button says, and which differences make two toasts
 * or two pieces of toast art unequal. The toast cases start from sample() and change it from
 * there. The button's text is worked out when asked for, so it follows a later change of language.
 */
#include "l10n/L10n.h"
#include "model/Toast.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
// Has neither url nor pane, so it starts without a button; each call gives a new id.
Toast sample() {
  Toast t;
  t.symbol = "checkmark.circle.fill";
  t.tint = QColor("#30D158");
  t.title = "Goose xong";
  t.subtitle = "3 phút";
  t.event = SoundEvent::taskDone;
  return t;
}
}  // namespace

TEST(Toast, ActionTitleNeedsSomethingToOpen) {
  L10n::testing = true;
  Toast t = sample();
  t.action = "Xem";
  EXPECT_FALSE(t.actionTitle()) << "an action without url or pane has no button";
  t.action.reset();
  t.url = QUrl("https://example.com/run/1");
  EXPECT_EQ(t.actionTitle(), "Mở");
  t.url.reset();
  // A pane alone is enough for a button, and the toast's own action text replaces the default one.
  t.pane = "sounds";
  t.action = "Cài đặt";
  EXPECT_EQ(t.actionTitle(), "Cài đặt");
  L10n::testing = false;
}

TEST(Toast, ActionTitleIsTranslatedWhenRead) {
  TempHome home;
  Toast t = sample();
  t.url = QUrl::fromLocalFile("/tmp/report.pdf");
  L10n::setChoice("en");
  EXPECT_EQ(t.actionTitle(), "Open");
  L10n::setChoice("vi");
  EXPECT_EQ(t.actionTitle(), "Mở");
  L10n::setChoice("");
}

TEST(Toast, EqualityComparesEveryField) {
  const Toast t = sample();
  const Toast copy = t;
  EXPECT_EQ(copy, t);
  Toast other = sample();  // same values, fresh id
  EXPECT_NE(other, t);
  other.id = t.id;
  EXPECT_EQ(other, t);

  // Each edit changes one field of a fresh copy, so a field left out of the comparison shows up by
  // its index. The last edit sets an empty pane, which must differ from no pane.
  std::vector<std::function<void(Toast&)>> edits = {
      [](Toast& x) { x.tint = QColor("#30D159"); },
      [](Toast& x) { x.icon = WatchItem{}; },
      [](Toast& x) { x.event = SoundEvent::ciPassed; },
      [](Toast& x) { x.event.reset(); },
      [](Toast& x) { x.compact = true; },
      [](Toast& x) { x.art = ToastArt::loading(); },
      [](Toast& x) { x.ask = AgentAsk{}; },
      [](Toast& x) { x.toPhone = true; },
      [](Toast& x) { x.pane = ""; },
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    Toast changed = t;
    edits[i](changed);
    EXPECT_NE(changed, t) << "edit " << i;
  }
}

TEST(ToastArt, EqualityComparesCaseAndValues) {
  EXPECT_EQ(ToastArt::loading(), ToastArt::loading());
  EXPECT_EQ(ToastArt::charge(80, true), ToastArt::charge(80, true));
  EXPECT_NE(ToastArt::charge(80, true), ToastArt::charge(80, false));
  EXPECT_NE(ToastArt::device(std::nullopt, "airpods", true),
            ToastArt::device(std::nullopt, "airpods", false));
  EXPECT_NE(ToastArt::device(QString("banner:x"), "airpods", true),
            ToastArt::device(std::nullopt, "airpods", true));
  // Zero charge with the flag off still differs from loading, so the case itself is compared.
  EXPECT_NE(ToastArt::charge(0, false), ToastArt::loading());
}
