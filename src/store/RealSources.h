#pragma once
#include "store/Sources.h"

// The sources this system has today, for the composition root: the process table under `procRoot`
// and every reader and effect that exists. Sync, the module steps and the desktop are not built yet.
StoreSources realSources(const QString& procRoot = QString());

// The real sources one by one, for tests that take one of them.
std::shared_ptr<AgentSessionSource> realAgentSessions();
std::shared_ptr<BuildSource> realBuildSource(ProcessPass& pass, std::shared_ptr<Desktop> desktop);
std::shared_ptr<LimitsSource> realLimits();
std::shared_ptr<Attention> realAttention();
