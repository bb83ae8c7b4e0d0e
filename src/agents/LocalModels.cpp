/*
 * Asks the two local model runners what they have loaded, Ollama over HTTP and LM Studio through
 * its command-line tool. Each reader fetches raw bytes and hands them to its own parser, which
 * needs no runner and can be called alone. Failures on the way end as an empty list, so a caller
 * cannot tell them from a runner with nothing loaded.
 */
#include "agents/LocalModels.h"

#include "agents/LocalHttp.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {
bool allObjects(const QJsonArray& a) {
  // True for an empty array, which is a valid answer with no models.
  return std::all_of(a.begin(), a.end(), [](const QJsonValue& v) { return v.isObject(); });
}
}  // namespace

QUrl LocalModels::ollamaBase() {
  const QUrl configured(qEnvironmentVariable("QUILLMAREN_OLLAMA_URL"));
  // An unset variable makes an invalid URL, which fails this check and leads to the default.
  if (isLoopbackUrl(configured)) return configured;
  return QUrl(QStringLiteral("http://127.0.0.1:11434"));
}

QStringList LocalModels::ollamaLoaded(const QUrl& base) {
  LocalRequest request;
  request.url = base.resolved(QUrl(QStringLiteral("/api/ps")));
  request.timeoutMs = 1500;
  const auto answer = localHttp(request);
  return answer ? parseOllama(*answer) : QStringList{};
}

QStringList LocalModels::lmStudioLoaded(int timeoutMs) {
  const QString tool = Paths::home() + QStringLiteral("/.lmstudio/bin/lms");
  const QFileInfo info(tool);
  // A folder can carry the executable bit too, so both checks are needed.
  if (!info.isFile() || !info.isExecutable()) return {};
  ProcessOptions options;
  options.timeoutMs = timeoutMs;
  options.maxOutputBytes = 4 * 1024 * 1024;
  const ProcessResult r = runProcess(tool, {QStringLiteral("ps"), QStringLiteral("--json")}, options);
  // A tool stopped at the time-out may have written half an answer: it does not count.
  if (!r.started || r.timedOut) return {};
  return parseLMStudio(r.out);
}

QStringList LocalModels::parseOllama(const QByteArray& answer) {
  const QJsonDocument doc = QJsonDocument::fromJson(answer);
  if (!doc.isObject()) return {};
  const QJsonValue models = doc.object().value(QStringLiteral("models"));
  // One entry that is not an object rejects the whole answer, while an object without a text name
  // is only passed over below.
  if (!models.isArray() || !allObjects(models.toArray())) return {};
  QStringList names;
  for (const QJsonValue& m : models.toArray()) {
    const QJsonValue name = m.toObject().value(QStringLiteral("name"));
    if (name.isString()) names << name.toString();
  }
  return names;
}

QStringList LocalModels::parseLMStudio(const QByteArray& output) {
  const QJsonDocument doc = QJsonDocument::fromJson(output);
  if (!doc.isArray() || !allObjects(doc.array())) return {};
  QStringList names;
  for (const QJsonValue& m : doc.array()) {
    // The first key holding a string wins, so each model adds at most one name; with no
    // displayName, identifier is used, then modelKey.
    for (const char* key : {"displayName", "identifier", "modelKey"}) {
      const QJsonValue v = m.toObject().value(QLatin1String(key));
      if (v.isString()) {
        names << v.toString();
        break;
      }
    }
  }
  return names;
}
