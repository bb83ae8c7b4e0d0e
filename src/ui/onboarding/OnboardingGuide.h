#pragma once
#include "model/AgentAsk.h"
#include "permissions/Permissions.h"

#include <QList>
#include <QSet>
#include <QString>
#include <variant>

// The rules behind the suggested next steps: permissions the switched-on modules still need,
// agents whose answer hook is missing, and pairing a phone.
namespace OnboardingGuide {
struct Phone {
  bool operator==(const Phone&) const = default;
};
// A permission id, an agent, or phone pairing.
using NextStep = std::variant<QString, AgentKind, Phone>;

// The wizard's pages in order.
const QStringList& pages();

// Whether a permission concerns a switched-on module (the wizard's permissions page lists these).
bool concernsActive(const PermItem& item, const QSet<ModuleID>& modules, bool notifications);

QList<NextStep> nextSteps(const QList<PermItem>& items, const QSet<ModuleID>& modules, bool notifications,
                          const QList<AgentKind>& agents, const QSet<AgentKind>& installed, bool paired);
}  // namespace OnboardingGuide
