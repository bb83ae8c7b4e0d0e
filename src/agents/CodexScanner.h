#pragma once
#include "agents/CodexQuestion.h"
#include "agents/Limits.h"
#include "model/Job.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TreeChanges;

// The task state a Codex log shows last: working after task_started, not after task_complete or
// turn_aborted, with the time of that event.
struct CodexStatus {
  bool working = false;
  QDateTime at;

  bool operator==(const CodexStatus&) const = default;

  // The latest event line with a task marker decides; found by plain substrings, so a message that
  // merely quotes a marker (escaped inside a JSON string) does not count. No such line, or one
  // whose time does not read: nothing.
  static std::optional<CodexStatus> parse(const QString& text);
  // Internet date-time with fractional seconds and a zone ("2026-11-02T10:20:22.796Z"); a time
  // without a fraction does not read.
  static std::optional<QDateTime> iso(const QString& text);

  // The newest rate-limit event of a log: its time (long ago when it has none that reads) and its
  // windows, a window whose reset has passed counting as unused. None without such an event.
  struct Limits {
    QDateTime at;
    QList<LimitWindow> windows;
  };
  static std::optional<Limits> limits(const QString& text, const QDateTime& now);
};

// Watches Codex's session logs (JSON Lines under ~/.codex/sessions) and turns the sessions working
// now, or finished a moment ago, into rows of the Codex item. Main thread only: each log is read
// once when first seen and afterwards only in what was appended.
class CodexScanner {
 public:
  struct Entry {
    QDateTime mtime;
    // The size seen with mtime: two appends within one tick of the file-system clock keep the
    // date but not the size.
    qint64 size = -1;
    quint64 offset = 0;  // just past the last complete line read
    std::optional<CodexStatus> status;
    QString title;
    bool child = false;  // a sub-agent's log: never read past its header, never shown
    QString thread;
    std::optional<CodexQuestion> question;
  };

  // Logs untouched this long are not read; rows go after 1200 s without a change, finished
  // rows after 600 s.
  static constexpr double kReadWindow = 10800;
  static constexpr double kShowWindow = 1200;
  static constexpr double kDoneWindow = 600;
  static constexpr qint64 kHeaderBytes = 16384;
  // New text is parsed in blocks of whole lines, so memory stays bounded whatever a log holds.
  static constexpr qint64 kBlockBytes = 1024 * 1024;
  // The most read of a log in one update: a longer stretch (a first sight of a huge log) is read
  // from its tail, starting at a line boundary, so one tick never walks through all of it.
  static constexpr qint64 kMaxReadBytes = 64 * 1024 * 1024;

  explicit CodexScanner(QString root);
  ~CodexScanner();
  const QString& root() const { return root_; }
  void setReadLimit(qint64 bytes) { readLimit_ = bytes; }  // tests

  QList<Job> jobs(const QDateTime& now);
  // Open questions younger than kReadWindow, each with its session's title; in no set order.
  QList<QPair<CodexQuestion, QString>> questions(const QDateTime& now) const;

  const QHash<QString, Entry>& cache() const { return cache_; }
  // How often the whole folder tree was walked: once at first, then when names came or went
  // (or could not be watched), and once a minute of asking in case a change was not seen.
  int walks() const { return walks_; }

  // Codex's usage windows from the newest rate-limit event in the logs of the last seven days.
  // Leaves the cache alone; a log that cannot hold a newer event is not read.
  std::optional<ProviderLimits> limits(const QDateTime& now) const;

 private:
  // A session log as last seen: a ".jsonl" file with a readable date below the root.
  struct Log {
    QString path;
    QString name;
    QDateTime mtime;
    qint64 size = 0;
  };
  // Calls `visit` with every session log, in the order the folders list them.
  void forEachLog(const std::function<void(const Log&)>& visit) const;
  // Brings the list of logs up to date: the files the watches name are looked at again, the
  // whole tree only when they cannot tell.
  void refreshLogs() const;
  void walk() const;
  void update(const QString& path, const QDateTime& mtime, qint64 size, const QDateTime& now);

  QString root_;
  qint64 readLimit_ = kMaxReadBytes;
  QHash<QString, Entry> cache_;
  mutable std::unique_ptr<TreeChanges> changes_;
  mutable QList<Log> logs_;
  mutable QHash<QString, qsizetype> logAt_;  // index in logs_ by path
  mutable int walks_ = 0;
  mutable int sinceWalk_ = 0;
};
