#pragma once
#include <QString>
#include <QUrl>
#include <optional>

// What one watched item is doing right now: one busy process, session, build or transfer.
struct Job {
  QString id;  // stable within its item while the job lasts
  QString title;
  QString detail;
  bool working = false;
  std::optional<QUrl> url;         // a log file or run page the job's card offers to open
  std::optional<double> progress;  // completed fraction, 0 to 1
  bool estimated = false;          // progress is learnt from past runs, not measured
  std::optional<QString> icon;     // desktop-file id of the application whose icon is drawn
  std::optional<QString> symbol;   // symbol name drawn for the job
  std::optional<QString> tool;     // build-tool key for the user's per-tool icon

  bool operator==(const Job&) const = default;
};
