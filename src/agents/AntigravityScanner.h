#pragma once
#include "model/Job.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Turns the Antigravity conversations that are in the middle of a turn (one SQLite database per
// conversation under ~/.gemini/antigravity/conversations) into running rows. The databases belong
// to the agent: they are only ever opened read-only, and only when they changed.
class AntigravityScanner {
 public:
  // When a database last changed: the later of the database's and its write-ahead log's dates,
  // with both sizes, since two commits can land within one tick of the file-system clock.
  struct Stamp {
    qint64 ns = 0;  // nanoseconds since 1970
    qint64 dbSize = 0;
    qint64 walSize = 0;
    bool operator==(const Stamp&) const = default;
    QDateTime time() const;
  };
  struct Record {
    Stamp stamp;
    bool active = false;
    QString title;
  };
  struct Run {
    QDateTime since;  // first listed in this run
    QDateTime seen;   // last found mid-turn
  };
  struct Read {
    bool active = false;
    QString title;
  };

  static constexpr double kFreshSeconds = 600;
  static constexpr double kGraceSeconds = 45;
  static constexpr int kBusyTimeoutMs = 100;

  explicit AntigravityScanner(QString root);
  const QString& root() const { return root_; }

  QList<Job> jobs(const QDateTime& now);

  static std::optional<Stamp> stamp(const QString& dbPath);
  // Latest step mid-turn, and the conversation's project name (else "Antigravity"); nothing when
  // the database cannot be opened, is locked past the busy time-out, or has no steps.
  static std::optional<Read> read(const QString& dbPath);
  // The last path component of the workspace URI in a metadata blob.
  static std::optional<QString> project(const QByteArray& blob);
  static bool midTurn(qint32 type, qint32 status);

  // Runs the scanner on a database it makes in a fresh temporary folder (removed afterwards);
  // false at the first failed check, which is logged.
  static bool selfTest();

 private:
  QString root_;
  QHash<QString, Record> cache_;
  QHash<QString, Run> runs_;
};
