// The `--hook` payload as every agent sends it: event check, approval mode, session name, the ask
// the hook stores (read back equal) and the answer it prints for each kind of reply.
#include "FuzzTarget.h"
#include "agents/AskSummary.h"
#include "agents/HookAnswers.h"
#include "agents/HookProcess.h"
#include "agents/Transcripts.h"
#include "platform/Json.h"

QM_FUZZ_TARGET(hook) {
  const auto input = parseJsonObject(fuzzBytes(data, size));
  if (!input) return 0;
  AgentAsks::HookServices services;  // nothing read from disk or /proc
  services.codexTurn = [](const QString&) { return std::optional<QJsonObject>(); };
  for (AgentKind kind : AgentKinds::all()) {
    (void)AgentAsks::expectedEvents(kind);
    if (auto mode = AgentAsks::approvalMode(kind, *input, QStringLiteral("/nonexistent"), services))
      (void)AgentAsks::isAutoApproval(*mode);
    const QString session = AgentAsks::sessionName(kind, *input, 0, services);
    const AgentAsk ask =
        AgentAsks::ask(*input, kind, QStringLiteral("0F4E5D1C-2B3A-4948-8776-655443322110"), 4242, session);
    QM_FUZZ_CHECK(ask.summary.size() <= 2 * AgentAsks::kSummaryLimit + 2);
    const auto back = AgentAsk::decode(ask.encode());
    QM_FUZZ_CHECK(back && *back == ask);

    QMap<QString, QString> answers;
    for (const AgentAsk::Question& q : ask.questions)
      answers.insert(q.question, q.options.isEmpty() ? QStringLiteral("yes") : q.options.first());
    for (const AskReply& reply :
         {AskReply::allow(), AskReply::deny(), AskReply::pass(), AskReply::withAnswers(answers)}) {
      if (auto out = AgentAsks::output(reply, *input, kind))
        QM_FUZZ_CHECK(parseJsonObject(out->toUtf8()).has_value());
    }
    const QList<QJsonObject> lines{*input};
    std::optional<QJsonObject> toolInput;
    if (input->value("tool_input").isObject()) toolInput = input->value("tool_input").toObject();
    if (auto call = AgentAsks::pendingCall(kind, ask.tool, toolInput, lines))
      (void)AgentAsks::settled(kind, *call, lines);
  }
  return 0;
}
