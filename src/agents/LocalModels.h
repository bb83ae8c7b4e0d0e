#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// Which models the local runners have loaded, as display names in the runner's order; empty when
// nothing is loaded or the runner gave no usable answer. The readers block: background work only.
namespace LocalModels {
// The Ollama server: $QUILLMAREN_OLLAMA_URL when it names a loopback http address, else
// http://127.0.0.1:11434.
QUrl ollamaBase();
// GET <base>/api/ps, 1.5 s time-out.
QStringList ollamaLoaded(const QUrl& base = ollamaBase());
// ~/.lmstudio/bin/lms ps --json, stopped after `timeoutMs`.
QStringList lmStudioLoaded(int timeoutMs = 10000);
QStringList parseOllama(const QByteArray& answer);
QStringList parseLMStudio(const QByteArray& output);
}  // namespace LocalModels
