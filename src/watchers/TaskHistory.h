#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class Prefs;

// The last few durations of every kind of run, kept in the preferences under "taskHistory", and
// the progress estimate made from them. Main thread only.
class TaskHistory {
 public:
  static constexpr const char* kKey = "taskHistory";
  static constexpr int kPerKey = 5;
  static constexpr int kMaxKeys = 300;
  static constexpr int kKeptKeys = 250;

  // Loads from the preferences; without any, lives in memory only. A stored value of another shape
  // starts an empty history and is kept aside, under its own key, when the history is next saved.
  explicit TaskHistory(Prefs* prefs = nullptr);

  // Durations under 5 seconds are not runs worth learning from and change nothing.
  void record(const QString& key, double seconds);
  // The median of the key's durations (the upper middle one for an even count).
  std::optional<double> expected(const QString& key) const;

  struct Estimate {
    std::optional<double> progress;  // 0 to 0.99; nothing without a usable expected duration
    QString text;                    // "0:30 · ≈ 2 phút nữa"
    bool operator==(const Estimate&) const = default;
  };
  static Estimate estimate(double elapsed, std::optional<double> expected);

  const QHash<QString, QList<double>>& runs() const { return runs_; }

 private:
  void save();

  Prefs* prefs_ = nullptr;
  QHash<QString, QList<double>> runs_;
  QVariant unreadable_;
};
