// One of Claude's session records.
#include "FuzzTarget.h"
#include "agents/ClaudeSession.h"

QM_FUZZ_TARGET(claude_session) {
  if (auto session = ClaudeSession::decode(fuzzBytes(data, size)))
    QM_FUZZ_CHECK(session->pid == session->pid);
  return 0;
}
