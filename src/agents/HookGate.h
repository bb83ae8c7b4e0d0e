#pragma once
// The start of `quillmaren --hook <agent>`, in plain C++ and POSIX with no Qt: most tool calls come
// with no application to ask, and the answer to them is known without parsing anything. Only when
// there is an application (or the agent's own auto-approval might answer) is the hook program beside
// the command started, which links QtCore and does the whole run.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HookGate {
inline constexpr double kDeadlineSeconds = 590;
// Overrides the deadline (seconds) in test builds only.
inline constexpr const char* kDeadlineVariable = "QUILLMAREN_HOOK_DEADLINE";
// An agent payload far beyond this is not a prompt: the rest is drained and dropped.
inline constexpr std::size_t kInputLimit = 64 * 1024 * 1024;
inline constexpr const char* kHookProgram = "quillmaren-hook";
// The agents' modes in which they approve tool calls by themselves (questions excepted).
inline constexpr std::array<std::string_view, 4> kAutoApprovalModes{
    "auto_review", "bypassPermissions", "dontAsk", "AGENT_PERMISSION_PRESET_TURBO"};

// The hook's deadline in seconds (the test builds' override, else the fixed one).
double deadlineSeconds();
// CLOCK_MONOTONIC in milliseconds: the same clock on both sides of an exec.
long long monotonicMs();

// The same text QDir::cleanPath gives (no "." parts, ".." folded, no doubled or trailing '/').
std::string cleanPath(std::string_view path);
// Where the running application may hold its lock, found as the application's Paths finds it.
std::vector<std::string> lockFileCandidates();
bool appIsRunning();

// What the hook prints when no answer came: the agent's pass answer ("" for Claude, Codex, Gemini
// and any name that is not an agent's).
std::string_view passAnswer(std::string_view agent);
// The hook's whole output with no application running, or nothing when it may depend on more than
// the agent (Antigravity set to approve by itself: the payload's tool decides).
std::optional<std::string> answerWithoutApplication(std::string_view agent);

// The payload on standard input, read until `deadlineMs` past `startMs` (monotonic): nothing when
// stdin is still open then. Past kInputLimit the rest is drained and dropped.
std::optional<std::string> readPayload(long long startMs, long long deadlineMs);
// All of `bytes` on standard output; an agent that stopped reading is no fault.
void print(std::string_view bytes);

// The hook program installed beside the executable at `self`, or "" when there is none.
std::string hookProgram(const std::string& self);
// The whole hook: reads the payload within the deadline, prints the answer when there is no
// application to ask, and otherwise hands the payload to `program` by exec. Returns 0 when it
// answered itself.
int run(std::string_view agent, const std::string& program);
}  // namespace HookGate
