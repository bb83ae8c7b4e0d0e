#pragma once
#include "store/Sources.h"
#include "watchers/RunningApps.h"

// The sources this system has today, for the composition roots (the application and `--dump`): the
// process table under `procRoot` (the platform's when empty) and every reader and effect that
// exists. Sync and the module steps are handed in by the application; the desktop is handed in first because
// the build rows read its running applications (not built yet either when none is given).
StoreSources realSources(const QString& procRoot = QString(), std::shared_ptr<Desktop> desktop = {});

// The real sources one by one, for tests that take one of them.
std::shared_ptr<AgentSessionSource> realAgentSessions();
std::shared_ptr<BuildSource> realBuildSource(ProcessPass& pass, std::shared_ptr<Desktop> desktop);
std::shared_ptr<LimitsSource> realLimits();
std::shared_ptr<Attention> realAttention();

// The table the tick's pass read, for a running-applications reader; none before the first pass.
RunningApps::Reader::TableSource passTable(const std::shared_ptr<ProcessPass>& pass);
