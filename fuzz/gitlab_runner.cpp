// The log a local GitLab Runner writes, and the server line of its configuration.
#include "FuzzTarget.h"
#include "watchers/GitLabRunner.h"

QM_FUZZ_TARGET(gitlab_runner) {
  const QString text = fuzzText(data, size);
  const QString server = RunnerLog::serverFrom(text);
  const RunnerLogParse parsed = RunnerLog::parse(text, QStringLiteral("https://gitlab.example.com"));
  for (const RunnerJob& job : parsed.running) QM_FUZZ_CHECK(!job.id.isEmpty());
  (void)RunnerLog::parse(text, server);
  return 0;
}
