#pragma once
#include "model/Job.h"
#include "platform/ProcessTable.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The pieces of a self-hosted GitHub Actions runner's job: each job runs in a "Runner.Worker"
// process whose executable sits two levels below the runner's folder; that folder holds "_diag"
// with one "Worker_*" log per job, and builds happen under "<runner>/_work/<repository>/...".
// Stateless; the store keeps one entry per worker.
namespace GHSelfHosted {
using Kids = QHash<qint32, std::vector<PInfo>>;
using PathOf = std::function<std::optional<QString>(qint32)>;

// The job standing for a worker: titled by the repository the worker's subtree builds in, named by
// the last job display name in its log.
Job job(qint32 worker, const Kids& kids, const std::optional<QString>& log, const PathOf& cwd);
// The newest worker log of the runner that owns the process, found from its executable path.
std::optional<QString> logURL(qint32 pid, const PathOf& exe);
std::optional<QString> newestLog(const QString& executable);
// The word of the last result line of a worker log's end ("Succeeded", "Failed", ...), or nothing.
std::optional<QString> result(const std::optional<QString>& text);
}  // namespace GHSelfHosted
