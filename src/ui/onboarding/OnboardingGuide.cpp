/*
 * Holds the wizard's page order and works out which suggestions are still open. nextSteps() passes
 * permissions through concernsActive(), then appends agents and last the phone, so results come in
 * that order. Both rules work from their arguments alone.
 */
#include "ui/onboarding/OnboardingGuide.h"

namespace OnboardingGuide {

// OnboardingView tests pages by number (2 agents, 3 permissions, 4 phone) and its kLastPage of 5
// is the index of "ready", so a change of order or length must be made there too.
const QStringList& pages() {
  static const QStringList p{QStringLiteral("welcome"), QStringLiteral("modules"),
                             QStringLiteral("agents"),  QStringLiteral("permissions"),
                             QStringLiteral("phone"),   QStringLiteral("ready")};
  return p;
}

bool concernsActive(const PermItem& item, const QSet<ModuleID>& modules, bool notifications) {
  if (item.id == QLatin1String("notifications"))
    return notifications && (modules.contains(ModuleID::agents) || modules.contains(ModuleID::ci));
  // An item without a module concerns nothing and is left out.
  return item.module && modules.contains(*item.module);
}

QList<NextStep> nextSteps(const QList<PermItem>& items, const QSet<ModuleID>& modules, bool notifications,
                          const QList<AgentKind>& agents, const QSet<AgentKind>& installed, bool paired) {
  QList<NextStep> out;
  for (const PermItem& i : items) {
    const bool open =
        i.state == PermState::denied || i.state == PermState::notAsked || i.state == PermState::needsApp;
    // A permission that cannot be had here (no camera, no calendar folder, no notification
    // server) is no step: its button could do nothing.
    if (open && i.reason.isEmpty() && concernsActive(i, modules, notifications)) out << NextStep(i.id);
  }
  for (AgentKind a : agents)
    if (!installed.contains(a)) out << NextStep(a);
  if (!paired) out << NextStep(Phone{});
  return out;
}

}  // namespace OnboardingGuide
