// GitHub's API answers (runs and jobs) and a checkout's configuration and HEAD.
#include "watchers/GitHub.h"
#include "FuzzTarget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QM_FUZZ_TARGET(github) {
  const QByteArray bytes = fuzzBytes(data, size);
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error == QJsonParseError::NoError) {
    const QJsonValue answer = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    for (const GHRun& run : GitHub::runs(answer)) (void)run;
    const auto [step, progress] = GitHub::steps(answer);
    // Progress is optional, but when present it must be a fraction from 0 to 1.
    if (progress) QM_FUZZ_CHECK(*progress >= 0 && *progress <= 1);
    (void)step;
  }
  const QString text = fuzzText(data, size);
  // The first NUL splits the input into configuration and HEAD: "a", NUL, "b" gives "a" and "b".
  // Without one, the whole text is the configuration and HEAD names the main branch.
  const qsizetype cut = text.indexOf(QChar(0));
  const QString config = cut < 0 ? text : text.left(cut);
  const QString head = cut < 0 ? QStringLiteral("ref: refs/heads/main\n") : text.mid(cut + 1);
  if (auto checkout = GitHub::parse(config, head)) QM_FUZZ_CHECK(GitHub::validRepo(checkout->repo));
  // Each line is also tried alone as a repository address, so that parser is reached without a
  // well-formed configuration around it.
  for (const QString& line : text.split('\n')) {
    if (auto repo = GitHub::repo(line.trimmed())) QM_FUZZ_CHECK(GitHub::validRepo(*repo));
  }
  return 0;
}
