// Checks of single types that run before the program-wide check: permission rows, the permission
// catalogue's in-flight set, the next-step rules and the usage-limit badges.
#include "selftest/Check.h"
#include "selftest/SelfTest.h"

#include "notch/cards/LimitCard.h"
#include "permissions/Permissions.h"
#include "ui/onboarding/OnboardingGuide.h"

#include <QSet>

namespace SelfCheck {

void permissionRows() {
  const PermItem test{QStringLiteral("test"), {}, {}, {}, ModuleID::media, PermState::notAsked, {}};
  // The result is a new list in which the row with the matching id carries the new state: "test"
  // goes from notAsked to granted.
  const QList<PermItem> granted = PermItem::updating({test}, QStringLiteral("test"), PermState::granted);
  QM_CHECK(granted.size() == 1 && granted[0].state == PermState::granted);
  // An id that matches no row must leave the list equal to its input: nothing added, nothing
  // changed.
  QM_CHECK(PermItem::updating({test}, QStringLiteral("other"), PermState::granted) == QList<PermItem>{test});
}

void permissionChecksInFlight() {
  // One check per target at a time: a second start for the same target is refused.
  QSet<QString> inFlight;
  // claimCheck records the target in the caller's set, so the same set has to be passed to both
  // calls for the second to be refused.
  QM_CHECK(Permissions::claimCheck(inFlight, QStringLiteral("app")));
  QM_CHECK(!Permissions::claimCheck(inFlight, QStringLiteral("app")));
}

void nextStepRules() {
  using namespace OnboardingGuide;
  // The comparison covers order as well as content, so adding, renaming or moving a page means
  // changing this list too.
  QM_CHECK(pages() == (QStringList{QStringLiteral("welcome"), QStringLiteral("modules"), QStringLiteral("agents"),
                                   QStringLiteral("permissions"), QStringLiteral("phone"), QStringLiteral("ready")}));
  const PermItem calendar{QStringLiteral("calendar"), {}, {}, {}, ModuleID::calendar, PermState::notAsked, {}};
  const PermItem camera{QStringLiteral("camera"), {}, {}, {}, ModuleID::mirror, PermState::notAsked, {}};
  const QSet<ModuleID> calendarOnly{ModuleID::calendar};
  QM_CHECK(concernsActive(calendar, calendarOnly, false));
  QM_CHECK(!concernsActive(camera, calendarOnly, false));
  // Expected order is permission, agent, phone. The camera row drops out because its module,
  // mirror, is not in the active set.
  const QList<NextStep> steps = nextSteps({calendar, camera}, calendarOnly, false, {AgentKind::claude}, {}, false);
  QM_CHECK(steps == (QList<NextStep>{QStringLiteral("calendar"), AgentKind::claude, Phone{}}));
  // With no active module, no agent and the last flag true, not even the Phone step that ended the
  // list above remains.
  QM_CHECK(nextSteps({calendar}, {}, false, {}, {}, true).isEmpty());
}

void limitBadges() {
  // A fixed instant keeps the reset times, and so the badge texts, independent of the clock.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  auto w = [&](const char* label, double used, int resetsIn = 3600) {
    return LimitWindow{QString::fromLatin1(label), used, now.addSecs(resetsIn)};
  };
  // A missing detail reads as an empty string here, so a check that expects text fails instead of
  // dereferencing an empty optional.
  auto detail = [](const LimitCard::Badge& b) { return b.detail.value_or(QString()); };
  auto labels = [](const QList<LimitCard::Badge>& shown) {
    QStringList out;
    for (const LimitCard::Badge& b : shown) out << b.window.label;
    return out;
  };

  auto r = LimitCard::badges({w("5h", 20), w("7d", 44)}, 0, now);
  QM_CHECK(r.shown.size() == 2 && !r.shown[0].detail && !r.shown[1].detail);
  r = LimitCard::badges({w("5h", 76)}, 0, now);
  QM_CHECK(r.shown.size() == 1 && detail(r.shown[0]) == QLatin1String("76%"));
  // Only the 94% window gets a tail after the dot; the one at 76% stays a bare percentage.
  r = LimitCard::badges({w("5h", 94), w("7d", 76)}, 0, now);
  QM_CHECK(detail(r.shown[0]).startsWith(QString::fromUtf8("94% · ")) && detail(r.shown[1]) == QLatin1String("76%"));
  // Both windows stand at 94%, so the reset time decides: the one resetting after 7200 s gets the
  // tail, the one after 3600 s does not.
  r = LimitCard::badges({w("5h", 94), w("7d", 94, 7200)}, 0, now);
  QM_CHECK(detail(r.shown[0]) == QLatin1String("94%") && detail(r.shown[1]).startsWith(QString::fromUtf8("94% · ")));
  r = LimitCard::badges({w("5h", 100)}, 0, now);
  QM_CHECK(detail(r.shown[0]).startsWith(QString::fromUtf8("→ ")));

  // Five low windows against room for three: the first three in input order are shown, and the
  // other two must turn up in hidden rather than vanish.
  const QList<LimitWindow> quiet = {w("a", 1), w("b", 2), w("c", 3), w("d", 4), w("e", 5)};
  r = LimitCard::badges(quiet, 0, now);
  QM_CHECK(labels(r.shown) == (QStringList{"a", "b", "c"}) && r.hidden.size() == 2);
  r = LimitCard::badges(quiet, 1, now);
  QM_CHECK(labels(r.shown) == (QStringList{"a", "b", "c"}));
  for (const LimitCard::Badge& b : r.shown) QM_CHECK(!b.label);
  r = LimitCard::badges(quiet, 2, now);
  QM_CHECK(r.shown.isEmpty() && r.hidden.size() == 5);

  // At 94%, "e" takes the place "c" had among the quiet windows. It still comes last, since the
  // shown badges keep input order, and it carries its own label.
  r = LimitCard::badges({w("a", 1), w("b", 2), w("c", 3), w("d", 4), w("e", 94)}, 0, now);
  QM_CHECK(labels(r.shown) == (QStringList{"a", "b", "e"}));
  QM_CHECK(r.shown[2].label == QStringLiteral("e") && detail(r.shown[2]).startsWith(QString::fromUtf8("94% · ")));
  QM_CHECK(r.hidden.size() == 2);

  // 89.6 is rounded to "90%" for display, and the exact comparison also proves that no tail
  // follows, unlike at 94%.
  r = LimitCard::badges({w("5h", 89.6)}, 0, now);
  QM_CHECK(detail(r.shown[0]) == QLatin1String("90%"));
  r = LimitCard::badges({}, 0, now);
  QM_CHECK(r.shown.isEmpty() && r.hidden.isEmpty());
}

}  // namespace SelfCheck
