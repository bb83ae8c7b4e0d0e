#pragma once
#include "model/Job.h"
#include "platform/Background.h"
#include "watchers/GitHub.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <functional>
#include <optional>

// Follows the GitHub Actions runs that a local push started until they finish. The store tells it
// of each push, polls it every tenth tick and shows its unfinished runs. Main thread only; the
// fetching of a poll runs on the thread pool, one poll at a time.
class GitHubWatcher : public QObject {
  Q_OBJECT
 public:
  using Fetch = std::function<std::optional<QJsonValue>(const QString& path)>;
  struct Watch {
    QString branch;
    QDateTime since;  // time of the push
    bool operator==(const Watch&) const = default;
  };

  // The fetch runs off the main thread; by default the real client.
  explicit GitHubWatcher(Fetch fetch = {}, QObject* parent = nullptr);

  // Starts or restarts watching the repository of the folder a push ran in; false when the folder
  // is no GitHub checkout.
  bool pushed(const QString& folder, const QDateTime& at);
  // Starts one background poll unless one runs or nothing is watched. `done` gets, on the main
  // thread, the runs that turned completed since the previous poll (only when there are some).
  void poll(std::function<void(QList<GHRun>)> done);
  // The unfinished runs of the last poll, oldest first.
  QList<Job> jobs(const QDateTime& now) const;

  const QMap<QString, Watch>& watched() const { return watched_; }
  const QMap<qint64, GHRun>& runs() const { return runs_; }
  bool busy() const { return reader_.busy(); }

 private:
  struct Result {
    QMap<qint64, GHRun> runs;
    QList<GHRun> finished;
    bool anonymous = false;
    int requests = 0;
  };
  static Result fetchAll(const Fetch& fetch, bool realService, const QMap<QString, Watch>& watched,
                         const QMap<qint64, GHRun>& previous);
  void apply(Result result, const QMap<QString, Watch>& watched,
             const std::function<void(QList<GHRun>)>& done);

  Fetch fetch_;
  bool realService_ = false;  // requests go to GitHub itself (not a test's fetch)
  int anonymousWait_ = 0;     // seconds before the next poll may go, without a `gh` tool
  QDateTime lastPoll_;
  QMap<QString, Watch> watched_;
  QMap<qint64, GHRun> runs_;
  BackgroundReader<Result> reader_;
};
